// Runs the whole show on the headless display and the stepped audio clock, moving the clock by a
// fixed step per presented frame, and reports every frame on standard error so that tests can
// follow the show: its scene, clock, counters, a hash of its pixels. Standard output stays the
// show's own console. Options pick audio faults, queue keys and closes at chosen frames, start the
// music later, and pace the show: with --frame-cost the music runs on the wall clock read from the
// headless display's virtual clock, each frame costs that many microseconds of it, and the layer's
// pacing decides how many frames a second of music gets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio.h"
#include "audiostep.h"
#include "display.h"
#include "driver.h"
#include "musicclock.h"
#include "truecolor.h"

namespace {

uint32_t step = 2940;  // one sixtieth of a second of sound
uint64_t frameCost = 0;  // microseconds of virtual time per frame; 0: the stepped clock
double until = -1.0;  // stop once the music has reached this time

uint64_t hashPixels(const uint32_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

bool allZero(const uint32_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

void onFrame(const uint32_t* pixels, int width, int height, uint64_t presented, void*) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (presented == 0) {
        std::fprintf(stderr, "startup black %d\n", allZero(pixels, n) ? 1 : 0);
        return;
    }
    const ShowState& s = showState;
    std::fprintf(stderr,
                 "frame %llu scene %d time %.6f pos %u hash %016llx row479 %d freeze %d tile %d bg %d "
                 "slot %d mask %d\n",
                 static_cast<unsigned long long>(presented - 1), s.sceneIndex, static_cast<double>(musicTime),
                 playPosition, static_cast<unsigned long long>(hashPixels(pixels, n)),
                 allZero(pixels + (height - 1) * width, static_cast<size_t>(width)) ? 0 : 1, s.freezeFrames,
                 s.tileFrames, s.bgClipIndex, s.bgClip ? s.bgClip->currentSlot : -1,
                 s.clips[maskClipIndex] ? s.clips[maskClipIndex]->currentSlot : -1);
    if (until >= 0.0 && static_cast<double>(musicTime) >= until) std::exit(0);
    if (frameCost == 0) {
        audioAdvance(step);
    } else {
        const Display& d = headlessDisplay();
        d.sleepUntil(d.now() + frameCost);
    }
}

double seconds(const char* text) { return std::strtod(text, nullptr); }

// FRAME:CHAR, the key taken by the key check of show frame FRAME.
bool parseKey(const char* text, uint64_t* frame, int* character) {
    unsigned long long f = 0;
    int c = 0;
    if (std::sscanf(text, "%llu:%d", &f, &c) != 2) return false;
    *frame = f;
    *character = c;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    AudioFake fake;
    bool useFake = false;
    tcSetDisplay(headlessDisplay());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t frame = 0;
        int character = 0;
        if (arg == "--fake-version" && value) {
            fake.version = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
            useFake = true;
            ++i;
        } else if (arg == "--fail-init") {
            fake.failInit = true;
            useFake = true;
        } else if (arg == "--fail-stream" && value) {
            fake.streamError = std::atoi(value);
            useFake = true;
            ++i;
        } else if (arg == "--step" && value) {
            step = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
            ++i;
        } else if (arg == "--key" && value && parseKey(value, &frame, &character)) {
            // Show frame k is presentation k + 1; its key check follows presentation k.
            headlessQueueKey(character, frame + 1);
            ++i;
        } else if (arg == "--close" && value) {
            headlessQueueClose(std::strtoull(value, nullptr, 10) + 1);
            ++i;
        } else if (arg == "--start" && value) {
            setMusicStart(static_cast<uint32_t>(seconds(value) * musicBytesPerSecond) & ~3u);
            ++i;
        } else if (arg == "--until" && value) {
            until = seconds(value);
            ++i;
        } else if (arg == "--frame-cost" && value) {
            frameCost = std::strtoull(value, nullptr, 10);
            ++i;
        } else if (arg == "--fps" && value) {
            tcSetFrameRate(std::atoi(value));
            ++i;
        } else if (arg == "--display-rate") {
            tcSetFrameRate(tcFrameRateDisplay);
        } else {
            std::fprintf(stderr, "show_harness: bad argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (useFake) {
        audioUseFake(fake);
    } else if (frameCost != 0) {
        audioSelectBackend(AudioBackend::wallClock);
        audioSetWallClockSource(headlessDisplay().now);
    } else {
        audioSelectBackend(AudioBackend::stepped);
    }
    headlessSetFrameSink(onFrame, nullptr);
    const int status = runShow();
    // What the show left behind: its scene and clock, whether the display and the audio are closed.
    std::fprintf(stderr, "end scene %d time %.6f display closed %d audio closed %d\n", showState.sceneIndex,
                 static_cast<double>(musicTime), tcState.windowOpen == 0 ? 1 : 0,
                 audioStreamGetLength(stream) == audioInvalid ? 1 : 0);
    return status;
}
