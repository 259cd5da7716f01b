// The position heard, as a clock the sound card's callbacks anchor. Each callback tells what is
// being heard at the moment it runs (the sound handed over so far, less what is still queued); in
// between, the clock runs on at the music's rate. Callbacks come a little late now and then (the
// thread waits for its turn), which would make the clock jerk back if it took each as it is; and
// after an underrun the sound comes late for good, which the clock must follow soon. So:
//
//   - a callback further than heardClockSnapMs from the clock is taken as it is (a seek, a long stall);
//   - when every callback of the last heardClockAgreeMs (so two at least) misses the clock on
//     the same side by more than heardClockStepMs, the clock steps by the smallest of their misses:
//     a shift they all agree on. A span of time rather than a count of callbacks, so that large
//     callbacks follow a shift as soon as small ones do;
//   - otherwise a callback pulls the clock an eighth of its miss, which smooths the jitter.
//
// Times are the monotonic clock's nanoseconds, positions bytes of the music; the sound card's
// thread owns the record (under its lock), so nothing here is thread-aware.
#pragma once

#include <cstdint>

constexpr double heardClockSnapMs = 50.0;
constexpr double heardClockStepMs = 3.0;
constexpr double heardClockAgreeMs = 30.0;
// Enough callbacks to span heardClockAgreeMs down to 128 sample frames a callback; with smaller
// ones the clock still pulls by eighths, it only never steps.
constexpr int heardClockRemembered = 16;
constexpr double heardClockPullShare = 1.0 / 8.0;

struct HeardClock {
    bool anchored;
    double base;  // the position heard at baseTime
    int64_t baseTime;
    // The latest callbacks, the oldest first: how far each one's position lies from the clock as
    // it now runs (bytes, positive: ahead of it), and when it came.
    struct Miss {
        double bytes;
        int64_t at;
    };
    Miss misses[heardClockRemembered];
    int missCount;
};

void heardClockReset(HeardClock* clock);
// A callback at time `now` says `heard` is being heard.
void heardClockNote(HeardClock* clock, double heard, int64_t now);
// The position heard at `now` by the clock (meaningful once anchored).
double heardClockAt(const HeardClock& clock, int64_t now);

// The sound server's latency answers, each taken as the median of the last three: one odd answer
// would otherwise hold for every callback until the next, enough of them to agree on a shift that
// is not there.
constexpr int latencyMedianOf = 3;

struct LatencyMedian {
    double answers[latencyMedianOf];  // the latest, oldest first
    int count;
};

// Notes an answer and gives the latency to use from now on: the latest answer until there are
// three, then the median of the last three.
double latencyMedianNote(LatencyMedian* median, double answer);
