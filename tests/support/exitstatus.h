// The status a parent sees when a program ends with exit(status): POSIX keeps its low 8 bits
// (exit(-3) is 253), Windows the whole int, as the show's own platform reported it.
#pragma once

#ifdef _WIN32
constexpr int reportedStatus(int status) { return status; }
#else
constexpr int reportedStatus(int status) { return status & 0xff; }
#endif
