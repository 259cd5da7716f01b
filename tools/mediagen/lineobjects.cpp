// The fourteen line drawings. Each is made with y pointing up, in whatever units suit it; the
// records the scenes draw come first in each design, and the common tail fits the points, places
// the drawn records where the scenes' stride finds them, and scales the drawing to its extents.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "detmath.h"
#include "geometry.h"
#include "mediagen.h"

namespace {

// A free stroke unless fixed is above 0; density stays at its default of 1.
Stroke smooth(std::vector<Vec2> points, int fixed = 0) {
    return {std::move(points), StrokeKind::smooth, fixed};
}

Stroke cornered(std::vector<Vec2> points, int fixed = 0) {
    return {std::move(points), StrokeKind::cornered, fixed};
}

// Scales each point about the origin first, then shifts it by `by`.
std::vector<Vec2> moved(std::vector<Vec2> points, Vec2 by, double scaleX = 1, double scaleY = 1) {
    for (auto& p : points) p = {p.x * scaleX + by.x, p.y * scaleY + by.y};
    return points;
}

// Mirrors across the y axis, which also reverses the winding of a closed outline.
std::vector<Vec2> mirroredX(std::vector<Vec2> points) {
    for (auto& p : points) p.x = -p.x;
    return points;
}

// A curve r(angle) around the origin, sampled densely and closed.
template <typename Radius>
std::vector<Vec2> polarCurve(Radius radius, int samples, double turn = 0) {
    // The angle for i = samples would repeat angle 0, so it is left out and the first point is
    // appended instead. `turn` rotates the points while the radius is still read at the unturned
    // angle.
    std::vector<Vec2> out;
    for (int i = 0; i < samples; ++i) {
        const double a = 2 * M_PI * i / samples;
        out.push_back(polar(radius(a), a + turn));
    }
    out.push_back(out.front());
    return out;
}

// A leaf or petal along the x axis from 0 to len, widest at `widest` (0..1) of its length.
std::vector<Vec2> leafOutline(double len, double width, double widest, double bend) {
    // Eight controls, symmetric about the x axis, run round the outline from base to tip and back.
    // closedSpline with 16 per span gives 129 points.
    std::vector<Vec2> c = {{0, 0},
                           {len * widest * 0.5, width * 0.75},
                           {len * widest, width},
                           {len * (widest + 1) * 0.5, width * 0.7},
                           {len, 0},
                           {len * (widest + 1) * 0.5, -width * 0.7},
                           {len * widest, -width},
                           {len * widest * 0.5, -width * 0.75}};
    // Lifts each control by bend*len*(x/len)^2, so the base stays put and the tip moves by
    // bend*len.
    for (auto& p : c) p.y += bend * (p.x / len) * (p.x / len) * len;
    return closedSpline(c, 16);
}

// Rotates the local shape about its origin, then moves that origin to `at`.
std::vector<Vec2> placed(const std::vector<Vec2>& local, Vec2 at, double angle) {
    std::vector<Vec2> out;
    for (const auto& p : local) out.push_back(at + rotated(p, angle));
    return out;
}

// A path from a to b through n points that wanders sideways like a lightning channel: a Brownian
// bridge across the chord, scaled by `rough`.
std::vector<Vec2> jaggedPath(Vec2 a, Vec2 b, int n, double rough, Rng* rng) {
    // The offsets are a random walk with steps in [-1, 1), tripled on about 15% of the steps to
    // make sharper kinks. Needs n of at least 2 and a different from b.
    std::vector<double> offset(n, 0.0);
    for (int i = 1; i < n; ++i) {
        const double kick = rng->uniform() < 0.15 ? 3.0 : 1.0;
        offset[i] = offset[i - 1] + rng->range(-1, 1) * kick;
    }
    const Vec2 along = b - a;
    const double len = length(along);
    const Vec2 side = {-along.y / len, along.x / len};
    std::vector<Vec2> out;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        // Subtracting t*offset[n-1] brings the offset back to zero at both ends, so the path runs
        // exactly from a to b. Dividing by sqrt(n) keeps the wander near rough*len whatever the
        // point count.
        const double o = (offset[i] - t * offset[n - 1]) * rough * len / std::sqrt(n);
        out.push_back(a + along * t + side * o);
    }
    return out;
}

// Object 0: one closed lozenge of seven points; the scenes never draw it.
std::vector<Stroke> lozenge() {
    // The closed lozenge has six corners plus its repeat, and the fixed count 7 equals its size.
    return {cornered({{-1, 0}, {-0.8, 0.2}, {0.8, 0.2}, {1, 0}, {0.8, -0.2}, {-0.8, -0.2}, {-1, 0}},
                     7)};
}

