#include "heardclock.h"

#include <algorithm>
#include <cmath>

#include "timing.h"

namespace {

double millisecondsToBytes(double ms) { return ms * 1e-3 * static_cast<double>(musicBytesPerSecond); }

void remember(HeardClock* c, double miss) {
    if (c->missCount == heardClockAgreeing) {
        std::copy(c->misses + 1, c->misses + heardClockAgreeing, c->misses);
        --c->missCount;
    }
    c->misses[c->missCount++] = miss;
}

// The smallest shift all the remembered misses agree on, or 0 when they do not all lie beyond the
// step's threshold on one side.
double agreedShift(const HeardClock& c) {
    if (c.missCount < heardClockAgreeing) return 0.0;
    const double threshold = millisecondsToBytes(heardClockStepMs);
    const double sign = c.misses[0] > 0.0 ? 1.0 : -1.0;
    double smallest = std::fabs(c.misses[0]);
    for (int i = 0; i < c.missCount; ++i) {
        if (c.misses[i] * sign <= threshold) return 0.0;
        smallest = std::min(smallest, std::fabs(c.misses[i]));
    }
    return sign * smallest;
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
    remember(clock, miss);
    const double shift = agreedShift(*clock);
    const double move = shift != 0.0 ? shift : miss * heardClockPullShare;
    clock->base = predicted + move;
    for (int i = 0; i < clock->missCount; ++i) clock->misses[i] -= move;
}
