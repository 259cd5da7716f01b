// What the back ends share inside the library: the decoder they are handed, and the monotonic clock
// the real-time ones keep time by.
#pragma once

#include <chrono>
#include <cstdint>

#include "audio.h"
#include "decoder.h"

inline int64_t monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
