// The music clock's shared state: the one clock every timed decision of the show reads, and the
// window of samples now playing that the scanline bars follow. Filled once per frame by the
// driver's audio step.
#pragma once

#include <cstdint>

constexpr int sampleWindowLength = 480;  // interleaved stereo, 240 sample frames, 960 bytes

extern float musicTime;  // seconds of music played, as of the last audio step
extern int16_t sampleWindow[sampleWindowLength];

float getMusicTime();
