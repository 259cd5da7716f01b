// ombix-syncplayer: the sync probe's player half on its own, for a probe that listens from another
// build (the Windows program under wine, its sound reaching the Linux probe's sound server). It
// takes the probe's options and talks over its standard input and output, a line each way:
//   "clock"      answered with "clock NS", its monotonic clock now, so that the probe can put the
//                frames' times on its own clock
//   "play PATH"  plays the click track in PATH (MP3) and shows the flashes, then answers with
//                "click K POSITION" for each click, "flash K POSITION SHOWN DUE" for each flash
//                shown, and "played" (or "failed WHY")
// and ends at the end of its input.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli.h"
#include "player.h"

namespace {

const char* usage =
    "usage: ombix-syncplayer [ombix-syncprobe's options]\n"
    "The sync probe's player half, run by `ombix-syncprobe -- COMMAND`: answers \"clock\" with its\n"
    "monotonic clock, and \"play PATH\" by playing the click track in PATH and showing its flashes,\n"
    "one line each on standard input and output.\n";

void play(const Options& o, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> clicks;
    std::vector<Flash> flashes;
    std::string why = "cannot read " + path;
    if (mp3.empty() || !playClicks(o, mp3, &clicks, &flashes, &why)) {
        std::printf("failed %s\n", why.c_str());
        return;
    }
    for (size_t k = 0; k < clicks.size(); ++k) std::printf("click %zu %u\n", k, clicks[k]);
    for (size_t k = 0; k < flashes.size(); ++k) {
        const Flash& f = flashes[k];
        if (f.shown) {
            std::printf("flash %zu %u %lld %lld\n", k, f.position, static_cast<long long>(f.shownAt),
                        static_cast<long long>(f.dueAt));
        }
    }
    std::printf("played\n");
}

int run(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-syncplayer", usage)) return 0;
    Options o;
    int rest = 0;
    std::string error;
    if (!parseOptions(argc, argv, &o, &rest, &error) || rest < argc) {
        std::fprintf(stderr, "ombix-syncplayer: %s\n\n%s", error.empty() ? "unexpected argument" : error.c_str(), usage);
        return 2;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (std::strcmp(line, "clock") == 0) {
            std::printf("clock %lld\n", static_cast<long long>(steadyNanoseconds()));
        } else if (std::strncmp(line, "play ", 5) == 0) {
            play(o, line + 5);
        } else {
            std::printf("failed unknown request '%s'\n", line);
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("ombix-syncplayer", run(argc, argv));
}
