// Runs the whole show in a stepped run (steppedrun.h) on the headless display and the stepped audio
// clock, a fixed step of music per frame, and reports every frame on standard error so that tests
// can follow the show: its scene, clock, counters and event cursors, a hash of its pixels. Standard
// output stays the show's own console. Options make the audio library fail, queue keys and closes
// at chosen frames, start the music later, and pace the show: with --frame-cost the music runs on
// the wall clock read from the headless display's virtual clock, each frame costs that many
// microseconds of it, and the layer's pacing decides how many frames a second of music gets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio.h"
#include "audiostep.h"
#include "display.h"
#include "driver.h"
#include "steppedrun.h"
#include "timing.h"
#include "truecolor.h"
#include "cli.h"

namespace {

uint32_t step = musicBytesPerSecond / 60;
uint64_t frameCost = 0;  // microseconds of virtual time per frame; 0: the stepped clock
double until = -1.0;  // stop once the music has reached this time
int64_t closeAt = -1;  // the key check of this show frame sees the window closed; -1: never
AudioError streamError = audioErrorNone;  // what opening the stream fails with

bool allZero(const uint32_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

void onFrame(const SteppedFrame& frame, void*) {
    const size_t n = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    const int64_t next = frame.startup ? 0 : static_cast<int64_t>(frame.index) + 1;
    if (next == closeAt) steppedRunStop();
    if (frame.startup) {
        std::fprintf(stderr, "startup black %d\n", allZero(frame.pixels, n) ? 1 : 0);
        return;
    }
    const ShowState& s = showState;
    std::fprintf(stderr,
                 "frame %llu scene %d time %.6f pos %u hash %016llx row479 %d freeze %d tile %d bg %d "
                 "slot %d mask %d events %d %d\n",
                 static_cast<unsigned long long>(frame.index), s.sceneIndex, static_cast<double>(musicTime),
                 playPosition, static_cast<unsigned long long>(frameHash(frame.pixels, n)),
                 allZero(frame.pixels + (frame.height - 1) * frame.width, static_cast<size_t>(frame.width)) ? 0 : 1,
                 s.freezeFrames, s.tileFrames, s.bgClipIndex, s.bgClip ? s.bgClip->currentSlot : -1,
                 s.clips[maskClipIndex] ? s.clips[maskClipIndex]->currentSlot : -1, s.freezeNext, s.tileNext);
    if (until >= 0.0 && static_cast<double>(musicTime) >= until) steppedRunStop();
    if (frameCost != 0) {
        const Display& d = headlessDisplay();
        d.sleepUntil(d.now() + frameCost);
    }
}

// The stepped clock with a fault: the libraries' check, the output or the stream fails.
const char* failCheck() { return "the test asked the check to fail"; }
bool failOpen(bool, std::string* why) {
    *why = "the test asked output to fail";
    return false;
}
bool failAttach(const PcmDecoder&, AudioError* error) {
    *error = streamError;
    return false;
}

AudioBackend faulty = steppedAudio();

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

int run(int argc, char** argv) {
    bool fault = false;
    std::vector<std::pair<uint64_t, int>> keys;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t frame = 0;
        int character = 0;
        if (arg == "--fail-check") {
            faulty.checkLibraries = failCheck;
            fault = true;
        } else if (arg == "--fail-open") {
            faulty.open = failOpen;
            fault = true;
        } else if (arg == "--fail-stream" && value) {
            streamError = static_cast<AudioError>(std::atoi(value));
            faulty.attach = failAttach;
            fault = true;
            ++i;
        } else if (arg == "--step" && value) {
            step = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
            ++i;
        } else if (arg == "--key" && value && parseKey(value, &frame, &character)) {
            keys.emplace_back(frame, character);
            ++i;
        } else if (arg == "--close" && value) {
            closeAt = std::strtoll(value, nullptr, 10);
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
    if (fault) {
        audioSetBackend(faulty);
    } else if (frameCost != 0) {
        audioSetBackend(wallClockAudio());
        audioSetWallClockSource(headlessDisplay().now);
    } else {
        audioSetBackend(steppedAudio());
    }
    tcSetDisplay(steppedRun(headlessDisplay(), rateOfStep(step), onFrame, nullptr));
    for (const auto& [frame, character] : keys) steppedRunQueueKey(character, frame);
    const int status = runShow();
    // What the show left behind: its scene and clock, whether the display and the audio are closed.
    std::fprintf(stderr, "end scene %d time %.6f display closed %d audio closed %d\n", showState.sceneIndex,
                 static_cast<double>(musicTime), tcState.windowOpen == 0 ? 1 : 0,
                 audioLength() == audioInvalid ? 1 : 0);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("show_harness", run(argc, argv));
}
