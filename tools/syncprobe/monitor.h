// What the sound server really plays: its default sink's monitor, recorded with the server's own
// timing, each stretch of samples stamped with the monotonic time at which the sink played it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MonitorStretch {
    size_t first;  // index of its first sample in the recording
    int64_t at;    // monotonic nanoseconds (steady_clock) at which that sample was played
};

struct Recording {
    std::vector<int16_t> left;  // the left channel at the music's rate
    std::vector<MonitorStretch> stretches;  // ascending; only stretches the server could time
};

// Starts recording; false with the reason when there is no server or no monitor.
bool monitorStart(std::string* why);
// Stops, and hands over what was recorded.
Recording monitorStop();

// The monotonic nanoseconds at which sample `index` was played, from the nearest timed stretch at
// or before it; -1 when none is.
int64_t playedAt(const Recording& recording, size_t index);
