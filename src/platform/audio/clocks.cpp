// The two silent clocks: the wall clock and the stepped clock.
#include <algorithm>

#include "backends.h"

namespace {

// Two silent back ends whose position is counted rather than heard. The wall clock adds to a base
// position the whole sample frames elapsed since its last start, play or seek, read from the
// monotonic clock or from a source the host sets. The stepped clock holds a position that only
// advanceTo and seek move. Each keeps its state in one file-scope record that close clears. Attach
// and detach clear the rest of that record but keep whether output started, so a stream opened
// after audioStart still runs.
bool openSilent(bool, std::string*) { return true; }

uint64_t (*wallSource)() = nullptr;

int64_t wallNanoseconds() {
    // The host's source gives microseconds; multiplying by a thousand puts them on the monotonic
    // clock's nanosecond scale.
    return wallSource != nullptr ? static_cast<int64_t>(wallSource() * 1000u) : monotonicNanoseconds();
}

struct WallClock {
    uint64_t length;
    uint64_t base;   // position when the clock last (re)started
    int64_t since;   // monotonic time of that start
    bool started;
    bool playing;
};

WallClock wall;

void wallReset() { wall = WallClock{}; }

bool wallRunning() { return wall.started && wall.playing; }

// The position stands at base until output is started and the stream plays, whichever comes last.
void wallStart() {
    if (wall.started) return;
    wall.started = true;
    wall.since = wallNanoseconds();
}

bool wallAttach(const PcmDecoder& decoder, AudioError*) {
    const bool started = wall.started;
    // Base, length and playing start afresh, so a new stream stands at 0 until it plays.
    wallReset();
    wall.started = started;
    wall.length = decoder.length;
    return true;
}

void wallDetach() {
    const bool started = wall.started;
    wallReset();
    wall.started = started;
}

uint64_t wallPosition() {
    if (!wallRunning()) return wall.base;
    // A reading behind since counts as no time elapsed, so the position never falls below base.
    const int64_t elapsed = std::max<int64_t>(0, wallNanoseconds() - wall.since);
    // Whole sample frames elapsed; 64 bits hold over a day of them.
    const uint64_t frames = static_cast<uint64_t>(elapsed) * musicSampleRate / 1000000000u;
    // One second elapsed is 44,100 frames, 176,400 bytes past base, held at the length.
    return std::min(wall.length, wall.base + frames * musicBytesPerSampleFrame);
}

void wallPlay() {
    // A second play must not restart the interval, or the position would jump back to base.
    if (wall.playing) return;
    wall.playing = true;
    wall.since = wallNanoseconds();
}

void wallSeek(uint64_t position) {
    wall.base = position;
    // Restarting the interval makes the next read give exactly the new base.
    wall.since = wallNanoseconds();
}

struct SteppedClock {
    uint64_t length;
    uint64_t position;
    bool started;
    bool playing;
};

SteppedClock stepped;

void steppedClose() { stepped = SteppedClock{}; }
void steppedStart() { stepped.started = true; }

bool steppedAttach(const PcmDecoder& decoder, AudioError*) {
    stepped.length = decoder.length;
    stepped.position = 0;
    stepped.playing = false;
    return true;
}

void steppedDetach() {
    stepped.length = 0;
    stepped.position = 0;
    stepped.playing = false;
}

void steppedPlay() { stepped.playing = true; }
uint64_t steppedPosition() { return stepped.position; }
void steppedSeek(uint64_t position) { stepped.position = position; }

bool steppedAdvanceTo(uint64_t position) {
    if (!stepped.started || !stepped.playing || position < stepped.position) return false;
    // With four-byte frames, a target of 10 rounds down to 8.
    const uint64_t whole = position / musicBytesPerSampleFrame * musicBytesPerSampleFrame;
    // A rounded target below the current position leaves the position where it stands.
    stepped.position = std::min(stepped.length, std::max(stepped.position, whole));
    return true;
}

const AudioBackend wallClockTable = {
    .name = "wall clock",
    .checkLibraries = nullptr,
    .open = openSilent,
    .close = wallReset,
    .start = wallStart,
    .attach = wallAttach,
    .detach = wallDetach,
    .play = wallPlay,
    .positionHeard = wallPosition,
    .seek = wallSeek,
    .advanceTo = nullptr,
};

const AudioBackend steppedTable = {
    .name = "stepped",
    .checkLibraries = nullptr,
    .open = openSilent,
    .close = steppedClose,
    .start = steppedStart,
    .attach = steppedAttach,
    .detach = steppedDetach,
    .play = steppedPlay,
    .positionHeard = steppedPosition,
    .seek = steppedSeek,
    .advanceTo = steppedAdvanceTo,
};

}  // namespace

const AudioBackend& wallClockAudio() { return wallClockTable; }

const AudioBackend& steppedAudio() { return steppedTable; }

void audioSetWallClockSource(uint64_t (*microseconds)()) { wallSource = microseconds; }
