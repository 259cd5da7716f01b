// Flat drawings for the line objects: strokes, a seeded random source, fitting strokes to point
// counts, and writing a drawing as an i2a stream.
#pragma once

#include <cstdint>
#include <vector>

struct Vec2 {
    double x = 0;
    double y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double k) {
    return {a.x * k, a.y * k};
}
double length(Vec2 v);
Vec2 rotated(Vec2 v, double angle);
Vec2 polar(double radius, double angle);

// How a stroke may be given more or fewer points: a smooth stroke is resampled evenly along its
// length; a cornered one keeps its corners, gets extra points on its longest segments and loses its
// least visible corners.
enum class StrokeKind { smooth, cornered };

struct Stroke {
    std::vector<Vec2> points;  // a closed stroke repeats its first point at the end
    StrokeKind kind = StrokeKind::smooth;
    int fixedPoints = 0;  // when above 0, the stroke gets exactly this many points
    double density = 1;   // points per length relative to the other strokes
};

double strokeLength(const std::vector<Vec2>& points);

// The path cut into `pieces` open paths of equal length.
std::vector<std::vector<Vec2>> splitStroke(const std::vector<Vec2>& points, int pieces);

// The same path through exactly n points (n >= 2).
std::vector<Vec2> fitStroke(const Stroke& stroke, int n);

// Gives every stroke its share of `total` points: fixed strokes their count, the rest in proportion
// to their length times their density, at least `least` (and at least what a cornered stroke needs
// to keep its shape when it has few corners) and at most `most`. Then refits every stroke to its
// count.
void fitStrokes(std::vector<Stroke>* strokes, int total, int most, int least = 2);

// Uniform points and curves.
std::vector<Vec2> circle(Vec2 centre, double rx, double ry, int n, double start = 0);
std::vector<Vec2> closedSpline(const std::vector<Vec2>& controls, int perSpan);
std::vector<Vec2> openSpline(const std::vector<Vec2>& controls, int perSpan);

// A small deterministic random source (splitmix64), the same on every machine.
struct Rng {
    uint64_t state;
    uint64_t next();
    double uniform();                    // [0, 1)
    double range(double lo, double hi);  // [lo, hi)
};

// Centres the drawing on its bounding box and scales x and y so that the box spans exactly
// -xExtent..xExtent and -yExtent..yExtent. Flips y, so drawings are made with y pointing up.
void normaliseDrawing(std::vector<Stroke>* strokes, double xExtent, double yExtent);

// The drawing as an i2a stream, every point at depth z.
std::vector<uint8_t> writeI2a(const std::vector<Stroke>& strokes, float z);

// Places `drawn` at the record indices the scenes draw (0, stride, 2*stride, ... below
// drawnLimit) and `rest` in the remaining places, in order.
std::vector<Stroke> interleaveStrokes(std::vector<Stroke> drawn, std::vector<Stroke> rest,
                                      int stride, int drawnLimit);
