// A stepped run of the show: every frame for an exact position of the music, none dropped, the same
// frames on every run. The capture, the show harness and the page's test mode run the show this way.
//
// The run stands between the layer and a display (the headless one, or the page's): it numbers the
// frames the display is given, hands each to the host with its slice of music, then moves the stepped
// audio clock on by that slice; it delivers the keys the host queued for a frame, and ends the show
// by closing its window when the host says stop, as a viewer would, so that runShow returns.
//
// Frame numbering: the display is first given the black frame of the start-up, before the music;
// show frame k is the one after k more, and shows the music at framePosition(k).
#pragma once

#include <cstddef>
#include <cstdint>

#include "display.h"

// Frames a second as a ratio: 60/1, 60000/1001.
struct FrameRate {
    uint64_t num = 60;
    uint64_t den = 1;
};

// The rate whose frames lie `bytes` of music apart.
FrameRate rateOfStep(uint32_t bytes);

// The byte position of the music that frame k shows: k seconds-per-frame of sound, rounded down to
// a whole sample frame. Cumulative, so the slices never drift from the picture.
uint32_t framePosition(uint64_t k, FrameRate rate);

// The frame showing at time t: the last frame that starts at or before t.
uint64_t frameAt(double t, FrameRate rate);
double frameTime(uint64_t k, FrameRate rate);

// The show's last frame when nothing cuts it short: the first whose music position reaches the end
// of music `musicLength` bytes long.
uint64_t lastShowFrame(uint32_t musicLength, FrameRate rate);

// FNV-1a over the 32-bit pixels: the hash by which the show harness, the golden frames and the
// page's test mode tell frames apart.
uint64_t frameHash(const uint32_t* pixels, size_t count);

struct SteppedFrame {
    bool startup;  // the black frame of the start-up: no show frame, and the clock stays
    uint64_t index;  // show frame k
    const uint32_t* pixels;  // 0x00RRGGBB, rows `width` pixels apart
    int32_t width;
    int32_t height;
    uint32_t slice;  // bytes of music from this frame's position to the next one's
};

// Called for each frame the display is given, before the clock moves on.
using SteppedFrameSink = void (*)(const SteppedFrame& frame, void* context);

// Starts a run at `rate` over `display` and returns the display to give the layer (tcSetDisplay).
// The host selects the stepped audio clock; with a clock that runs by itself (a paced test) the run
// only numbers and hands over the frames.
const Display& steppedRun(const Display& display, FrameRate rate, SteppedFrameSink sink, void* context);

// The character is taken by the key check of show frame `frame`; several for one frame come in the
// order they were queued.
void steppedRunQueueKey(int character, uint64_t frame);

// Ends the show at its next look at the keyboard: no further frame, the display and the audio
// closed, runShow returning 0.
void steppedRunStop();
