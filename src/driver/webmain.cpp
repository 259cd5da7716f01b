// ombix in a web page: the show on the page's display and Web Audio. The page hands over its address's
// query as the command line (index.html?start=300&mute is `--start 300 --mute`) and takes the same
// options as the program, plus its test mode:
//   --test          a stepped run (steppedrun.h): no selector, no pacing; every frame's hash goes to
//                   the page
//   --step BYTES    how far the stepped clock moves per frame (2,940: a sixtieth of a second)
// A bad address gets one line in the address's own terms (no usage text: the page has no command
// line), which the page shows on its failure card. Before anything else the program checks that the
// media block the page wrote is the one it was built with.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio.h"
#include "audiostep.h"
#include "cli.h"
#include "display.h"
#include "driver.h"
#include "media.h"
#include "player.h"
#include "sha256.h"
#include "steppedrun.h"
#include "timing.h"

// The SHA-256 of the media block the site was built with (generated from media.bin by the build).
extern const char webMediaSha256[];

namespace {

size_t servedMediaLength = 0;

uint32_t testStep = musicBytesPerSecond / 60;

// clang-format off
EM_JS(void, webReportFrame, (double frame, const char* hash, int scene, double time, double position), {
    Module.page.reportFrame({frame: frame, hash: UTF8ToString(hash), scene: scene, time: time, position: position});
});
// The show has run to its end. A failure that ends it early exits, which the page hears of too.
EM_JS(void, webShowEnded, (int status), {
    Module.page.ended(status);
});
// clang-format on

void reportFrame(const SteppedFrame& frame, void*) {
    if (frame.startup) return;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(frameHash(
                      frame.pixels, static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height))));
    webReportFrame(static_cast<double>(frame.index), hash, showState.sceneIndex, static_cast<double>(musicTime),
                   static_cast<double>(playPosition));
}

int addressError(const std::string& line) {
    std::fprintf(stderr, "%s\n", inAddressTerms(line).c_str());
    return 2;
}

// The options as the player takes them; -1 to play, else the status to end with.
int takeAddress(int argc, char** argv) {
    PlayerOptions options;
    std::string message;
    switch (parsePlayerArgs(argc, argv, &options, &message)) {
        case PlayerAction::help: std::fputs(playerUsage().c_str(), stdout); return 0;
        case PlayerAction::version: printVersion("ombix"); return 0;
        case PlayerAction::usageError: return addressError(message);
        case PlayerAction::play: break;
    }
    if (options.start > 0.0 &&
        !checkStart(options.start, audioMeasureLength(mediaMusic(), musicDataLength), &message)) {
        return addressError(message);
    }
    applyPlayerOptions(options);
    return -1;
}

}  // namespace

// How many bytes the site served as media.bin; the page tells before it writes them into the block.
extern "C" EMSCRIPTEN_KEEPALIVE void webMediaServed(size_t length) { servedMediaLength = length; }

int main(int argc, char** argv) {
    if (servedMediaLength != mediaBlockSize || sha256Of(mediaBlock, mediaBlockSize) != webMediaSha256) {
        std::fprintf(stderr, "media.bin is not the block this page was built for\n");
        return 3;
    }
    bool test = false;
    std::vector<char*> playerArgs = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test") == 0) {
            test = true;
        } else if (std::strcmp(argv[i], "--step") == 0) {
            const long step = i + 1 < argc ? std::strtol(argv[++i], nullptr, 10) : 0;
            if (step < static_cast<long>(musicBytesPerSampleFrame)) return addressError("--step= takes a number of bytes");
            testStep = static_cast<uint32_t>(step);
        } else {
            playerArgs.push_back(argv[i]);
        }
    }
    tcSetDisplay(webDisplay());
    audioSetBackend(webAudio(), AudioFallback::wallClock);
    const int status = takeAddress(static_cast<int>(playerArgs.size()), playerArgs.data());
    if (status >= 0) return status;
    if (test) {
        tcChooseMode(1);
        tcSetFrameRate(tcFrameRateUncapped);
        audioSetBackend(steppedAudio());
        tcSetDisplay(steppedRun(webDisplay(), rateOfStep(testStep), reportFrame, nullptr));
    }
    // The browser resumed this function from its event loop after its first sleep, so what it
    // returns reaches nobody: the page hears of the end here.
    const int ended = runShow();
    webShowEnded(ended);
    return ended;
}
