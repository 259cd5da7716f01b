/*
 * Gives the line-object designs their shared geometry: vector helpers, path lengths and splitting,
 * curve builders, a seeded random source, and the step that fits every stroke to an exact point
 * count. A design builds strokes with circle, the splines and Rng; fitStrokes then settles one
 * count per stroke by bisecting a common density and handing out leftovers by largest remainder,
 * and refits each stroke through fitStroke, which resamples smooth strokes and subdivides or
 * simplifies cornered ones. normaliseDrawing then scales the result, and writeI2a turns it into
 * bytes. interleaveStrokes orders records so that the drawn ones land on the indices the scenes
 * step through.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "detmath.h"

double length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Rotates counter-clockwise by angle radians, through detCos and detSin rather than the std
// functions.
Vec2 rotated(Vec2 v, double angle) {
    const double c = detCos(angle);
    const double s = detSin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 polar(double radius, double angle) {
    return {radius * detCos(angle), radius * detSin(angle)};
}

// Sums the segment lengths, so a path of zero or one point has length 0.
double strokeLength(const std::vector<Vec2>& points) {
    double sum = 0;
    for (size_t i = 1; i < points.size(); ++i) sum += length(points[i] - points[i - 1]);
    return sum;
}

// Walks the segments while keeping in `at` the length covered so far. Whenever the next boundary
// total*(piece+1)/pieces falls inside the current segment, the cut point is interpolated there; it
// ends one piece and starts the next, so neighbouring pieces share an endpoint. Example: the
// straight path (0,0)-(3,0) with pieces 3 has boundaries at 1 and 2, giving (0..1), (1..2) and
// (2..3). Needs a non-empty path and pieces of at least 1.
std::vector<std::vector<Vec2>> splitStroke(const std::vector<Vec2>& p, int pieces) {
    const double total = strokeLength(p);
    std::vector<std::vector<Vec2>> out(pieces);
    double at = 0;
    int piece = 0;
    out[0].push_back(p[0]);
    for (size_t i = 1; i < p.size(); ++i) {
        const double seg = length(p[i] - p[i - 1]);
        // The while loop lets one long segment hold several cuts. The `piece + 1 < pieces` test
        // stops rounding at the very end from opening a piece past the last.
        while (piece + 1 < pieces && at + seg >= total * (piece + 1) / pieces) {
            // A zero-length segment cuts at its start rather than dividing by zero.
            const double t = seg > 0 ? (total * (piece + 1) / pieces - at) / seg : 0.0;
            const Vec2 cut = p[i - 1] + (p[i] - p[i - 1]) * t;
            out[piece].push_back(cut);
            out[++piece].push_back(cut);
        }
        out[piece].push_back(p[i]);
        at += seg;
    }
    return out;
}

// Closed means the ends are exactly equal and there are at least three points.
static bool isClosed(const std::vector<Vec2>& p) {
    return p.size() > 2 && p.front().x == p.back().x && p.front().y == p.back().y;
}

// Builds the cumulative length of every point in `at`. Output point i then lies at distance
// total*i/(n-1) along the path, so the points sit evenly spaced and may cut corners. Example: a
// straight path of length 4 with n 3 samples at 0 and 2, and then the end.
static std::vector<Vec2> resampleEvenly(const std::vector<Vec2>& p, int n) {
    std::vector<double> at(p.size(), 0.0);
    for (size_t i = 1; i < p.size(); ++i) at[i] = at[i - 1] + length(p[i] - p[i - 1]);
    const double total = at.back();
    std::vector<Vec2> out;
    out.reserve(n);
    size_t seg = 1;
    for (int i = 0; i < n; ++i) {
        // The last sample copies the end point, so rounding in `want` cannot move it and a closed
        // stroke stays exactly closed.
        if (i == n - 1) {
            out.push_back(p.back());
            break;
        }
        const double want = total * i / (n - 1);
        while (seg + 1 < p.size() && at[seg] < want) ++seg;
        const double span = at[seg] - at[seg - 1];
        const double t = span > 0 ? (want - at[seg - 1]) / span : 0.0;
        out.push_back(p[seg - 1] + (p[seg] - p[seg - 1]) * t);
    }
    return out;
}

// Extra points go on the segments in proportion to their length, so every corner stays.
static std::vector<Vec2> subdivide(const std::vector<Vec2>& p, int n) {
    // Adds n minus the current size points. Each segment gets the floor of its length share, and
    // the points still missing go to the largest fractional parts; stable_sort keeps earlier
    // segments first on ties. Example: lengths 3 and 1 with extra 3 give shares 2.25 and 0.75,
    // floors 2 and 0, and the remainder point goes to the second segment, for 2 and 1.
    const int segments = static_cast<int>(p.size()) - 1;
    const int extra = n - static_cast<int>(p.size());
    const double total = strokeLength(p);
    std::vector<int> pieces(segments, 0);
    std::vector<std::pair<double, int>> remainders;
    int given = 0;
    for (int s = 0; s < segments; ++s) {
        const double share = total > 0 ? extra * length(p[s + 1] - p[s]) / total
                                       : static_cast<double>(extra) / segments;
        pieces[s] = static_cast<int>(std::floor(share));
        given += pieces[s];
        remainders.push_back({share - pieces[s], s});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int i = 0; given < extra; ++i, ++given) ++pieces[remainders[i % segments].second];
    std::vector<Vec2> out;
    out.reserve(n);
    for (int s = 0; s < segments; ++s) {
        out.push_back(p[s]);
        for (int j = 1; j <= pieces[s]; ++j) {
            // The new points split the segment into pieces+1 equal parts and leave out both of its
            // ends, so the original corners stay exactly as they were.
            out.push_back(p[s] + (p[s + 1] - p[s]) * (static_cast<double>(j) / (pieces[s] + 1)));
        }
    }
    out.push_back(p.back());
    return out;
}

// Drops the corner that spans the smallest triangle with its neighbours until n points are left;
// the ends stay.
static std::vector<Vec2> simplify(std::vector<Vec2> p, int n) {
    // The cross product is twice the triangle's area. Only interior points are candidates, so both
    // ends, including the closing copy of a closed stroke, survive; on ties the earliest point
    // goes first.
    while (static_cast<int>(p.size()) > n) {
        size_t best = 1;
        double bestArea = INFINITY;
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            const Vec2 a = p[i] - p[i - 1];
            const Vec2 b = p[i + 1] - p[i - 1];
            const double area = std::fabs(a.x * b.y - a.y * b.x);
            if (area < bestArea) {
                bestArea = area;
                best = i;
            }
        }
        p.erase(p.begin() + static_cast<long>(best));
    }
    return p;
}

std::vector<Vec2> fitStroke(const Stroke& stroke, int n) {
    const auto& p = stroke.points;
    // Throws std::logic_error for n below 2 or a stroke of fewer than two points. A cornered
    // stroke with n equal to its size goes to subdivide with nothing to add, so it comes back
    // unchanged.
    if (n < 2 || p.size() < 2) throw std::logic_error("a stroke needs two points");
    if (stroke.kind == StrokeKind::smooth) return resampleEvenly(p, n);
    if (n >= static_cast<int>(p.size())) return subdivide(p, n);
    return simplify(p, n);
}

// Each stroke gets bounds [lo, hi] and a weight. The search then looks for a density multiplier at
// which the clamped shares weight*density add up to `total`, takes the floors, and hands out what
// is missing to the largest fractional parts.
void fitStrokes(std::vector<Stroke>* strokes, int total, int most, int least) {
    auto& all = *strokes;
    const size_t count = all.size();
    std::vector<int> lo(count), hi(count);
    std::vector<double> weight(count);
    int remaining = total;
    for (size_t i = 0; i < count; ++i) {
        if (all[i].fixedPoints > 0) {
            lo[i] = hi[i] = all[i].fixedPoints;
            weight[i] = 0;
        } else {
            // A closed free stroke needs at least four points: three corners plus the repeated
            // first point.
            lo[i] = std::max(least, isClosed(all[i].points) ? 4 : 2);
            hi[i] = most;
            weight[i] = strokeLength(all[i].points) * all[i].density;
        }
    }
    auto shareAt = [&](double density, size_t i) {
        return std::clamp(weight[i] * density, static_cast<double>(lo[i]),
                          static_cast<double>(hi[i]));
    };
    double low = 0, high = 1;
    auto sumAt = [&](double density) {
        double s = 0;
        for (size_t i = 0; i < count; ++i) s += shareAt(density, i);
        return s;
    };
    while (sumAt(high) < remaining && high < 1e12) high *= 2;
    // After 200 halvings `low` is as close to the target as doubles allow while its sum stays
    // below it, so the floors never exceed `remaining`.
    for (int step = 0; step < 200; ++step) {
        const double mid = (low + high) / 2;
        (sumAt(mid) < remaining ? low : high) = mid;
    }
    std::vector<int> share(count);
    std::vector<std::pair<double, size_t>> remainders;
    int given = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s = shareAt(low, i);
        share[i] = static_cast<int>(std::floor(s));
        given += share[i];
        remainders.push_back({s - share[i], i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // One pass over the remainders, largest first, skipping strokes already at hi, so each stroke
    // gains at most one point here.
    for (size_t r = 0; given < remaining && r < remainders.size(); ++r) {
        const size_t i = remainders[r].second;
        if (share[i] < hi[i]) {
            ++share[i];
            ++given;
        }
    }
    // Reached when the target lies outside the sum of the lo bounds or of the hi bounds.
    if (given != remaining) throw std::logic_error("the points do not fit the strokes");
    for (size_t i = 0; i < count; ++i) {
        all[i].points = fitStroke(all[i], share[i]);
        // Storing the count in fixedPoints pins every stroke, so a second call gives each one back
        // the same count.
        all[i].fixedPoints = share[i];
    }
}

// Returns n points spaced evenly from angle start on an ellipse with radii rx and ry, then repeats
// the first one, for n+1 points in all.
std::vector<Vec2> circle(Vec2 centre, double rx, double ry, int n, double start) {
    std::vector<Vec2> out;
    for (int i = 0; i < n; ++i) {
        const double a = start + 2 * M_PI * i / n;
        out.push_back({centre.x + rx * detCos(a), centre.y + ry * detSin(a)});
    }
    out.push_back(out.front());
    return out;
}

// A uniform Catmull-Rom segment: it gives p1 at t=0 and p2 at t=1, with the tangents taken from p0
// and p3.
static Vec2 catmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    auto axis = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                      (-a + 3 * b - 3 * c + d) * t3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

// The controls are listed once; wrapping the indices closes the curve. The result has n*perSpan
// points plus a repeated first point and passes through every control.
std::vector<Vec2> closedSpline(const std::vector<Vec2>& c, int perSpan) {
    const size_t n = c.size();
    std::vector<Vec2> out;
    for (size_t i = 0; i < n; ++i) {
        for (int j = 0; j < perSpan; ++j) {
            out.push_back(catmullRom(c[(i + n - 1) % n], c[i], c[(i + 1) % n], c[(i + 2) % n],
                                     static_cast<double>(j) / perSpan));
        }
    }
    out.push_back(out.front());
    return out;
}

// At the ends, a control reflected through the first or last point stands in for the missing
// neighbour. The result has (n-1)*perSpan+1 points, and the last control is appended exactly.
std::vector<Vec2> openSpline(const std::vector<Vec2>& c, int perSpan) {
    const size_t n = c.size();
    std::vector<Vec2> out;
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec2 before = i == 0 ? c[0] * 2 - c[1] : c[i - 1];
        const Vec2 after = i + 2 >= n ? c[n - 1] * 2 - c[n - 2] : c[i + 2];
        for (int j = 0; j < perSpan; ++j) {
            out.push_back(
                catmullRom(before, c[i], c[i + 1], after, static_cast<double>(j) / perSpan));
        }
    }
    out.push_back(c.back());
    return out;
}

// Each call advances state by a fixed odd step and mixes it, so a given seed always yields the
// same sequence.
uint64_t Rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    // Keeps the top 53 bits and scales them by 2^-53, giving a double in [0, 1) that never reaches
    // 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Rng::range(double lo, double hi) {
    return lo + (hi - lo) * uniform();
}

// Takes the bounding box over every point of every stroke. Example: x in 0..4 with xExtent 1 gives
// cx 2 and sx 0.5, so x 4 maps to 1 and x 0 to -1.
void normaliseDrawing(std::vector<Stroke>* strokes, double xExtent, double yExtent) {
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const auto& s : *strokes) {
        for (const auto& p : s.points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const double sx = xExtent / ((maxX - minX) / 2), sy = yExtent / ((maxY - minY) / 2);
    for (auto& s : *strokes) {
        for (auto& p : s.points) p = {(p.x - cx) * sx, -(p.y - cy) * sy};
    }
}

// Writes the low byte first, so the stream is little-endian whatever the host order.
static void putU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// memcpy copies the float's bit pattern into the integer without breaking aliasing rules.
static void putFloat(std::vector<uint8_t>* out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putU32(out, bits);
}

// Each stroke writes a u32 point count followed by x, y and z as floats per point, which is
// 4+12*points bytes. The stream has no header and no stroke count.
std::vector<uint8_t> writeI2a(const std::vector<Stroke>& strokes, float z) {
    std::vector<uint8_t> out;
    for (const auto& s : strokes) {
        putU32(&out, static_cast<uint32_t>(s.points.size()));
        for (const auto& p : s.points) {
            putFloat(&out, static_cast<float>(p.x));
            putFloat(&out, static_cast<float>(p.y));
            putFloat(&out, z);
        }
    }
    return out;
}

// Index i is a drawn place when i is a multiple of stride below drawnLimit. Both lists must fill
// their places exactly; either one running short throws. Example: stride 4, drawnLimit 10 and 12
// records put drawn strokes at 0, 4 and 8, so 3 drawn and 9 rest.
std::vector<Stroke> interleaveStrokes(std::vector<Stroke> drawn, std::vector<Stroke> rest,
                                      int stride, int drawnLimit) {
    const size_t total = drawn.size() + rest.size();
    std::vector<Stroke> out;
    size_t d = 0, r = 0;
    for (size_t i = 0; i < total; ++i) {
        const bool drawnPlace =
            static_cast<int>(i) % stride == 0 && static_cast<int>(i) < drawnLimit;
        if (drawnPlace) {
            if (d >= drawn.size()) throw std::logic_error("fewer drawn strokes than drawn places");
            out.push_back(std::move(drawn[d++]));
        } else {
            if (r >= rest.size()) throw std::logic_error("more drawn strokes than drawn places");
            out.push_back(std::move(rest[r++]));
        }
    }
    return out;
}
