/*
 * Stores the clock and sound window, and turns byte positions into seconds through a double
 * division.
 */
#include "timing.h"

float musicTime = 0.0f;
int16_t sampleWindow[sampleWindowLength];

float getMusicTime() { return musicTime; }

float musicTimeAt(uint32_t position) {
    const float bytes = static_cast<float>(position);
    return static_cast<float>(static_cast<double>(bytes) / static_cast<double>(musicBytesPerSecond));
}
