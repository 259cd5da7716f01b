// The entry sequence: every step announces itself on the console, in a fixed order, and the
// failures of the audio library end the process with their own status. Media the scenes cannot do
// without (a clip, a line object, the music that is their clock) end the show early with a line.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "audiostep.h"
#include "driver.h"
#include "effects.h"
#include "media.h"
#include "timing.h"
#include "truecolor.h"

namespace {

// Progress lines reach the console at once, also when it is a pipe.
void say(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

}  // namespace

ShowState showState;

void demoInit() {
    say("\tBass Version Check...\n");
    if (const char* why = audioCheckLibraries()) {
        std::fprintf(stderr, "audio: %s\n", why);
        std::exit(-1);
    }
    say("\tBass Init...\n");
    if (!audioOpen()) std::exit(-2);
    say("\tBass Start...\n");
    audioStart();
    say("\tInit Font...\n");
    initFont();
    say("\tInit TC...\n");
    tcSetTitle("ombix");
    tcOpen(frameWidth, frameHeight);
    tcInitSurfaces();
    for (int i = 0; i < framePixels; ++i) framebuffer[i] = 0;
    tcPresent();
    say("\tInit Times...\n");
    initTimeline();
}

int clipThreads() {
#if OMBIX_THREADS
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(mediaClipCount)));
#else
    return 1;
#endif
}

void decodeClips(FlxClip** clips, int threads) {
#if OMBIX_THREADS
    if (threads > 1) {
        // The largest clips first, so that the threads finish at about the same time. Each thread
        // decodes with its own decoder state; a helper frees its scratch frame when it is done.
        std::array<int, mediaClipCount> order{};
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [](int a, int b) { return mediaClipSizes[a] > mediaClipSizes[b]; });
        std::atomic<int> next{0};
        const auto decode = [&] {
            for (int i = next++; i < mediaClipCount; i = next++) clips[order[i]] = flxLoad(mediaClip(order[i]));
        };
        std::vector<std::thread> helpers;
        try {
            for (int t = 1; t < threads; ++t) {
                helpers.emplace_back([&] {
                    decode();
                    std::free(flxFrame);
                    flxFrame = nullptr;
                });
            }
        } catch (const std::system_error&) {
            // Fewer helpers than asked for: this thread decodes what they leave.
        }
        decode();
        for (std::thread& helper : helpers) helper.join();
        return;
    }
#else
    (void)threads;
#endif
    for (int k = 0; k < mediaClipCount; ++k) clips[k] = flxLoad(mediaClip(k));
}

bool loadAssets(ShowState* s) {
    say("i2a:\n");
    for (int k = 0; k < lineObjectCount; ++k) {
        s->lineObjects[k] = i2aLoad(mediaLineObject(k), mediaLineObjectBudgets[k]);
    }
    for (int k = 0; k < lineObjectCount; ++k) {
        if (s->lineObjects[k] == nullptr) {
            std::fprintf(stderr, "i2a: line object %d could not be loaded; the show cannot be drawn without it\n", k);
            return false;
        }
    }
    say("\tDone...\n");
    say("flx:\n");
    say("\tInit...\n");
    for (FlxClip*& clip : s->clips) clip = nullptr;
    decodeClips(s->clips, clipThreads());
    // Every scene reads the clips, and the last phase zooms through the title's first frame.
    for (int k = 0; k < mediaClipCount; ++k) {
        const FlxClip* clip = s->clips[k];
        const int32_t framesNeeded = k == titleClipIndex ? 1 : 0;
        if (clip == nullptr || clip->slotCount - 1 < framesNeeded) {
            std::fprintf(stderr, "flx: clip %d could not be decoded; the show cannot be drawn without it\n", k);
            return false;
        }
    }
    say("\tDone...\n");
    say("titles:\n");
    buildTitleMap(s->clips[titleClipIndex]);
    say("\tDone...\n");
    return true;
}

namespace {

// An ending before the show has run: what is open is closed, and the host gets the status.
int endEarly(int status) {
    tcClose();
    audioClose();
    return status;
}

}  // namespace

int runShow() {
    say("Init:\n");
    demoInit();
    ShowState& s = showState;
    s = ShowState{};
    if (!loadAssets(&s)) return endEarly(exitMediaBroken);
    s.bgClipIndex = firstBackgroundClip;
    s.bgClip = s.clips[firstBackgroundClip];

    say("Loading 'ombix.mp3'...\n");
    if (const AudioError error = openMusicStream(mediaMusic()); error != audioErrorNone) {
        std::printf("BASS ERROR %d\n", static_cast<int>(error));
        std::fflush(stdout);
        waitForConsoleKey();
        // Every timed decision reads the music's position: without the music the scenes would race
        // through in a blink and report success.
        std::fprintf(stderr, "audio: the music cannot be played, and the show takes its time from it: it stops here\n");
        return endEarly(exitNoMusic);
    }
    say("Starting sound...\n");
    startMusic();
    // A show that starts later in the music skips the freezes and tile flashes of the part it never
    // played; its scenes catch up one per frame, as after any jump of the clock.
    s.freezeNext = 0;
    s.tileNext = 0;
    skipEvents(freezeEvents, &s.freezeNext, musicTimeAt(musicStart()));
    skipEvents(tileEvents, &s.tileNext, musicTimeAt(musicStart()));

    s.sceneIndex = 0;
    s.lastClipStep = 0.0f;
    say("Starting Video...\n");
    s.freezeFrames = 0;
    s.tileFrames = 0;
    s.frameNumber = 0;
    s.escaped = false;
    runPhaseOne(&s);
    runPhaseTwo(&s);
    runPhaseThree(&s);
    tcClose();
    audioClose();
    return 0;
}
