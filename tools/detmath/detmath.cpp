#include "detmath.h"

#include <array>
#include <cmath>
#include <limits>

// Only exact operations of <cmath> are used below: floor, fmod, frexp, ldexp, fabs, copysign and
// the classification tests, besides the correctly rounded sqrt.

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// pi/2 in three parts for the argument reduction. The first two carry 33 significant bits, so k
// times either is exact for |k| below 2^20.
constexpr double pio2Part1 = 0x1.921fb544p+0;
constexpr double pio2Part2 = 0x1.0b4611a6p-34;
constexpr double pio2Part3 = 0x1.3198a2e037073p-69;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 and pi as a double and the rest.
constexpr double pio2 = 0x1.921fb54442d18p+0;
constexpr double pio2Rest = 0x1.1a62633145c07p-54;
constexpr double pi = 0x1.921fb54442d18p+1;
constexpr double piRest = 0x1.1a62633145c07p-53;
// ln 2 in two parts, the first with 32 significant bits: k times it is exact for |k| below 2^21.
constexpr double ln2Part1 = 0x1.62e42ffp-1;
constexpr double ln2Part2 = -0x1.718432a1b0e26p-35;
constexpr double ln2 = 0x1.62e42fefa39efp-1;
constexpr double invLn2 = 0x1.71547652b82fep+0;
constexpr double invLn10 = 0x1.bcb7b1526e50ep-2;
constexpr double sqrtHalf = 0x1.6a09e667f3bcdp-1;

// n! is exact in a double up to 18!, so 1 / n! is the correctly rounded reciprocal.
constexpr double inverseFactorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return 1.0 / f;
}

// Taylor series on |r| <= pi/4: each stops where the next term lies below a tenth of the last
// place. Coefficients of z = r^2, lowest first.
constexpr std::array<double, 8> sinSeries = {
    -inverseFactorial(3),  inverseFactorial(5),  -inverseFactorial(7),  inverseFactorial(9),
    -inverseFactorial(11), inverseFactorial(13), -inverseFactorial(15), inverseFactorial(17)};
constexpr std::array<double, 8> cosSeries = {
    inverseFactorial(4),  -inverseFactorial(6),  inverseFactorial(8),  -inverseFactorial(10),
    inverseFactorial(12), -inverseFactorial(14), inverseFactorial(16), -inverseFactorial(18)};

template <size_t n>
double horner(const std::array<double, n>& c, double z) {
    double p = c[n - 1];
    for (size_t i = n - 1; i-- > 0;) p = c[i] + z * p;
    return p;
}

double sinKernel(double r) {
    const double z = r * r;
    return r + r * z * horner(sinSeries, z);
}

// 1 - z/2 rounded once, then what that rounding lost, then the small terms.
double cosKernel(double r) {
    const double z = r * r;
    const double half = 0.5 * z;
    const double w = 1.0 - half;
    return w + (((1.0 - w) - half) + z * z * horner(cosSeries, z));
}

// x = k pi/2 + r with |r| a little over pi/4 at most; returns k mod 4 (0..3).
int reduceQuarter(double x, double* r) {
    const double k = std::floor(x * twoOverPi + 0.5);
    *r = ((x - k * pio2Part1) - k * pio2Part2) - k * pio2Part3;
    const int quarter = static_cast<int>(std::fmod(k, 4.0));
    return quarter < 0 ? quarter + 4 : quarter;
}

void sinCos(double x, double* s, double* c) {
    if (!std::isfinite(x)) {
        *s = *c = notANumber;
        return;
    }
    if (x == 0.0) {  // keeps the sign of a zero
        *s = x;
        *c = 1.0;
        return;
    }
    double r = 0.0;
    const int quarter = reduceQuarter(x, &r);
    const double sr = sinKernel(r);
    const double cr = cosKernel(r);
    switch (quarter) {
        case 0: *s = sr; *c = cr; break;
        case 1: *s = cr; *c = -sr; break;
        case 2: *s = -sr; *c = -cr; break;
        default: *s = -cr; *c = sr; break;
    }
}

// e^r for |r| <= ln2 / 2: the Taylor series to r^13, highest power first.
constexpr std::array<double, 14> expSeries = {
    inverseFactorial(13), inverseFactorial(12), inverseFactorial(11), inverseFactorial(10),
    inverseFactorial(9),  inverseFactorial(8),  inverseFactorial(7),  inverseFactorial(6),
    inverseFactorial(5),  inverseFactorial(4),  inverseFactorial(3),  inverseFactorial(2),
    1.0,                  1.0};

double expKernel(double r) {
    double p = 0.0;
    for (double c : expSeries) p = c + r * p;
    return p;
}

