/*
 * Wraps a display so that each presented frame is numbered, handed with its slice of music to the
 * host's sink, and then moves the stepped audio clock on by that slice. pollEvent puts a queued
 * stop and queued keys ahead of the display's own events. All of this state lives in the one Run,
 * which steppedRun resets, so keys and a stop must be queued after the run is started. The frame
 * arithmetic converts between frame numbers, byte positions of the music and seconds through the
 * FrameRate ratio.
 */
#include "steppedrun.h"

#include <cmath>
#include <deque>

#include "audio.h"
#include "timing.h"

namespace {

struct QueuedKey {
    uint64_t frame;
    int character;
};

struct Run {
    const Display* display = nullptr;
    FrameRate rate;
    SteppedFrameSink sink = nullptr;
    void* context = nullptr;
    // Counts the start-up frame too, so show frame k is the (k+1)th frame given.
    uint64_t given = 0;  // frames the display was given
    std::deque<QueuedKey> keys;  // by frame, in the order queued
    bool stopAsked = false;
    // The close is reported once; later polls go on to the keys and the display.
    bool closeTaken = false;
};

Run run;

// Everything but the frames and the input goes to the display as it is.
const char* start(const ScreenMode* wanted, int wantedCount, DisplayInfo* info) {
    return run.display->start(wanted, wantedCount, info);
}
void openSelector(const char* caption, DisplayChoice choice) { run.display->openSelector(caption, choice); }
void focusSelector(DisplayChoice focus) { run.display->focusSelector(focus); }
void setCaption(const char* text) { run.display->setCaption(text); }
bool openScreen(const ScreenRequest& request, ScreenFormat* format) { return run.display->openScreen(request, format); }
LockResult lockScreen(ScreenLock* lock) { return run.display->lockScreen(lock); }
void unlockScreen() { run.display->unlockScreen(); }
int32_t setVsync(bool on) { return run.display->setVsync(on); }
uint64_t now() { return run.display->now(); }
void sleepUntil(uint64_t microseconds) { run.display->sleepUntil(microseconds); }
void messageBox(const char* text, const char* caption) { run.display->messageBox(text, caption); }
void close() { run.display->close(); }

void presentFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    run.display->presentFrame(pixels, width, height);
    // The count before this frame: 0 marks the start-up frame, and any other count n is show frame
    // n-1.
    const uint64_t given = run.given++;
    SteppedFrame frame{given == 0, given == 0 ? 0 : given - 1, pixels, width, height, 0};
    // Taken as a difference of cumulative positions, so the slices up to frame k add up to exactly
    // framePosition(k) and rounding never builds up.
    if (!frame.startup) frame.slice = framePosition(frame.index + 1, run.rate) - framePosition(frame.index, run.rate);
    if (run.sink != nullptr) run.sink(frame, run.context);
    // Only after the sink, so the sink sees the frame at the clock position it was drawn for.
    if (!frame.startup) audioAdvance(frame.slice);
}

// The stop comes first, as a close does; a key is due once the frames before its frame were given.
bool pollEvent(DisplayEvent* event) {
    if (run.stopAsked && !run.closeTaken) {
        run.closeTaken = true;
        *event = DisplayEvent{};
        event->type = DisplayEventType::close;
        return true;
    }
    // A key for show frame 0 is due as soon as the start-up frame alone has been given (given 1).
    if (!run.keys.empty() && run.keys.front().frame + 1 <= run.given) {
        *event = DisplayEvent{};
        event->type = DisplayEventType::character;
        // Only the low byte of the queued character is passed on.
        event->character = run.keys.front().character & 0xFF;
        run.keys.pop_front();
        return true;
    }
    return run.display->pollEvent(event);
}

const Display steppedTable = {
    .name = "stepped",
    .start = start,
    .openSelector = openSelector,
    .focusSelector = focusSelector,
    .setCaption = setCaption,
    .openScreen = openScreen,
    .lockScreen = lockScreen,
    .unlockScreen = unlockScreen,
    .presentFrame = presentFrame,
    .setVsync = setVsync,
    .pollEvent = pollEvent,
    .now = now,
    .sleepUntil = sleepUntil,
    .messageBox = messageBox,
    .close = close,
};

}  // namespace

// With den set to the step, wholePosition becomes k*bytes rounded down to a sample frame, e.g.
// frame 3 of a 4096-byte step lies at 12288 bytes.
FrameRate rateOfStep(uint32_t bytes) { return {musicBytesPerSecond, bytes}; }

namespace {

// A frame's position before it is cut to the clock's 32 bits, so that searches past the end of
// the 32-bit range still end.
uint64_t wholePosition(uint64_t k, FrameRate rate) {
    // The multiplication comes before the division, so a 60000/1001 rate loses nothing until the
    // final cut.
    const uint64_t bytes = k * musicBytesPerSecond * rate.den / rate.num;
    return bytes / musicBytesPerSampleFrame * musicBytesPerSampleFrame;
}

}  // namespace

uint32_t framePosition(uint64_t k, FrameRate rate) { return static_cast<uint32_t>(wholePosition(k, rate)); }

uint64_t frameAt(double t, FrameRate rate) {
    // The small epsilon makes t = frameTime(k) give k even when the division left t a hair below
    // it.
    return static_cast<uint64_t>(std::floor(t * static_cast<double>(rate.num) / static_cast<double>(rate.den) + 1e-9));
}

double frameTime(uint64_t k, FrameRate rate) {
    return static_cast<double>(k) * static_cast<double>(rate.den) / static_cast<double>(rate.num);
}

uint64_t lastShowFrame(uint32_t musicLength, FrameRate rate) {
    // The first frame at or past the length, from the frame that starts at or before it.
    uint64_t k = frameAt(static_cast<double>(musicLength) / musicBytesPerSecond, rate);
    while (k > 0 && wholePosition(k - 1, rate) >= musicLength) --k;
    while (wholePosition(k, rate) < musicLength) ++k;
    return k;
}

uint64_t frameHash(const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) h = (h ^ pixels[i]) * 1099511628211ull;
    return h;
}

const Display& steppedRun(const Display& display, FrameRate rate, SteppedFrameSink sink, void* context) {
    // Clears the keys and the stop left over from any earlier run.
    run = Run{};
    run.display = &display;
    run.rate = rate;
    run.sink = sink;
    run.context = context;
    return steppedTable;
}

void steppedRunQueueKey(int character, uint64_t frame) {
    auto at = run.keys.begin();
    while (at != run.keys.end() && at->frame <= frame) ++at;
    run.keys.insert(at, {frame, character});
}

// Only a flag: the close is delivered at the next pollEvent.
void steppedRunStop() { run.stopAsked = true; }
