#include <cstdio>
#include <string>

#include "capture.h"
#include "cli.h"

int main(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-capture", captureUsage().c_str())) return 0;
    CaptureOptions options;
    bool help = false;
    std::string error;
    if (!parseCaptureArgs(argc, argv, &options, &help, &error)) {
        std::fprintf(stderr, "ombix-capture: %s\n\n%s", error.c_str(), captureUsage().c_str());
        return 2;
    }
    if (help) {
        std::fputs(captureUsage().c_str(), stdout);
        return 0;
    }
    return runCapture(options);
}
