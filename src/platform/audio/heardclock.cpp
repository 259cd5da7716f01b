#include "heardclock.h"

#include <algorithm>
#include <cmath>

#include "timing.h"

namespace {

double millisecondsToBytes(double ms) { return ms * 1e-3 * static_cast<double>(musicBytesPerSecond); }

// Puts `item` after the `count` kept, the oldest dropped when all `capacity` are taken; the new count.
template <typename T>
int keepLatest(T* items, int count, int capacity, T item) {
    if (count == capacity) {
        std::copy(items + 1, items + capacity, items);
        --count;
    }
    items[count] = item;
    return count + 1;
}

// The smallest shift that the misses of the last heardClockAgreeMs all agree on, or 0 when one of
// them does not lie beyond the step's threshold on the side of the latest, or when the misses kept
// do not reach that far back. Called with the latest miss kept.
double agreedShift(const HeardClock& c) {
    const double threshold = millisecondsToBytes(heardClockStepMs);
    const int latest = c.missCount - 1;
    const int64_t now = c.misses[latest].at;
    const auto span = static_cast<int64_t>(heardClockAgreeMs * 1e6);
    const double sign = c.misses[latest].bytes > 0.0 ? 1.0 : -1.0;
    double smallest = std::fabs(c.misses[latest].bytes);
    for (int i = latest; i >= 0; --i) {
        if (c.misses[i].bytes * sign <= threshold) return 0.0;
        smallest = std::min(smallest, std::fabs(c.misses[i].bytes));
        if (now - c.misses[i].at >= span) return sign * smallest;
    }
    return 0.0;
}

}  // namespace

void heardClockReset(HeardClock* clock) { *clock = HeardClock{}; }

double heardClockAt(const HeardClock& clock, int64_t now) {
    return clock.base + static_cast<double>(now - clock.baseTime) * 1e-9 * static_cast<double>(musicBytesPerSecond);
}

void heardClockNote(HeardClock* clock, double heard, int64_t now) {
    if (!clock->anchored) {
        heardClockReset(clock);
        clock->anchored = true;
        clock->base = heard;
        clock->baseTime = now;
        return;
    }
    const double predicted = heardClockAt(*clock, now);
    const double miss = heard - predicted;
    clock->baseTime = now;
    if (std::fabs(miss) > millisecondsToBytes(heardClockSnapMs)) {
        // A new start: the misses before it say nothing of the clock after it.
        clock->base = heard;
        clock->missCount = 0;
        return;
    }
    clock->missCount = keepLatest(clock->misses, clock->missCount, heardClockRemembered, HeardClock::Miss{miss, now});
    const double shift = agreedShift(*clock);
    const double move = shift != 0.0 ? shift : miss * heardClockPullShare;
    clock->base = predicted + move;
    for (int i = 0; i < clock->missCount; ++i) clock->misses[i].bytes -= move;
}

double latencyMedianNote(LatencyMedian* median, double answer) {
    median->count = keepLatest(median->answers, median->count, latencyMedianOf, answer);
    if (median->count < latencyMedianOf) return answer;
    double sorted[latencyMedianOf];
    std::copy(median->answers, median->answers + latencyMedianOf, sorted);
    std::sort(sorted, sorted + latencyMedianOf);
    return sorted[latencyMedianOf / 2];
}
