// Our machine-independent math against the C library's long double functions (x87, more precise
// than any double result): a few units in the last place at most, the special values the C
// functions give, and exact results where the generators rely on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "detmath.h"

namespace {

// Distance in units in the last place between two finite doubles.
double ulps(double a, double b) {
    // Maps a double's bit pattern to an integer that rises with its value: non-negative bits
    // already order by magnitude, and negative ones are mirrored as min - bits, so -0.0 maps to 0
    // like +0.0 and the smallest negative subnormal maps to -1.
    auto ordered = [](double v) {
        int64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
    };
    const int64_t x = ordered(a), y = ordered(b);
    // The difference is taken in uint64_t so that values far apart, even of opposite sign, wrap
    // into an exact count instead of overflowing int64_t; ulps(1.0, nextafter(1.0, 2.0)) is 1.
    return static_cast<double>(x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
                                     : static_cast<uint64_t>(y) - static_cast<uint64_t>(x));
}

// One function under test: ours runs in double, reference in long double, both sampled over [from,
// to] and held to allowedUlps.
struct UnaryCase {
    const char* name;
    std::function<double(double)> ours;
    std::function<long double(long double)> reference;
    double from, to;
    double allowedUlps;
};

TEST(DetMath, UnaryFunctionsStayWithinAFewUlpsOverTheirRanges) {
    // The narrow rows repeat a function over a sub-range with a bound at most as loose as its wide
    // row's.
    const UnaryCase cases[] = {
        {"sin", detSin, [](long double x) { return sinl(x); }, -2000.0, 2000.0, 2},
        {"sin small", detSin, [](long double x) { return sinl(x); }, -1e-3, 1e-3, 1},
        {"cos", detCos, [](long double x) { return cosl(x); }, -2000.0, 2000.0, 2},
        {"tan", detTan, [](long double x) { return tanl(x); }, -1.5, 1.5, 4},
        {"atan", detAtan, [](long double x) { return atanl(x); }, -50.0, 50.0, 4},
        {"exp", detExp, [](long double x) { return expl(x); }, -700.0, 700.0, 2},
        {"exp near 0", detExp, [](long double x) { return expl(x); }, -1.0, 1.0, 1},
        {"exp2", detExp2, [](long double x) { return exp2l(x); }, -60.0, 60.0, 2},
        {"log", detLog, [](long double x) { return logl(x); }, 1e-300, 1e300, 2},
        {"log near 1", detLog, [](long double x) { return logl(x); }, 0.5, 2.0, 2},
        {"log10", detLog10, [](long double x) { return log10l(x); }, 1e-12, 1e12, 3},
        {"log1p", detLog1p, [](long double x) { return log1pl(x); }, -0.5, 1e4, 3},
        {"log1p tiny", detLog1p, [](long double x) { return log1pl(x); }, -1e-9, 1e-9, 3},
    };
    for (const UnaryCase& c : cases) {
        double worst = 0.0, worstAt = 0.0;
        // Each case restarts from the same seed, so every run draws the same 200000 arguments and
        // a reported worstAt reproduces.
        uint64_t state = 7;
        for (int i = 0; i < 200000; ++i) {
            // A 64-bit linear congruential step; unsigned arithmetic wraps it modulo 2^64.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // The top 53 bits scaled by 2^-53 give u in [0, 1), every value exactly representable.
            const double u = static_cast<double>(state >> 11) * 0x1.0p-53;
            // Spread log-uniformly over a positive range that spans decades, linearly otherwise.
            const double x = c.from > 0.0 && c.to / c.from > 100.0
                                 ? std::exp(std::log(c.from) + u * (std::log(c.to) - std::log(c.from)))
                                 : c.from + u * (c.to - c.from);
            // The argument widens to long double without loss; the reference result is then
            // rounded to double before the distance is taken.
            const double error = ulps(c.ours(x), static_cast<double>(c.reference(x)));
            if (error > worst) {
                worst = error;
                worstAt = x;
            }
        }
        EXPECT_LE(worst, c.allowedUlps) << c.name << " at " << worstAt;
    }
}

// x is log-uniform over e^-20 to e^20 and y uniform over [-8, 8), so |y log x| reaches 160 and
// pow's allowance reaches 324 units.
TEST(DetMath, PowAndAtan2StayClose) {
    uint64_t state = 11;
    double worstPowExcess = 0.0, worstAtan2 = 0.0;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double u = static_cast<double>(state >> 11) * 0x1.0p-53;
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double v = static_cast<double>(state >> 11) * 0x1.0p-53;
        // With u = 0.5, x = exp(0) = 1, log x = 0 and the allowance is its floor of 4 units.
        const double x = std::exp(-20.0 + 40.0 * u), y = -8.0 + 16.0 * v;
        // exp(y log x) carries the rounding of y log x into its last places: a few units for every
        // unit of |y log x|.
        const double allowed = 4.0 + 2.0 * std::fabs(y * std::log(x));
        const double powError = ulps(detPow(x, y), static_cast<double>(powl(x, y)));
        // Dividing by each sample's allowance lets one bound of 1.0 cover every sample.
        worstPowExcess = std::max(worstPowExcess, powError / allowed);
        // The same u and v are reused, so atan2 covers the square from -100 to 100 in all four
        // quadrants.
        const double a = -100.0 + 200.0 * u, b = -100.0 + 200.0 * v;
        worstAtan2 = std::max(worstAtan2, ulps(detAtan2(a, b), static_cast<double>(atan2l(a, b))));
    }
    EXPECT_LE(worstPowExcess, 1.0);
    EXPECT_LE(worstAtan2, 4);
}

