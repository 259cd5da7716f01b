// The sound server's own account of our playback stream, where SDL plays through one that gives it:
// how long sound handed to the server now takes to be heard. SDL does not pass this on, so it is
// asked of the server directly, on a connection of our own, a few times a second (on Windows, of
// the audio engine, once: its figure holds while the device lives).
#pragma once

#include <cstdint>

// Each answer: the stream's sound buffered in the server plus the sink's latency, in microseconds.
// Called on a thread of the watch, or once before serverLatencyWatch returns.
using ServerLatencyNote = void (*)(uint64_t microseconds);

// Finds this process's playback stream on the server SDL's `driver` talks to and starts asking
// after it; false (nothing started) when the driver has no such server or the stream is not there.
bool serverLatencyWatch(const char* driver, ServerLatencyNote note);
// Stops asking; no note comes after this returns.
void serverLatencyStop();