// Object 1: the word "ombix" as a low-poly neon sign, one tube per letter; the underline is never
// drawn.
std::vector<Stroke> neonWord() {
    std::vector<Vec2> o;
    for (int i = 0; i <= 10; ++i) {
        const double a = M_PI / 2 + 2 * M_PI * i / 10;
        o.push_back({0.55 + 0.55 * detCos(a), 0.5 + 0.5 * detSin(a)});
    }
    // The eleventh sample lies a full turn on, so it is overwritten with the first point; the ends
    // then match exactly and isClosed sees the ring as closed.
    o.back() = o.front();
    const std::vector<Vec2> m = {{0, 0},      {0, 0.7}, {0.1, 0.93}, {0.25, 1},   {0.4, 0.93},
                                 {0.5, 0.7},  {0.5, 0}, {0.5, 0.7},  {0.6, 0.93}, {0.75, 1},
                                 {0.9, 0.93}, {1, 0.7}, {1, 0}};
    const std::vector<Vec2> b = {{0, 1.5},   {0, 0},       {0.5, 0}, {0.93, 0.15},
                                 {1.1, 0.5}, {0.93, 0.85}, {0.5, 1}, {0, 1}};
    const std::vector<Vec2> i = {{0, 0},    {0, 1.22},     {0.12, 1.35},
                                 {0, 1.48}, {-0.12, 1.35}, {0, 1.22}};
    const std::vector<Vec2> x = {{0, 0}, {0.5, 0.5}, {1, 1}, {0.5, 0.5},
                                 {1, 0}, {0.5, 0.5}, {0, 1}};
    // Every fixed count equals the size of its point list, so the letter shapes pass through
    // unchanged. Each underline half keeps its two ends.
    return {cornered(o, 11),
            cornered(moved(m, {1.4, 0}, 1.3), 13),
            cornered(moved(b, {3.0, 0}), 8),
            cornered(moved(i, {4.45, 0}), 6),
            cornered(moved(x, {4.85, 0}), 7),
            cornered({{0, -0.08}, {2.8, -0.08}}, 2),
            cornered({{3.05, -0.08}, {5.85, -0.08}}, 2)};
}

// Object 2: a daisy seen slightly from below: the disc, twenty petals, the seeds in a sunflower
// spiral.
std::vector<Stroke> daisy() {
    Rng rng{2};
    std::vector<Stroke> s;
    // A 96-sided circle for the disc, refitted to 43 points.
    s.push_back(smooth(circle({0, 0}, 0.3, 0.3, 96), 43));
    for (int k = 0; k < 20; ++k) {
        const double a = 2 * M_PI * k / 20 + rng.range(-0.05, 0.05);
        // The distance to an ellipse with semi-axes 1 and 0.9 at angle a; at a = pi/2 it gives
        // 0.9. The petal runs from the disc edge at 0.33 to just inside that tip.
        const double tip = 1 / std::sqrt(detPow(detCos(a), 2) + detPow(detSin(a) / 0.9, 2));
        const double len = tip * rng.range(0.93, 1.0) - 0.33;
        s.push_back(smooth(
            placed(leafOutline(len, 0.075, 0.55, rng.range(-0.04, 0.04)), polar(0.33, a), a)));
    }
    for (int j = 1; j <= 33; ++j) {
        // Seed j turns by about the golden angle and sits at radius proportional to sqrt(j), which
        // spreads the 33 seeds evenly over the disc.
        const Vec2 c = polar(0.255 * std::sqrt(j / 33.0), j * 2.399963);
        // Each seed is a small hexagon: six corners plus the repeat make 7.
        s.push_back(cornered(circle(c, 0.026, 0.026, 6, j * 0.7), 7));
    }
    return s;
}