TEST(DetMath, ExactResultsAndSpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double got;
        double want;
    };
    // EXPECT_EQ compares with ==, so each row demands the bit-exact result, except that +0 and -0
    // pass for each other.
    const Case cases[] = {
        {"sin 0", detSin(0.0), 0.0},
        {"cos 0", detCos(0.0), 1.0},
        {"exp 0", detExp(0.0), 1.0},
        {"exp -1000", detExp(-1000.0), 0.0},
        {"exp 1000", detExp(1000.0), inf},
        {"exp2 10", detExp2(10.0), 1024.0},
        {"exp2 -3", detExp2(-3.0), 0.125},
        {"log 1", detLog(1.0), 0.0},
        {"log 0", detLog(0.0), -inf},
        {"log inf", detLog(inf), inf},
        {"log 2^-1074", detLog(0x1p-1074), -744.4400719213812},
        {"pow x^2 is x*x", detPow(1.1, 2.0), 1.1 * 1.1},
        {"pow 2^-2", detPow(2.0, -2.0), 0.25},
        {"pow (-2)^3", detPow(-2.0, 3.0), -8.0},
        {"pow (-2)^-3", detPow(-2.0, -3.0), -0.125},
        {"pow 0^3", detPow(0.0, 3.0), 0.0},
        {"pow 0^-1.5", detPow(0.0, -1.5), inf},
        {"pow x^0", detPow(123.0, 0.0), 1.0},
        {"atan inf", detAtan(inf), M_PI / 2},
        {"atan2 +0,-1", detAtan2(0.0, -1.0), M_PI},
        {"atan2 -0,-1", detAtan2(-0.0, -1.0), -M_PI},
        {"atan2 1,0", detAtan2(1.0, 0.0), M_PI / 2},
        {"atan2 -1,-1", detAtan2(-1.0, -1.0), -3 * M_PI / 4},
        {"hypot 3,4", detHypot(3.0, 4.0), 5.0},
        {"hypot inf", detHypot(-inf, 1.0), inf},
        {"log1p tiny", detLog1p(1e-300), 1e-300},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // NaN compares unequal to everything, so these results are checked with isnan instead.
    for (double v : {detSin(inf), detCos(-inf), detLog(-1.0), detPow(-2.0, 0.5), detExp(NAN),
                     detAtan2(NAN, 1.0)}) {
        EXPECT_TRUE(std::isnan(v));
    }
    // detSin(-0.0) == 0.0 holds for either sign, so the sign bit is checked on its own.
    EXPECT_TRUE(std::signbit(detSin(-0.0)));
    // Whole exponents beyond the multiplied-out ones keep the sign of a negative base.
    EXPECT_LE(ulps(detPow(-2.0, 101.0), -0x1p101), 64);
    // 2^100 and 2^101 are exact doubles; an even exponent gives a positive result, an odd one a
    // negative.
    EXPECT_LE(ulps(detPow(-2.0, 100.0), 0x1p100), 64);
}

}  // namespace
