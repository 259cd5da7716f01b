// Pacing: how often tcPresent shows a frame. The show counts some of its effects in frames (a held
// picture, a tile flash, the grey climb), so they last as long as the frames do: the show is paced
// to the display's refresh where presents can wait for it (vsync), and otherwise by a limiter on the
// display's clock at a fixed rate. While nobody can see the window the show goes on at a few frames
// a second.
//
// The limiter keeps absolute deadlines: frame k of a run is due at start + k / rate, so rounding
// never adds up to a drift. A frame that is late by less than a period is shown at once and the
// run goes on; one that is later than that (a stall: the machine was busy, the window was dragged)
// starts a new run from now instead of hurrying through the missed frames in a burst.
#include "tcinternal.h"

namespace {

constexpr uint64_t second = 1000000;  // the display's clock counts microseconds

// Vsync is watched over this many frames; when they came faster than half again the refresh rate,
// the presents are not waiting after all and the limiter takes over.
constexpr int32_t vsyncCheckLength = 60;

int32_t limiterRate() {
    const TcState& s = tcState;
    if (s.frameRate == tcFrameRateUncapped) return 0;
    if (s.hidden != 0) return tcHiddenFrameRate;
    if (s.vsyncRate > 0) return 0;
    return s.frameRate == tcFrameRateDisplay ? tcFallbackFrameRate : s.frameRate;
}

void limit(int32_t rate) {
    const Display& d = tcDisplay();
    TcState& s = tcState;
    const uint64_t now = d.now();
    if (s.paceRate != rate) {
        s.paceRate = rate;
        s.paceStart = now;
        s.paceFrames = 0;
        return;
    }
    s.paceFrames += 1;
    const uint64_t rateValue = static_cast<uint64_t>(rate);
    const uint64_t due = s.paceStart + s.paceFrames * second / rateValue;
    if (now > due + second / rateValue) {
        s.paceStart = now;
        s.paceFrames = 0;
    } else if (now < due) {
        d.sleepUntil(due);
    }
}

// With vsync the frames come at the refresh rate by themselves; a display that said it waits but
// lets frames through faster loses vsync for the limiter.
void watchVsync() {
    const Display& d = tcDisplay();
    TcState& s = tcState;
    const uint64_t now = d.now();
    if (s.vsyncCheckFrames == 0) s.vsyncCheckStart = now;
    s.vsyncCheckFrames += 1;
    if (s.vsyncCheckFrames <= vsyncCheckLength) return;
    const uint64_t fastest = static_cast<uint64_t>(vsyncCheckLength) * second * 2 /
                             (static_cast<uint64_t>(s.vsyncRate) * 3);
    if (now - s.vsyncCheckStart < fastest) s.vsyncRate = d.setVsync(false);
    s.vsyncCheckFrames = 0;
}

}  // namespace

void tcSetFrameRate(int32_t framesPerSecond) { tcState.frameRate = framesPerSecond; }

uint64_t tcTimeToShow() {
    const TcState& s = tcState;
    if (s.windowOpen == 0) return 0;
    const uint64_t now = tcDisplay().now();
    const int32_t rate = limiterRate();
    if (rate > 0) {
        // As limit() will decide at the next present: a frame not late is held to its deadline.
        if (s.paceRate != rate) return 0;
        const uint64_t due = s.paceStart + (s.paceFrames + 1) * second / static_cast<uint64_t>(rate);
        return due > now ? due - now : 0;
    }
    if (s.vsyncRate <= 0 || s.hidden != 0 || s.shownAt == 0) return 0;
    // The last present returned at a refresh; the frame goes up at the first one still to come.
    const uint64_t refreshRate = static_cast<uint64_t>(s.vsyncRate);
    const uint64_t since = now > s.shownAt ? now - s.shownAt : 0;
    const uint64_t refreshes = since * refreshRate / second + 1;
    return (refreshes * second + refreshRate - 1) / refreshRate - since;
}

void tcStartPacing() {
    TcState& s = tcState;
    s.paceRate = 0;
    s.vsyncCheckFrames = 0;
    s.shownAt = 0;
    if (s.frameRate == tcFrameRateDisplay) s.vsyncRate = tcDisplay().setVsync(true);
}

void tcPace() {
    const int32_t rate = limiterRate();
    if (rate > 0) {
        tcState.vsyncCheckFrames = 0;
        limit(rate);
        return;
    }
    tcState.paceRate = 0;
    if (tcState.vsyncRate > 0 && tcState.hidden == 0) watchVsync();
}

void tcNoteShown() { tcState.shownAt = tcDisplay().now(); }
