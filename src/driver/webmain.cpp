// ombix in a web page: the show on the page's display and Web Audio. The page hands over its address's
// query as the command line (index.html?start=300&mute is `--start 300 --mute`) and takes the same
// options as the program, plus its test mode:
//   --test          the stepped clock, no selector, no pacing; the hash of every frame goes to the page
//   --step BYTES    how far the stepped clock moves per frame (2,940: a sixtieth of a second)
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio.h"
#include "audiostep.h"
#include "display.h"
#include "driver.h"
#include "musicclock.h"
#include "player.h"

namespace {

uint32_t testStep = audioBytesPerSecond / 60;

// clang-format off
EM_JS(void, webReportFrame, (double frame, const char* hash, int scene, double time, double position), {
    Module.page.reportFrame({frame: frame, hash: UTF8ToString(hash), scene: scene, time: time, position: position});
});
// The show has run to its end. A failure that ends it early exits, which the page hears of too.
EM_JS(void, webShowEnded, (int status), {
    Module.page.ended(status);
});
// clang-format on

// The hash the native show harness prints for a frame: FNV-1a over the 32-bit pixels.
uint64_t hashPixels(const uint32_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Every frame after the first black one is show frame k, which shows the music at k steps.
void reportFrame(const uint32_t* pixels, int width, int height, uint64_t presented, void*) {
    if (presented > 0) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(
                          hashPixels(pixels, static_cast<size_t>(width) * static_cast<size_t>(height))));
        webReportFrame(static_cast<double>(presented - 1), hash, showState.sceneIndex, static_cast<double>(musicTime),
                       static_cast<double>(playPosition));
    }
    audioAdvance(testStep);
}

}  // namespace

int main(int argc, char** argv) {
    bool test = false;
    std::vector<char*> playerArgs = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test") == 0) {
            test = true;
        } else if (std::strcmp(argv[i], "--step") == 0 && i + 1 < argc) {
            const long step = std::strtol(argv[++i], nullptr, 10);
            if (step < static_cast<long>(audioBytesPerFrame)) return playerUsageError("--step takes a number of bytes");
            testStep = static_cast<uint32_t>(step);
        } else {
            playerArgs.push_back(argv[i]);
        }
    }
    const int status = takePlayerCommandLine(static_cast<int>(playerArgs.size()), playerArgs.data());
    if (status >= 0) return status;
    tcSetDisplay(webDisplay());
    if (test) {
        tcChooseMode(1);
        tcSetFrameRate(tcFrameRateUncapped);
        audioSelectBackend(AudioBackend::stepped);
        webSetFrameSink(reportFrame, nullptr);
    }
    // The browser resumed this function from its event loop after its first sleep, so what it
    // returns reaches nobody: the page hears of the end here.
    const int ended = runShow();
    webShowEnded(ended);
    return ended;
}