// The odd series 1/3, 1/5, ... (with alternating signs for atan) in powers of z, lowest first.
constexpr std::array<double, 12> oddSeries(bool alternating) {
    std::array<double, 12> c{};
    for (int n = 1; n <= 12; ++n) c[n - 1] = (alternating && n % 2 ? -1.0 : 1.0) / (2 * n + 1);
    return c;
}
constexpr std::array<double, 12> atanSeries = oddSeries(true);
// log m = 2 atanh s: the series to s^25 covers |s| <= 3 - 2 sqrt 2 (m in sqrt(1/2)..sqrt 2).
constexpr std::array<double, 12> atanhSeries = oddSeries(false);

// atan u for |u| <= tan(pi/16).
double atanKernel(double u) {
    const double z = u * u;
    return u + u * z * horner(atanSeries, z);
}

}  // namespace

double detSin(double x) {
    double s = 0.0, c = 0.0;
    sinCos(x, &s, &c);
    return s;
}

double detCos(double x) {
    double s = 0.0, c = 0.0;
    sinCos(x, &s, &c);
    return c;
}

double detTan(double x) {
    double s = 0.0, c = 0.0;
    sinCos(x, &s, &c);
    return s / c;
}

double detAtan(double x) {
    if (std::isnan(x)) return x;
    const double a = std::fabs(x);
    const bool inverted = a > 1.0;
    const double t = inverted ? 1.0 / a : a;
    // Two half-angle steps, atan t = 2 atan(t / (1 + sqrt(1 + t^2))), bring t below tan(pi/16).
    double u = t / (1.0 + std::sqrt(1.0 + t * t));
    u = u / (1.0 + std::sqrt(1.0 + u * u));
    double angle = 4.0 * atanKernel(u);
    if (inverted) angle = (pio2 - angle) + pio2Rest;
    return std::copysign(angle, x);
}

double detAtan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return notANumber;
    const bool left = std::signbit(x);
    if (y == 0.0) return std::copysign(left ? pi : 0.0, y);
    if (x == 0.0) return std::copysign(pio2, y);
    double angle = 0.0;
    if (std::isinf(x) && std::isinf(y)) {
        angle = left ? 3.0 * pio2 / 2.0 : pio2 / 2.0;
    } else if (std::isinf(x)) {
        angle = left ? pi : 0.0;
    } else if (std::isinf(y)) {
        angle = pio2;
    } else {
        const double ax = std::fabs(x), ay = std::fabs(y);
        angle = ay <= ax ? detAtan(ay / ax) : (pio2 - detAtan(ax / ay)) + pio2Rest;
        if (left) angle = (pi - angle) + piRest;
    }
    return std::copysign(angle, y);
}

double detExp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.8) return inf;
    if (x < -745.2) return 0.0;
    const double k = std::floor(x * invLn2 + 0.5);
    const double r = (x - k * ln2Part1) - k * ln2Part2;
    return std::ldexp(expKernel(r), static_cast<int>(k));
}

double detExp2(double x) {
    if (std::isnan(x)) return x;
    if (x >= 1024.0) return inf;
    if (x < -1075.0) return 0.0;
    const double k = std::floor(x + 0.5);
    return std::ldexp(expKernel((x - k) * ln2), static_cast<int>(k));
}

double detLog(double x) {
    if (std::isnan(x) || x < 0.0) return notANumber;
    if (x == 0.0) return -inf;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < sqrtHalf) {
        m *= 2.0;
        e -= 1;
    }
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double logM = 2.0 * s + 2.0 * s * z * horner(atanhSeries, z);
    return e * ln2Part1 + (logM + e * ln2Part2);
}

double detLog10(double x) {
    return detLog(x) * invLn10;
}

// log(1 + x) from the rounded u = 1 + x: log u scaled by x / (u - 1) puts back what the rounding
// of u lost.
double detLog1p(double x) {
    const double u = 1.0 + x;
    if (u == 1.0) return x;
    if (std::isinf(u) || u <= 0.0) return detLog(u);
    return detLog(u) * (x / (u - 1.0));
}

double detPow(double x, double y) {
    if (y == 0.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return notANumber;
    const bool whole = std::isfinite(y) && std::floor(y) == y;
    if (whole && std::fabs(y) <= 64.0) {
        int n = static_cast<int>(std::fabs(y));
        double result = 1.0, power = x;
        for (; n > 0; n >>= 1) {
            if (n & 1) result *= power;
            power *= power;
        }
        return y < 0.0 ? 1.0 / result : result;
    }
    if (x < 0.0) {
        if (!whole) return notANumber;
        const double magnitude = detPow(-x, y);
        return std::fmod(y, 2.0) != 0.0 ? -magnitude : magnitude;
    }
    if (x == 0.0) return y > 0.0 ? 0.0 : inf;
    if (x == 1.0) return 1.0;
    if (std::isinf(x)) return y > 0.0 ? inf : 0.0;
    return detExp(y * detLog(x));
}

double detHypot(double x, double y) {
    if (std::isinf(x) || std::isinf(y)) return inf;
    return std::sqrt(x * x + y * y);
}
