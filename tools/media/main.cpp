// ombix-media: looks inside the media files the show is built from.
#include <cstdio>
#include <cstring>

#include "cli.h"
#include "mediacommands.h"

namespace {

// name and usage feed the usage text. run gets only the arguments after the command name and
// returns the exit status.
struct MediaCommand {
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(const Args& args);
};

// Commands are matched by exact name, in this order.
const MediaCommand commands[] = {
    {"flcinfo", "FILE",
     "header, frames and chunks of an FLC file, and the slots it decodes to (exit 1 if it is no\n"
     "      FLC, or a frame, chunk or payload is cut short)",
     runFlcInfo},
    {"flc2png", "FILE DIR", "decode an FLC file and write slot k as DIR/slot_NNN.png", runFlc2Png},
    {"i2ainfo", "FILE [BUDGET]", "records, points and ranges of an i2a file", runI2aInfo},
    {"info", "[FILE]", "each item of a media block against the catalogue (exit 1 if it differs)",
     runMediaInfo},
    {"extract", "FILE DIR", "write a media block's items as music.mp3, objNN.i2a, clipNN.flc (each\n"
     "      under a temporary name first)",
     runMediaExtract},
};

void printUsage(std::FILE* to) {
    std::fprintf(to, "usage: ombix-media COMMAND ARGS...\n       ombix-media --help | --version\n");
    for (const MediaCommand& c : commands) {
        std::fprintf(to, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
    }
}

int run(int argc, char** argv) {
    // Help goes to stdout with exit 0. An unknown command, or none at all, prints the usage to
    // stderr and returns exitUsage.
    if (argc >= 2 && (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        printVersion("ombix-media");
        return 0;
    }
    if (argc >= 2) {
        for (const MediaCommand& c : commands) {
            if (std::strcmp(argv[1], c.name) == 0) {
                // Args is built from argv[2] through argv[argc - 1].
                return c.run(Args(argv + 2, argv + argc));
            }
        }
        std::fprintf(stderr, "ombix-media: no command \"%s\"\n", argv[1]);
    }
    printUsage(stderr);
    return exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    // run's status passes through finishStandardOutput, and its result becomes the process exit
    // status.
    return finishStandardOutput("ombix-media", run(argc, argv));
}
