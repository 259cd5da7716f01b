#include "heardclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "timing.h"

namespace {

// A run of callbacks on virtual time. Callback i hands over sound up to i callbacks' worth and runs
// at i callbacks' time, plus how late its thread is that once (one late callback, or jitter); from
// callback shiftAt on, the sound is heard shiftMs later than before (an underrun; negative: sooner,
// as when the server's figure drops), and the callbacks say so. The clock must stay within boundMs
// of what is really heard, except for the `settle` callbacks after the shift.
struct Script {
    const char* name;
    int frames;
    int lateAt;
    double lateMs;
    double jitterMs;  // every callback late by 0 to this much, at random
    int shiftAt;      // -1: none
    double shiftMs;
    int settle;
    double boundMs;
};

constexpr int callbacks = 120;

double msToBytes(double ms) { return ms * 1e-3 * static_cast<double>(musicBytesPerSecond); }
int64_t msToNs(double ms) { return static_cast<int64_t>(std::llround(ms * 1e6)); }

// A fixed sequence in [0, 1), the same on every machine.
double nextUnit(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return static_cast<double>(*state >> 8) / 16777216.0;
}

// The clock's largest miss, in ms, at each callback and halfway to the next.
void runScript(const Script& s) {
    SCOPED_TRACE(s.name);
    const double periodMs = 1000.0 * s.frames / static_cast<double>(musicSampleRate);
    HeardClock clock;
    heardClockReset(&clock);
    uint32_t random = 12345;
    double worst = 0.0;
    for (int i = 0; i < callbacks; ++i) {
        const double shift = s.shiftAt >= 0 && i >= s.shiftAt ? s.shiftMs : 0.0;
        double late = s.jitterMs * nextUnit(&random);
        if (i == s.lateAt) late += s.lateMs;
        const double nominalMs = i * periodMs;
        const double heard = msToBytes(nominalMs - shift);  // the truth at the nominal time
        heardClockNote(&clock, heard, msToNs(nominalMs + late));
        if (s.shiftAt >= 0 && i >= s.shiftAt && i < s.shiftAt + s.settle) continue;
        for (const double at : {nominalMs + late, nominalMs + periodMs / 2}) {
            const double truth = msToBytes(at - shift);
            const double missMs = (heardClockAt(clock, msToNs(at)) - truth) / msToBytes(1.0);
            worst = std::max(worst, std::fabs(missMs));
            EXPECT_LE(std::fabs(missMs), s.boundMs) << "callback " << i << " at " << at << " ms";
        }
    }
    EXPECT_LE(worst, s.boundMs);
}

}  // namespace

TEST(HeardClock, FollowsWhatIsHeardThroughEachCallbackScript) {
    const Script scripts[] = {
        {"steady at 512", 512, -1, 0, 0, -1, 0, 0, 0.01},
        {"steady at 2048", 2048, -1, 0, 0, -1, 0, 0, 0.01},
        // One late callback moves the clock an eighth of its lateness, no more.
        {"one callback 12 ms late at 512", 512, 40, 12, 0, -1, 0, 0, 12.0 / 8 + 0.01},
        {"one callback 30 ms late at 2048", 2048, 40, 30, 0, -1, 0, 0, 30.0 / 8 + 0.01},
        // A lasting shift is followed once the agreeing callbacks have all seen it; the eighths
        // alone would still be half of it behind after five callbacks.
        {"sound 15 ms late after an underrun at 512", 512, -1, 0, 0, 40, 15, heardClockAgreeing, 0.01},
        {"sound 25 ms late after an underrun at 2048", 2048, -1, 0, 0, 40, 25, heardClockAgreeing, 0.01},
        {"sound 8 ms sooner at 1024", 1024, -1, 0, 0, 40, -8, heardClockAgreeing, 0.01},
        // Further than a stall could explain: a new start, taken at once.
        {"sound 80 ms late at 512", 512, -1, 0, 0, 40, 80, 0, 0.01},
        // Callbacks late by up to 2.5 ms: the clock stays inside that band and does not chase it.
        {"jitter at 512", 512, -1, 0, 2.5, -1, 0, 0, 2.5},
        {"jitter at 2048", 2048, -1, 0, 2.5, -1, 0, 0, 2.5},
        {"an underrun amid jitter at 512", 512, -1, 0, 2.5, 40, 15, heardClockAgreeing, 2.5},
    };
    for (const Script& s : scripts) runScript(s);
}
