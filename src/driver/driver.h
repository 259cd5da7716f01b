// The show: the entry sequence (start-up, loading, music), the three phases of the scene loop and
// the shutdown. The state the phases share is the entry sequence's own record.
#pragma once

#include <cstdint>

#include "assets.h"
#include "media.h"

// The start-up decodes the clips on threads where the platform has them; the rest of the show
// runs on one thread. A build for a platform without threads (a browser build without pthreads)
// takes the path that decodes them in turn, and so does one configured with OMBIX_NO_THREADS.
#if defined(OMBIX_NO_THREADS) || (defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__))
#define OMBIX_THREADS 0
#else
#define OMBIX_THREADS 1
#endif

constexpr int lineObjectCount = mediaLineObjectCount;
constexpr int clipHandles = 10;  // the media's clips are decoded into the first; the rest stay null
constexpr int titleClipIndex = mediaTitleClip;
constexpr int maskClipIndex = mediaMaskClip;
static_assert(mediaClipCount <= clipHandles);
constexpr uint8_t firstBackgroundClip = 0;
constexpr uint8_t lastBackgroundClip = 4;

struct ShowState {
    LineObject* lineObjects[lineObjectCount];
    FlxClip* clips[clipHandles];
    uint8_t bgClipIndex;
    FlxClip* bgClip;
    int32_t sceneIndex;
    float lastClipStep;
    int32_t freezeFrames;   // coming frames in which the background is not redrawn
    int32_t tileFrames;     // coming frames in which the tile field is drawn
    int32_t freezeNext;     // the freeze event awaited next: freezeEvents' cursor
    int32_t tileNext;       // the tile event awaited next
    uint32_t frameNumber;   // frames presented since the music started; wraps
    bool escaped;
};

// The show's state, one instance: the entry sequence sets it up, the phases carry it on, and a
// host (the capture tool) may read it between frames.
extern ShowState showState;

// The show's own early endings, beside the audio library's (-1, -2), the display's (-4) and the
// decoder's (1 for a corrupt byte run, 2989 for missing slot memory), which end the process at once.
// A clip or line object that did not load counts as corrupt media, as a corrupt byte run does; a
// music stream that does not open leaves the show without its clock.
constexpr int exitMediaBroken = 1;
constexpr int exitNoMusic = -5;

// The whole show, from "Init:" to the closed display and audio; returns 0 when it has run to its end
// or the user closed its window, exitMediaBroken when a clip or line object did not load, and
// exitNoMusic when the music stream did not open ("BASS ERROR %d" and the console key first). The
// platform (display services, audio clock) is whatever the host selected before calling it.
int runShow();

// Start-up up to the timeline: audio library, font, display with its first black frame, timeline.
// Ends the process with -1 when the audio libraries found at run time lack what the show relies on,
// with -2 when audio output will not open.
void demoInit();

// Decodes the fourteen line objects, the seven clips and the title map from the media block. False,
// with a line on standard error, when an object or a clip did not load (or the title clip kept no
// frame), which the scenes cannot draw without.
bool loadAssets(ShowState* s);

// The clips of the media block into clips[0..mediaClipCount-1]: one after the other with
// threads = 1, or side by side on up to `threads` threads, the calling one among them, with the
// same clips either way. clipThreads() is what the start-up uses: the machine's cores (at most one
// per clip), or 1 in a build without threads.
void decodeClips(FlxClip** clips, int threads);
int clipThreads();

// Phase one: the main part, until scene 75 or Escape. Phase two: the grey closing part, until
// scene 82 or a key. Phase three: the zoom through the title, until the music ends or a key.
void runPhaseOne(ShowState* s);
void runPhaseTwo(ShowState* s);
void runPhaseThree(ShowState* s);

// What a frame's background shows: the background clip at its slot, the mask clip at its slot,
// and the scene whose wobble shifts the rows.
struct BackgroundView {
    const FlxClip* clip;
    int32_t slot;
    const FlxClip* mask;
    int32_t maskSlot;
    int32_t sceneIndex;
};

// One frame of phase one, and its parts.
void phaseOneFrame(ShowState* s);
BackgroundView backgroundView(const ShowState* s);
// Draws the background; the 20 x 20 blocks that title layer `titleLayer` blackens are left out
// (none for a layer outside the map).
void drawBackgroundView(const BackgroundView& view, int32_t titleLayer);
void drawBackground(const ShowState* s);
void clipStep(ShowState* s);
void drawFirstLineObject(const ShowState* s);
void drawSecondLineObject(const ShowState* s);
void zoomThroughTitle(const FlxClip* title);

// The mosaic layer phase one draws in a scene.
int32_t titleLayerForScene(int32_t sceneIndex);

// Waits for one key on the console without echo (a terminal), or for one byte of the input (a pipe
// or file); gives up at its end or when it cannot be read (closed, a directory), so that a run
// without a console neither hangs nor spins. A web page has no console and does not wait.
void waitForConsoleKey();
