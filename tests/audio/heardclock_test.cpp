#include "heardclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "timing.h"

namespace {

// A run of callbacks on virtual time. Callback i hands over sound up to i callbacks' worth and runs
// at i callbacks' time, plus how late its thread is (a stretch of late callbacks, or jitter); from
// callback shiftAt on, the sound is heard shiftMs later than before (an underrun; negative: sooner,
// as when the server's figure drops), and the callbacks say so. The clock must stay within boundMs
// of what is really heard, except for the settleMs after the shift.
struct Script {
    const char* name;
    int frames;
    int lateAt;     // the first late callback, -1: none
    int lateCount;  // how many in a row
    double lateMs;
    double jitterMs;  // every callback late by 0 to this much, at random
    int shiftAt;      // -1: none
    double shiftMs;
    double settleMs;
    double boundMs;
};

constexpr int callbacks = 200;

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
    const double shiftAtMs = s.shiftAt * periodMs;
    HeardClock clock;
    heardClockReset(&clock);
    uint32_t random = 12345;
    double worst = 0.0;
    for (int i = 0; i < callbacks; ++i) {
        const double shift = s.shiftAt >= 0 && i >= s.shiftAt ? s.shiftMs : 0.0;
        double late = s.jitterMs * nextUnit(&random);
        if (s.lateAt >= 0 && i >= s.lateAt && i < s.lateAt + s.lateCount) late += s.lateMs;
        const double nominalMs = i * periodMs;
        const double heard = msToBytes(nominalMs - shift);  // the truth at the nominal time
        heardClockNote(&clock, heard, msToNs(nominalMs + late));
        for (const double at : {nominalMs + late, nominalMs + periodMs / 2}) {
            if (s.shiftAt >= 0 && at >= shiftAtMs && at < shiftAtMs + s.settleMs) continue;
            const double truth = msToBytes(at - (s.shiftAt >= 0 && at >= shiftAtMs ? s.shiftMs : 0.0));
            const double missMs = (heardClockAt(clock, msToNs(at)) - truth) / msToBytes(1.0);
            worst = std::max(worst, std::fabs(missMs));
            EXPECT_LE(std::fabs(missMs), s.boundMs) << "callback " << i << " at " << at << " ms";
        }
    }
    EXPECT_LE(worst, s.boundMs);
}

}  // namespace

TEST(HeardClock, FollowsWhatIsHeardThroughEachCallbackScript) {
    // A lasting shift is followed within this long at every callback size: the agreement's span
    // rounded up to whole callbacks (46 ms at 1,024 and 2,048 frames).
    constexpr double followedWithin = 50.0;
    const Script scripts[] = {
        {"steady at 512", 512, -1, 0, 0, 0, -1, 0, 0, 0.01},
        {"steady at 2048", 2048, -1, 0, 0, 0, -1, 0, 0, 0.01},
        // One late callback moves the clock an eighth of its lateness, no more.
        {"one callback 12 ms late at 512", 512, 40, 1, 12, 0, -1, 0, 0, 12.0 / 8 + 0.01},
        {"one callback 30 ms late at 2048", 2048, 40, 1, 30, 0, -1, 0, 0, 30.0 / 8 + 0.01},
        // Late callbacks spanning less than the agreement: eighths only, however many they are.
        {"three callbacks 10 ms late in a row at 512", 512, 40, 3, 10, 0, -1, 0, 0, 10.0 * (1 - 0.875 * 0.875 * 0.875) + 0.01},
        {"two callbacks 10 ms late in a row at 1024", 1024, 40, 2, 10, 0, -1, 0, 0, 10.0 * (1 - 0.875 * 0.875) + 0.01},
        // The sound late for good after an underrun, or sooner: followed as soon at every size
        // (the eighths alone would still be half of it behind after five callbacks).
        {"sound 15 ms late after an underrun at 512", 512, -1, 0, 0, 0, 40, 15, followedWithin, 0.01},
        {"sound 15 ms late after an underrun at 1024", 1024, -1, 0, 0, 0, 40, 15, followedWithin, 0.01},
        {"sound 25 ms late after an underrun at 2048", 2048, -1, 0, 0, 0, 40, 25, followedWithin, 0.01},
        {"sound 8 ms sooner at 1024", 1024, -1, 0, 0, 0, 40, -8, followedWithin, 0.01},
        {"sound 8 ms sooner at 2048", 2048, -1, 0, 0, 0, 40, -8, followedWithin, 0.01},
        // Further than a stall could explain: a new start, taken at once.
        {"sound 80 ms late at 512", 512, -1, 0, 0, 0, 40, 80, 0, 0.01},
        // Callbacks late by up to 2.5 ms: the clock stays inside that band and never steps to
        // chase it.
        {"jitter at 512", 512, -1, 0, 0, 2.5, -1, 0, 0, 2.5},
        {"jitter at 1024", 1024, -1, 0, 0, 2.5, -1, 0, 0, 2.5},
        {"jitter at 2048", 2048, -1, 0, 0, 2.5, -1, 0, 0, 2.5},
        {"an underrun amid jitter at 512", 512, -1, 0, 0, 2.5, 40, 15, followedWithin, 2.5},
        {"an underrun amid jitter at 2048", 2048, -1, 0, 0, 2.5, 40, 25, followedWithin, 2.5},
    };
    for (const Script& s : scripts) runScript(s);
}

TEST(HeardClock, NeverStepsOnCallbacksTooSmallToSpanTheAgreement) {
    // At 64 sample frames a callback the callbacks kept span less than the agreement: a lasting
    // shift is then followed by eighths only, slower but without a step on too few callbacks.
    const double periodMs = 1000.0 * 64 / static_cast<double>(musicSampleRate);
    ASSERT_LT(periodMs * (heardClockRemembered - 1), heardClockAgreeMs);
    HeardClock clock;
    heardClockReset(&clock);
    for (int i = 0; i < 40; ++i) {
        const double shift = i >= 20 ? 10.0 : 0.0;
        heardClockNote(&clock, msToBytes(i * periodMs - shift), msToNs(i * periodMs));
    }
    const double behind = (heardClockAt(clock, msToNs(39 * periodMs)) - msToBytes(39 * periodMs - 10.0)) / msToBytes(1.0);
    EXPECT_NEAR(behind, 10.0 * std::pow(0.875, 20), 0.01);
}

TEST(LatencyMedian, OneOddAnswerNeverComesThrough) {
    struct Case {
        const char* name;
        std::vector<double> answers;
        std::vector<double> used;
    };
    const Case cases[] = {
        {"the first answers as they come", {20, 18}, {20, 18}},
        {"one high answer amid steady ones", {20, 20, 60, 20, 20}, {20, 20, 20, 20, 20}},
        {"one low answer amid steady ones", {20, 21, 2, 19, 20}, {20, 21, 20, 19, 19}},
        {"a lasting change, one answer later", {20, 20, 20, 30, 30, 30}, {20, 20, 20, 20, 30, 30}},
        {"answers drifting", {10, 12, 14, 16}, {10, 12, 12, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LatencyMedian median{};
        std::vector<double> used;
        for (const double answer : c.answers) used.push_back(latencyMedianNote(&median, answer));
        EXPECT_EQ(used, c.used);
    }
}