// Object 3: a butterfly: wings, body, head, antennae, veins and spots; an inner margin line on each
// forewing is never drawn.
std::vector<Stroke> butterfly() {
    const std::vector<Vec2> fore = closedSpline({{0.05, 0.1},
                                                 {0.3, 0.55},
                                                 {0.7, 0.8},
                                                 {0.98, 0.78},
                                                 {0.93, 0.45},
                                                 {0.7, 0.22},
                                                 {0.35, 0.06},
                                                 {0.08, 0.0}},
                                                24);
    const std::vector<Vec2> hind = closedSpline({{0.06, -0.02},
                                                 {0.4, -0.02},
                                                 {0.72, -0.2},
                                                 {0.76, -0.5},
                                                 {0.55, -0.76},
                                                 {0.3, -0.8},
                                                 {0.12, -0.55},
                                                 {0.05, -0.2}},
                                                24);
    // The middle control moves off the chord by bow times the chord length along its left normal,
    // so the sign of bow picks the side the vein curves to.
    auto vein = [](Vec2 from, Vec2 to, double bow) {
        const Vec2 mid = (from + to) * 0.5;
        const Vec2 d = to - from;
        return smooth(openSpline({from, mid + Vec2{-d.y, d.x} * bow, to}, 12));
    };
    std::vector<Stroke> s;
    std::vector<Stroke> rest;
    for (int side = 0; side < 2; ++side) {
        auto m = [side](std::vector<Vec2> p) { return side ? mirroredX(std::move(p)) : p; };
        s.push_back(smooth(m(fore), 32));
        s.push_back(smooth(m(hind), 32));
        // The margin lines wait in `rest` and are appended after every drawn record.
        rest.push_back(smooth(m(openSpline({{0.2, 0.3}, {0.55, 0.62}, {0.88, 0.7}}, 12))));
    }
    // The body is a tall ellipse whose outline starts at its top.
    s.push_back(smooth(circle({0, -0.1}, 0.045, 0.46, 48, M_PI / 2)));
    s.push_back(smooth(circle({0, 0.42}, 0.065, 0.065, 24)));
    for (int side = 0; side < 2; ++side) {
        auto m = [side](std::vector<Vec2> p) { return side ? mirroredX(std::move(p)) : p; };
        s.push_back(smooth(m(
            openSpline({{0.02, 0.47}, {0.1, 0.65}, {0.22, 0.78}, {0.3, 0.8}, {0.31, 0.75}}, 10))));
    }
    for (int side = 0; side < 2; ++side) {
        const double f = side ? -1 : 1;
        auto at = [f](double x, double y) { return Vec2{x * f, y}; };
        for (Vec2 end : {Vec2{0.82, 0.74}, Vec2{0.9, 0.55}, Vec2{0.76, 0.3}, Vec2{0.5, 0.15}}) {
            // The bow flips sign with the side, so the mirrored veins curve as a mirror image.
            s.push_back(vein(at(0.1, 0.08), at(end.x, end.y), 0.06 * f));
        }
        for (Vec2 end : {Vec2{0.66, -0.3}, Vec2{0.55, -0.62}, Vec2{0.3, -0.7}}) {
            s.push_back(vein(at(0.1, -0.04), at(end.x, end.y), -0.06 * f));
        }
    }
    for (int side = 0; side < 2; ++side) {
        const double f = side ? -1 : 1;
        s.push_back(smooth(circle({0.62 * f, 0.6}, 0.08, 0.07, 32), 15));
        s.push_back(smooth(circle({0.42 * f, 0.42}, 0.05, 0.045, 32), 11));
        s.push_back(smooth(circle({0.46 * f, -0.45}, 0.1, 0.09, 32), 17));
        s.push_back(smooth(circle({0.46 * f, -0.45}, 0.045, 0.04, 32), 11));
        s.push_back(smooth(circle({0.25 * f, -0.58}, 0.035, 0.035, 32), 9));
    }
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

// A value-noise field over the plane: smooth, seeded, the same everywhere.
struct ValueNoise {
    uint64_t seed;
    // Seeds an Rng from the seed and both lattice coordinates, throws one output away, and returns
    // a value in [-1, 1); the same corner always gives the same value.
    double lattice(int64_t x, int64_t y) const {
        Rng r{seed ^ (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^
              (static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full)};
        r.next();
        return r.uniform() * 2 - 1;
    }
    // Interpolates the four surrounding lattice values bilinearly, with the smoothstep weight
    // t*t*(3-2t) so the field has no creases along the cell edges.
    double at(double x, double y) const {
        const double fx = std::floor(x), fy = std::floor(y);
        const auto ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
        auto fade = [](double t) { return t * t * (3 - 2 * t); };
        const double tx = fade(x - fx), ty = fade(y - fy);
        const double a = lattice(ix, iy), b = lattice(ix + 1, iy);
        const double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }
    // Each octave halves the amplitude and doubles the frequency, and is shifted by its own offset
    // so the octaves do not line up.
    double fractal(double x, double y, int octaves) const {
        double sum = 0, amp = 0.5, freq = 1;
        for (int o = 0; o < octaves; ++o) {
            sum += amp * at(x * freq + o * 17.3, y * freq - o * 9.1);
            amp *= 0.5;
            freq *= 2;
        }
        return sum;
    }
};

struct Contour {
    std::vector<Vec2> points;
    double level;
    double length = 0;
};

// The closed contour lines of a height grid at one level (the grid's border lies below every
// level asked for). Saddles are resolved by the cell's mean.
std::vector<Contour> contoursAt(const std::vector<double>& h, int nx, int ny, double level,
                                Vec2 origin, double step) {
    // Marching squares. A grid vertex owns two edges: edge 0 runs right from it and edge 1 runs
    // up, and edgeId packs them as vertex*2+direction.
    auto value = [&](int i, int j) { return h[static_cast<size_t>(j) * nx + i]; };
    auto edgeId = [&](int i, int j, int vertical) {
        return (static_cast<size_t>(j) * nx + i) * 2 + vertical;
    };
    auto crossing = [&](int i, int j, int vertical) {
        const double a = value(i, j);
        const double b = vertical ? value(i, j + 1) : value(i + 1, j);
        // Interpolates linearly to where the height crosses the level along that edge.
        const double t = (level - a) / (b - a);
        return Vec2{origin.x + (i + (vertical ? 0 : t)) * step,
                    origin.y + (j + (vertical ? t : 0)) * step};
    };
    std::vector<std::pair<size_t, size_t>> segments;
    for (int j = 0; j + 1 < ny; ++j) {
        for (int i = 0; i + 1 < nx; ++i) {
            const bool a = value(i, j) > level, b = value(i + 1, j) > level;
            const bool c = value(i + 1, j + 1) > level, d = value(i, j + 1) > level;
            const size_t bottom = edgeId(i, j, 0), top = edgeId(i, j + 1, 0);
            const size_t left = edgeId(i, j, 1), right = edgeId(i + 1, j, 1);
            // Bit 0 is the bottom-left corner, bit 1 bottom-right, bit 2 top-right and bit 3
            // top-left. Complementary codes such as 1 and 14 split the cell the same way and share
            // a case.
            const int code = a | (b << 1) | (c << 2) | (d << 3);
            const double mean =
                (value(i, j) + value(i + 1, j) + value(i + 1, j + 1) + value(i, j + 1)) / 4;
            switch (code) {
                case 1:
                case 14:
                    segments.push_back({left, bottom});
                    break;
                case 2:
                case 13:
                    segments.push_back({bottom, right});
                    break;
                case 3:
                case 12:
                    segments.push_back({left, right});
                    break;
                case 4:
                case 11:
                    segments.push_back({right, top});
                    break;
                case 6:
                case 9:
                    segments.push_back({bottom, top});
                    break;
                case 7:
                case 8:
                    segments.push_back({left, top});
                    break;
                case 5:
                    // In a saddle cell the mean decides whether the two high corners join across
                    // the middle or stay apart.
                    if (mean > level) {
                        segments.push_back({left, top});
                        segments.push_back({bottom, right});
                    } else {
                        segments.push_back({left, bottom});
                        segments.push_back({right, top});
                    }
                    break;
                case 10:
                    if (mean > level) {
                        segments.push_back({left, bottom});
                        segments.push_back({right, top});
                    } else {
                        segments.push_back({left, top});
                        segments.push_back({bottom, right});
                    }
                    break;
                default:
                    break;
            }
        }
    }
    // Records for each edge the segments that touch it. Inside the grid each crossed edge borders
    // two cells, so at most two entries are set.
    std::vector<std::array<int, 2>> users(static_cast<size_t>(nx) * ny * 2, {-1, -1});
    for (size_t s = 0; s < segments.size(); ++s) {
        for (size_t e : {segments[s].first, segments[s].second}) {
            (users[e][0] < 0 ? users[e][0] : users[e][1]) = static_cast<int>(s);
        }
    }
    auto pointOf = [&](size_t e) {
        const size_t cell = e / 2;
        return crossing(static_cast<int>(cell % nx), static_cast<int>(cell / nx),
                        static_cast<int>(e % 2));
    };
    std::vector<bool> used(segments.size(), false);
    std::vector<Contour> out;
    // Starting from an unused segment, the chain steps to the other end of the segment and then on
    // to the other segment sharing that edge, until it comes back to a used segment or reaches an
    // edge with no second user.
    for (size_t s0 = 0; s0 < segments.size(); ++s0) {
        if (used[s0]) continue;
        Contour c{{}, level, 0};
        size_t s = s0;
        size_t e = segments[s0].first;
        c.points.push_back(pointOf(e));
        while (!used[s]) {
            used[s] = true;
            e = segments[s].first == e ? segments[s].second : segments[s].first;
            c.points.push_back(pointOf(e));
            const int next = users[e][0] == static_cast<int>(s) ? users[e][1] : users[e][0];
            if (next < 0) break;
            s = static_cast<size_t>(next);
        }
        // Setting the last point equal to the first makes the ring exactly closed for isClosed and
        // splitStroke.
        c.points.back() = c.points.front();
        c.length = strokeLength(c.points);
        // Rings of fewer than four points are dropped.
        if (c.points.size() >= 4) out.push_back(std::move(c));
    }
    return out;
}

// Object 4: the contour map of a mountain island. The scenes draw one line of every 50: those are
// the index contours, the longest line at each of 34 heights chosen so that the rings lie evenly
// from the coast to the summit. The places between hold the intermediate contours, cut into arcs.
std::vector<Stroke> contourMap() {
    // The drawn and rest counts come from the catalogue entry, so a design change must keep its
    // totals.
    const auto& entry = lineObjectCatalogue[4];
    const int drawnCount = entry.drawn, restCount = entry.records - entry.drawn;
    const int nx = 213, ny = 240;
    // Rows span y from -1 to 1, and the columns are centred on x = 0 with the same step.
    const double step = 2.0 / (ny - 1);
    const Vec2 origin = {-(nx - 1) * step / 2, -1};
    const ValueNoise noise{4};
    std::vector<double> h(static_cast<size_t>(nx) * ny);
    std::vector<double> land;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const double x = origin.x + i * step, y = origin.y + j * step;
            const double r2 = detPow(x / 0.86, 2) + detPow(y / 0.97, 2);
            const double peak = detExp(-(detPow(x - 0.12, 2) + detPow(y - 0.18, 2)) * 3.2);
            const double shoulder =
                0.55 * detExp(-(detPow(x + 0.35, 2) + detPow(y + 0.4, 2)) * 6);
            const double rough = noise.fractal(x * 1.8 + 5, y * 1.8 + 5, 4);
            const bool edge = i == 0 || j == 0 || i == nx - 1 || j == ny - 1;
            // Border samples are -1, below every level, so each contour closes inside the grid.
            // The factor 1-r2 takes the height below zero toward the elliptical rim.
            const double v =
                edge ? -1 : (0.8 * peak + shoulder + 0.4 * rough + 0.35) * (1 - r2) - 0.02;
            h[static_cast<size_t>(j) * nx + i] = v;
            if (v > 0) land.push_back(v);
        }
    }
    std::sort(land.begin(), land.end());
    // The height above which the given share of the land lies.
    auto heightAbove = [&](double share) {
        // A quantile of the sorted land heights. Example: with 1000 land samples, share 0.25 gives
        // index 750, the height with a quarter of the land above it; share 1 gives the lowest land
        // height.
        return land[std::min(land.size() - 1, static_cast<size_t>((1 - share) * land.size()))];
    };
    auto levelOf = [&](double k) {
        // Level 0 is the coast. With drawnCount 34, k = 17 leaves (1-17/34.5)^2, about 0.257, of
        // the land above. A fractional k gives the levels in between.
        return k <= 0 ? 0.0 : heightAbove(detPow(1 - k / (drawnCount + 0.5), 2));
    };
    std::vector<Stroke> drawn;
    std::vector<Contour> between;
    for (int k = 0; k < drawnCount; ++k) {
        auto lines = contoursAt(h, nx, ny, levelOf(k), origin, step);
        auto longest =
            std::max_element(lines.begin(), lines.end(),
                             [](const auto& a, const auto& b) { return a.length < b.length; });
        // Only the longest ring at each drawn level is drawn, and its density of 6 wins it more
        // points. The other rings at that level and every ring at the three quarter levels go to
        // `between`.
        drawn.push_back(smooth(longest->points));
        drawn.back().density = 6;
        lines.erase(longest);
        between.insert(between.end(), lines.begin(), lines.end());
        for (int m = 1; m < 4; ++m) {
            auto more = contoursAt(h, nx, ny, levelOf(k + m / 4.0), origin, step);
            between.insert(between.end(), more.begin(), more.end());
        }
    }
    // The coastline, the first drawn record, is pinned to the largest point count.
    drawn[0].fixedPoints = entry.mostPoints;
    double total = 0;
    for (const auto& c : between) total += c.length;
    std::vector<int> pieces(between.size());
    std::vector<std::pair<double, size_t>> remainders;
    int given = 0;
    for (size_t i = 0; i < between.size(); ++i) {
        // Every intermediate contour gets at least one arc, and the rest by its share of the total
        // length; the max(1, ...) can push the sum above restCount.
        const double share = std::max(1.0, restCount * between[i].length / total);
        pieces[i] = static_cast<int>(share);
        given += pieces[i];
        remainders.push_back({share - pieces[i], i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Any shortfall goes to the largest fractional parts, cycling if need be.
    for (size_t r = 0; given < restCount; ++r, ++given)
        ++pieces[remainders[r % remainders.size()].second];
    // Any excess is taken from the smallest fractional parts first, never leaving a contour with
    // no arc.
    for (size_t r = remainders.size(); given > restCount && r-- > 0;) {
        if (pieces[remainders[r].second] > 1) {
            --pieces[remainders[r].second];
            --given;
        }
    }
    std::vector<Stroke> rest;
    for (size_t i = 0; i < between.size(); ++i) {
        // Each contour becomes pieces[i] open arcs of equal length.
        for (auto& arc : splitStroke(between[i].points, pieces[i]))
            rest.push_back(smooth(std::move(arc)));
    }
    return interleaveStrokes(std::move(drawn), std::move(rest), entry.stride,
                             entry.polylineCount - 1);
}

// Object 5: a mandala of 43 concentric rings (the innermost of 60 points, which object 4's budget
// also reads), the outermost scalloped, and beads between them that the scenes never draw.
std::vector<Stroke> mandala() {
    std::vector<Stroke> drawn;
    const int rings = 43;
    for (int j = 0; j < rings; ++j) {
        // The rings scale one flower outline that grows from a circle at the heart to twelve petals
        // at the rim, so neighbouring rings run side by side and never cross.
        const double t = static_cast<double>(j) / (rings - 1);
        // The radius rises from 0.07 at the heart to 1 at the rim. The exponent 0.85 spreads the
        // outer rings a little closer together.
        const double r = 0.07 + 0.93 * detPow(t, 0.85);
        // The petal depth grows with t and the fine ripple with t squared, so ring 0 is a plain
        // circle.
        const double petals = 0.07 * t, ripple = 0.02 * t * t;
        drawn.push_back(smooth(polarCurve(
            [&](double a) {
                return r * (1 + petals * detCos(12 * a) + ripple * detCos(36 * a));
            },
            2400)));
    }
    drawn.front().fixedPoints = firstRecordPointsOfObject5;
    // The outermost ring is swapped for a scalloped outline with a sharp |cos 24a| crease, capped
    // at the most points a record may hold.
    drawn.back() =
        smooth(polarCurve(
                   [](double a) {
                       return 1 + 0.07 * detCos(12 * a) + 0.03 * std::fabs(detCos(24 * a));
                   },
                   4800),
               lineObjectCatalogue[5].mostPoints);
    std::vector<Stroke> beads;
    // 24, 42 and 63 beads, each a 9-point circle, placed half a step off the ring angles.
    for (auto [count, radius] : {std::pair{24, 0.3}, std::pair{42, 0.58}, std::pair{63, 0.86}}) {
        for (int b = 0; b < count; ++b) {
            const Vec2 c = polar(radius, 2 * M_PI * (b + 0.5) / count);
            beads.push_back(smooth(circle(c, 0.012, 0.012, 32), 9));
        }
    }
    return interleaveStrokes(std::move(drawn), std::move(beads), 4,
                             lineObjectCatalogue[5].polylineCount - 1);
}

// Object 6: a nautilus shell: the spiral of its wall in one long line, the 57 chamber walls, and
// stripes on the outer whorl that the scenes never draw.
std::vector<Stroke> nautilus() {
    // The radius grows by a factor of 3.1 each full turn.
    const double growth = detLog(3.1) / (2 * M_PI);
    auto wall = [&](double a) { return polar(detExp(growth * a), a); };
    const double end = 3.2 * 2 * M_PI;
    std::vector<Vec2> spiral;
    for (int i = 0; i <= 6000; ++i) spiral.push_back(wall(end * i / 6000.0));
    // The mouth bulges outward from the end of the wall to the previous whorl; its first point
    // repeats the spiral's end, so it is skipped.
    std::vector<Vec2> mouth =
        openSpline({wall(end), wall(end - 2 * M_PI) * 0.5 + wall(end) * 0.5 + polar(0.6, end + 0.3),
                    wall(end - 2 * M_PI)},
                   40);
    spiral.insert(spiral.end(), mouth.begin() + 1, mouth.end());
    std::vector<Stroke> drawn = {smooth(spiral, lineObjectCatalogue[6].mostPoints)};
    const int chambers = 57;
    for (int k = 0; k < chambers; ++k) {
        // The chamber walls spread over 2.75 turns back from just short of the mouth. Each one
        // spans from the current whorl to the whorl one turn inside.
        const double a = end - 0.55 - k * (2.75 * 2 * M_PI / chambers);
        const Vec2 outer = wall(a), inner = wall(a - 2 * M_PI);
        const Vec2 mid = (outer + inner) * 0.5;
        // The wall's middle is pushed back by 0.28 of the gap between the whorls, which curves it.
        const Vec2 back = polar(length(outer - inner) * 0.28, a - M_PI / 2);
        drawn.push_back(smooth(openSpline({outer, mid + back, inner}, 24)));
    }
    std::vector<Stroke> stripes;
    Rng rng{6};
    for (int k = 0; k < 176; ++k) {
        // 176 stripes over 1.15 turns, each crossing a random part of the whorl's width with a
        // small wobble.
        const double a = end - 0.3 - (2 * M_PI * 1.15) * k / 176.0;
        const Vec2 outer = wall(a), inner = wall(a - 2 * M_PI);
        const double from = rng.range(0.0, 0.25), to = rng.range(0.45, 0.8);
        std::vector<Vec2> c;
        for (int i = 0; i <= 4; ++i) {
            const double t = from + (to - from) * i / 4;
            const Vec2 p = outer + (inner - outer) * t;
            c.push_back(p + polar(0.012 * detExp(growth * a) * detSin(i * 1.3), a + M_PI / 2));
        }
        stripes.push_back(smooth(openSpline(c, 8)));
    }
    auto all = interleaveStrokes(std::move(drawn), std::move(stripes), 4,
                                 lineObjectCatalogue[6].polylineCount - 1);
    for (auto& s : all) {
        // The whole drawing is rotated only after interleaving, so the record order is unaffected.
        for (auto& p : s.points) p = rotated(p, M_PI / 2 + 0.35);
    }
    return all;
}

// Object 7: a snowflake: six branched arms, the hexagon and star at its heart, a ring, and ice
// crystals between the arms.
std::vector<Stroke> snowflake() {
    std::vector<Stroke> s;
    // The arm path goes out along the spine and back over each spur, so one stroke of 12 points
    // traces the whole branch.
    const std::vector<Vec2> arm = {{0.2, 0},      {0.45, 0},     {0.63, 0.18}, {0.45, 0},
                                   {0.63, -0.18}, {0.45, 0},     {0.72, 0},    {0.85, 0.12},
                                   {0.72, 0},     {0.85, -0.12}, {0.72, 0},    {1, 0}};
    for (int k = 0; k < 6; ++k)
        s.push_back(cornered(placed(arm, {0, 0}, M_PI / 2 + k * M_PI / 3), 12));
    s.push_back(cornered(circle({0, 0}, 0.2, 0.2, 6, M_PI / 2), 7));
    std::vector<Vec2> star;
    for (int v = 0; v < 12; ++v)
        star.push_back(polar(v % 2 ? 0.07 : 0.14, M_PI / 2 + v * M_PI / 6));
    star.push_back(star.front());
    s.push_back(cornered(star, 13));
    s.push_back(smooth(circle({0, 0}, 0.32, 0.32, 14), 15));
    for (int k = 0; k < 6; ++k) {
        const double a = M_PI / 2 + M_PI / 6 + k * M_PI / 3;
        for (double r : {0.42, 0.6}) {
            // Two chevrons at 0.42 and 0.6 in each gap between arms, each pointing inward.
            s.push_back(
                cornered({polar(r + 0.1, a - 0.12), polar(r, a), polar(r + 0.1, a + 0.12)}, 3));
        }
    }
    s.push_back(cornered(circle({0, 0}, 0.04, 0.04, 6, M_PI / 2), 7));
    for (int k = 0; k < 2; ++k) {
        const double a = -M_PI / 6 + k * M_PI;
        s.push_back(cornered({polar(0.8, a - 0.05), polar(0.74, a), polar(0.8, a + 0.05)}, 3));
    }
    return s;
}

// Object 8: three interlocking rings; two small triangles at their heart are never drawn.
std::vector<Stroke> rings() {
    std::vector<Stroke> s;
    const int counts[3] = {64, 58, 58};
    for (int k = 0; k < 3; ++k) {
        const Vec2 c = polar(0.62, M_PI / 2 + k * 2 * M_PI / 3);
        // Each ring's centre lies 0.62 from the origin, 120 degrees from the next, and its outline
        // starts at the same angle as its centre.
        s.push_back(smooth(circle(c, 1, 1, 256, M_PI / 2 + k * 2 * M_PI / 3), counts[k]));
    }
    // Two small triangles, one pointing up and one down, each of three corners plus the repeat.
    s.push_back(cornered(circle({0, 0}, 0.12, 0.12, 3, M_PI / 2), 4));
    s.push_back(cornered(circle({0, 0}, 0.12, 0.12, 3, -M_PI / 2), 4));
    return s;
}

// Object 9: an equaliser: a waveform over 33 mirrored level bars; the baseline is never drawn.
std::vector<Stroke> equaliser() {
    Rng rng{9};
    std::vector<Stroke> s;
    std::vector<Vec2> wave;
    for (int i = 0; i <= 400; ++i) {
        const double x = -1 + 2.0 * i / 400;
        // A sine of 2.5 cycles across the width, damped toward both edges.
        wave.push_back({x, 0.32 * detSin(2 * M_PI * 2.5 * x) * detExp(-x * x * 1.2)});
    }
    s.push_back(smooth(wave, lineObjectCatalogue[9].mostPoints));
    for (int k = 0; k < 33; ++k) {
        const double x = -0.96 + 0.06 * k;
        const double envelope = 0.3 + 0.7 * detExp(-detPow((x + 0.3) / 0.5, 2));
        // Bar 11 sits at x = -0.3, where the envelope peaks at 1, and gets the full height 0.521.
        // The other bars get a random 55 to 95% of the envelope.
        const double hgt = k == 11 ? 0.521 : 0.521 * envelope * rng.range(0.55, 0.95);
        const double w = 0.018;
        s.push_back(
            cornered({{x - w, -hgt}, {x + w, -hgt}, {x + w, hgt}, {x - w, hgt}, {x - w, -hgt}}, 5));
    }
    // Each half of the baseline is a two-point segment refitted to 6 points by subdivision.
    s.push_back(cornered({{-1, 0}, {-0.02, 0}}, 6));
    s.push_back(cornered({{0.02, 0}, {1, 0}}, 6));
    return s;
}

// Object 10: a twisting vortex of long vertical strands around a tight helix core.
std::vector<Stroke> vortex() {
    Rng rng{10};
    std::vector<Stroke> s;
    std::vector<Vec2> core;
    for (int i = 0; i <= 3000; ++i) {
        const double y = -1 + 2.0 * i / 3000;
        // The core swings 0.05 either side for seven waves from bottom to top.
        core.push_back({0.05 * detSin(2 * M_PI * 7 * y), y});
    }
    s.push_back(smooth(core, lineObjectCatalogue[10].mostPoints));
    for (int k = 0; k < 119; ++k) {
        const double phase = 2 * M_PI * k / 119;
        const double amp = rng.range(0.88, 1.0);
        const double twist = 0.6 + rng.range(-0.02, 0.02);
        std::vector<Vec2> strand;
        for (int i = 0; i <= 800; ++i) {
            const double y = -1 + 2.0 * i / 800;
            // Strands are narrowest at the middle, at 0.55 of their full width, and reach full
            // width at the ends.
            const double width = 0.323 * (0.55 + 0.45 * y * y);
            strand.push_back({width * amp * detSin(M_PI * twist * y + phase), y});
        }
        s.push_back(smooth(strand));
    }
    return s;
}

// Object 11: a jellyfish: the scalloped bell, its ribs, four frilled mouth arms and 29 trailing
// tentacles; two small loops inside the bell are never drawn.
std::vector<Stroke> jellyfish() {
    Rng rng{11};
    std::vector<Stroke> s;
    std::vector<Vec2> bell;
    for (int i = 0; i <= 1200; ++i) {
        const double a = M_PI * i / 1200;
        // The top of the bell, traced from left to right.
        bell.push_back({-0.7 * detCos(a), 0.35 + 0.65 * detPow(detSin(a), 0.8)});
    }
    for (int i = 1; i < 1200; ++i) {
        const double x = 0.7 - 1.4 * i / 1200;
        // The rim comes back from right to left with 16 shallow scallops, and the first point
        // closes the bell.
        bell.push_back({x, 0.35 - 0.05 * std::fabs(detSin(16 * M_PI * (x + 0.7) / 1.4))});
    }
    bell.push_back(bell.front());
    s.push_back(smooth(bell, lineObjectCatalogue[11].mostPoints));
    for (int k = 0; k < 6; ++k) {
        const double x = -0.55 + 1.1 * k / 5;
        // Six ribs run from near the top of the bell down to the rim and fan outward.
        s.push_back(smooth(openSpline({{x * 0.25, 0.9}, {x * 0.75, 0.72}, {x, 0.35}}, 16)));
    }
    for (int k = 0; k < 4; ++k) {
        const double x0 = -0.15 + 0.1 * k;
        std::vector<Vec2> arm;
        for (int i = 0; i <= 600; ++i) {
            const double t = i / 600.0;
            const double frill = 0.06 * detSin(30 * t + k) * (0.4 + t);
            arm.push_back(
                {x0 * (1 + 1.5 * t) + frill + 0.05 * detSin(4 * t + k), 0.32 - 0.95 * t});
        }
        s.push_back(smooth(arm));
    }
    for (int k = 0; k < 29; ++k) {
        // 29 tentacles spaced evenly across the rim, each with its own random length, sway and
        // phase.
        const double x0 = -0.68 + 1.36 * k / 28;
        const double len = rng.range(1.05, 1.3);
        const double sway = rng.range(0.04, 0.08), phase = rng.range(0, 2 * M_PI);
        std::vector<Vec2> t;
        for (int i = 0; i <= 300; ++i) {
            const double u = i / 300.0;
            t.push_back({x0 + x0 * 0.06 * u + sway * u * detSin(9 * u + phase), 0.33 - len * u});
        }
        s.push_back(smooth(t));
    }
    for (int side = 0; side < 2; ++side) {
        const double f = side ? -1 : 1;
        s.push_back(smooth(circle({0.18 * f, 0.6}, 0.1, 0.07, 48)));
    }
    return s;
}

// Object 12: a fern frond: the stem and 86 leaflets the scenes draw; the veins of the leaflets
// and the roots fill the places between.
std::vector<Stroke> fern() {
    const auto& entry = lineObjectCatalogue[12];
    auto stemAt = [](double t) { return Vec2{0.12 * detSin(2.2 * t) - 0.05 * t, -1 + 2 * t}; };
    std::vector<Vec2> stem;
    for (int i = 0; i <= 200; ++i) stem.push_back(stemAt(i / 200.0));
    std::vector<Stroke> drawn = {smooth(stem, entry.mostPoints)};
    std::vector<Stroke> veins;
    const int pairs = 43;
    for (int k = 0; k < pairs * 2; ++k) {
        const int j = k / 2;
        const double f = k % 2 ? -1 : 1;
        // The leaflets alternate sides; the second of each pair sits 0.008 higher up the stem.
        const double t = 0.05 + 0.92 * j / (pairs - 1) + (k % 2) * 0.008;
        const Vec2 base = stemAt(t);
        // Leaflets are longest where t^0.65 is 0.5, at t about 0.34, and shortest near both ends.
        const double len = 0.72 * detPow(detSin(M_PI * detPow(t, 0.65)), 1.2) + 0.04;
        // The leaflets tilt up from the stem, less so toward the tip, and the left ones mirror the
        // right.
        const double angle = f > 0 ? 0.75 - 0.35 * t : M_PI - 0.75 + 0.35 * t;
        const double width = 0.016 + 0.022 * len;
        const double bend = f * 0.18;
        drawn.push_back(smooth(placed(leafOutline(len, width, 0.35, bend), base, angle), 12));
        // Follows the same bend curve leafOutline uses, so the veins lie along the leaflet's
        // midline.
        const auto tipAt = [&](double u) {
            return base + rotated({len * u, bend * u * u * len}, angle);
        };
        // Each leaflet gets a midrib and two side veins, so the veins and the four roots fill
        // three places per leaflet plus four.
        veins.push_back(cornered({base, tipAt(0.85)}, 2));
        for (double u : {0.3, 0.55}) {
            const Vec2 from = tipAt(u);
            veins.push_back(cornered({from, from + rotated({width * 0.6, width * 0.7}, angle)}, 2));
        }
    }
    for (int r = 0; r < 4; ++r) {
        const Vec2 from = stemAt(0);
        veins.push_back(cornered({from, from + Vec2{-0.06 + 0.04 * r, -0.04}}, 2));
    }
    return interleaveStrokes(std::move(drawn), std::move(veins), 4, entry.polylineCount - 1);
}

// Object 13: forked lightning: the main channel and 31 great branches are drawn; 1,532 smaller
// forks fill the places between.
std::vector<Stroke> lightning() {
    const auto& entry = lineObjectCatalogue[13];
    Rng rng{13};
    struct Branch {
        std::vector<Vec2> points;
        int depth;
    };
    // The main channel gets the largest point count straight away.
    const std::vector<Vec2> main = jaggedPath({0.05, 1}, {-0.08, -1}, entry.mostPoints, 0.1, &rng);
    std::vector<Branch> branches;
    std::vector<Branch> queue = {{main, 0}};
    const int wanted = entry.records - 1;
    // Breadth first: every new branch joins the queue and later gets children of its own. The main
    // channel gets 31, a great branch 9 and smaller forks 4 each, until the branches reach twice
    // the records needed.
    for (size_t q = 0; q < queue.size() && static_cast<int>(branches.size()) < wanted * 2; ++q) {
        const Branch parent = queue[q];
        const int children = parent.depth == 0 ? 31 : parent.depth == 1 ? 9 : 4;
        const double parentLength = strokeLength(parent.points);
        for (int c = 0; c < children; ++c) {
            // The main channel's branches spread evenly, with jitter, from 4% to 92% of its
            // length; smaller forks start at a random 10 to 85% of their parent.
            const double at = parent.depth == 0 ? 0.04 + 0.88 * (c + rng.range(0.1, 0.9)) / children
                                                : rng.range(0.1, 0.85);
            const size_t index = static_cast<size_t>(at * (parent.points.size() - 1));
            const Vec2 from = parent.points[index];
            const Vec2 dir = parent.points.back() - parent.points.front();
            const double side = (c % 2 ? 1 : -1) * rng.range(0.35, 0.9);
            const double len =
                parentLength *
                (parent.depth == 0 ? rng.range(0.12, 0.3) * (1.15 - at) : rng.range(0.15, 0.35));
            // A branch leaves along its parent's overall direction turned by `side`, whose sign
            // alternates from one child to the next.
            const Vec2 to = from + rotated(dir * (1 / length(dir)), side) * len;
            // About 60 points per unit of length, and never fewer than 3.
            const int n = std::max(3, static_cast<int>(len * 60));
            Branch b{jaggedPath(from, to, n, 0.18, &rng), parent.depth + 1};
            branches.push_back(b);
            queue.push_back(b);
        }
    }
    std::vector<Stroke> drawn = {cornered(main, entry.mostPoints)};
    std::vector<Stroke> rest;
    for (size_t i = 0; i < branches.size(); ++i) {
        // The great branches are drawn; smaller forks fill the rest until the record count is met.
        if (branches[i].depth == 1) {
            drawn.push_back(cornered(branches[i].points));
        } else if (static_cast<int>(rest.size()) < entry.records - 1 - 31) {
            rest.push_back(cornered(branches[i].points));
        }
    }
    return interleaveStrokes(std::move(drawn), std::move(rest), 50, entry.polylineCount - 1);
}

// Throws std::out_of_range for any k outside 0..13.
std::vector<Stroke> design(int k) {
    switch (k) {
        case 0:
            return lozenge();
        case 1:
            return neonWord();
        case 2:
            return daisy();
        case 3:
            return butterfly();
        case 4:
            return contourMap();
        case 5:
            return mandala();
        case 6:
            return nautilus();
        case 7:
            return snowflake();
        case 8:
            return rings();
        case 9:
            return equaliser();
        case 10:
            return vortex();
        case 11:
            return jellyfish();
        case 12:
            return fern();
        case 13:
            return lightning();
        default:
            throw std::out_of_range("no line object " + std::to_string(k));
    }
}

}  // namespace

std::vector<uint8_t> makeLineObject(int k) {
    // at() throws for an index outside the catalogue.
    const auto& entry = lineObjectCatalogue.at(k);
    std::vector<Stroke> strokes = design(k);
    // The design must produce exactly the catalogue's record count, or the interleaved places
    // would not match the strokes the scenes draw.
    if (static_cast<int>(strokes.size()) != entry.records) {
        throw std::logic_error("line object " + std::to_string(k) + " has " +
                               std::to_string(strokes.size()) + " records");
    }
    // Point counts are settled in design units before scaling. Scaling changes no count, but the
    // shares rest on the unscaled lengths.
    fitStrokes(&strokes, entry.points, entry.mostPoints);
    normaliseDrawing(&strokes, entry.xExtent, entry.yExtent);
    // One small depth per object, a few thousandths above the picture plane.
    const float z = static_cast<float>(0.002 + 0.0005 * (k % 5));
    return writeI2a(strokes, z);
}
