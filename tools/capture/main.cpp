#include <cstdio>
#include <string>

#include "audio.h"
#include "audiostep.h"
#include "capture.h"
#include "cli.h"
#include "media.h"

namespace {

int run(int argc, char** argv) {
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
    // The show takes its time from the music: music that does not decode (a build with the
    // placeholder, a damaged block) leaves nothing to capture.
    const uint32_t musicLength = audioMeasureLength(mediaMusic(), musicDataLength);
    if (musicLength == audioInvalid) {
        std::fprintf(stderr,
                     "ombix-capture: the music in this build does not decode, and the show takes its time from "
                     "it: there is nothing to capture\n");
        return 1;
    }
    // Times and files are checked against the show before any work.
    const uint64_t lastFrame = lastShowFrame(musicLength, options.rate);
    if (!checkTimesWithinShow(options, lastFrame, &error)) {
        std::fprintf(stderr, "ombix-capture: %s\n\n%s", error.c_str(), captureUsage().c_str());
        return 2;
    }
    if (!checkNothingOverwritten(options, lastFrame, &error)) {
        std::fprintf(stderr, "ombix-capture: %s\n", error.c_str());
        return 1;
    }
    return runCapture(options);
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("ombix-capture", run(argc, argv));
}
