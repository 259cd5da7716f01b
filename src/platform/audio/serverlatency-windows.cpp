// SDL's Windows drivers (WASAPI, DirectSound) play to the system's mixer, which has no server to ask:
// the position heard follows SDL's own buffering, as the device says on the console.
#include "serverlatency.h"

bool serverLatencyWatch(const char*, ServerLatencyNote) { return false; }

void serverLatencyStop() {}
