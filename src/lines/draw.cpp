#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "effects.h"
#include "lines.h"

namespace {

constexpr double eyeDistance = 10.0;
constexpr double projectionScale = 300.0;
constexpr double centreX = 320.0;
constexpr double centreY = 240.0;

constexpr float clipLeft = 15.0f;
constexpr float clipRight = 625.0f;
constexpr float clipTop = 15.0f;
constexpr float clipBottom = 465.0f;
constexpr double insetLeft = 17.0;
constexpr double insetRight = 623.0;
constexpr double insetTop = 17.0;
constexpr double insetBottom = 463.0;
constexpr double verticalGuard = 0.0001;
// Up to this thickness a band of side pixels fits in the frame from anywhere in the window.
constexpr int32_t maxFastThickness = 14;

struct ScreenPoint {
    float x;
    float y;
    float z;  // the depth before projection, for shadedLine
};

float perspective(float z) {
    return static_cast<float>(eyeDistance / (static_cast<double>(z) + eyeDistance));
}

// The projection with the perspective factor of the point's depth already worked out.
ScreenPoint projectWith(Point3 p, float f) {
    ScreenPoint s;
    s.x = static_cast<float>(static_cast<double>(p.x) * projectionScale * static_cast<double>(f) +
                             centreX);
    s.y = static_cast<float>(static_cast<double>(p.y) * projectionScale * static_cast<double>(f) +
                             centreY);
    s.z = p.z;
    return s;
}

ScreenPoint project(Point3 p) { return projectWith(p, perspective(p.z)); }

bool insideWindow(const ScreenPoint& s) {
    // Written so that a coordinate that is not a number fails.
    return s.x >= clipLeft && s.x <= clipRight && s.y >= clipTop && s.y <= clipBottom;
}

void clipToRows(ScreenPoint* s, double m, double b) {
    if (s->y < clipTop) {
        s->y = static_cast<float>(insetTop);
        s->x = static_cast<float>((insetTop - b) / m);
    }
    if (s->y > clipBottom) {
        s->y = static_cast<float>(insetBottom);
        s->x = static_cast<float>((insetBottom - b) / m);
    }
}

void clipToColumns(ScreenPoint* s, double m, double b) {
    if (s->x < clipLeft) {
        s->x = static_cast<float>(insetLeft);
        s->y = static_cast<float>(m * insetLeft + b);
    } else if (s->x > clipRight) {
        s->x = static_cast<float>(insetRight);
        s->y = static_cast<float>(m * insetRight + b);
    }
}

// Both endpoints beyond one edge of the window: nothing of the segment is drawn.
bool beyondOneEdge(const ScreenPoint& s1, const ScreenPoint& s2) {
    return (s1.y < clipTop && s2.y < clipTop) || (s1.y > clipBottom && s2.y > clipBottom) ||
           (s1.x < clipLeft && s2.x < clipLeft) || (s1.x > clipRight && s2.x > clipRight);
}

// Clips a projected segment to the window; false when nothing is to be drawn.
bool clipSegment(ScreenPoint* s1, ScreenPoint* s2) {
    if (beyondOneEdge(*s1, *s2)) {
        return false;
    }
    if (static_cast<double>(s2->x) - static_cast<double>(s1->x) == 0.0) {
        // Two endpoints on one screen point make no segment; the guard below exists only to give
        // a vertical segment a finite slope and must not turn a point into a one-pixel line.
        if (s2->y == s1->y) {
            return false;
        }
        s2->x = static_cast<float>(static_cast<double>(s2->x) + verticalGuard);
    }
    // With both endpoints inside the window the cuts below change nothing: most segments need no
    // slope.
    if (insideWindow(*s1) && insideWindow(*s2)) {
        return true;
    }
    const float m = static_cast<float>((static_cast<double>(s2->y) - static_cast<double>(s1->y)) /
                                       (static_cast<double>(s2->x) - static_cast<double>(s1->x)));
    const float b = static_cast<float>(static_cast<double>(s1->y) -
                                       static_cast<double>(m) * static_cast<double>(s1->x));
    clipToRows(s1, m, b);
    clipToRows(s2, m, b);
    clipToColumns(s1, m, b);
    clipToColumns(s2, m, b);
    return insideWindow(*s1) && insideWindow(*s2);
}

// Projects both endpoints and clips the segment to the window; false when nothing is to be drawn.
bool projectAndClip(Point3 p1, Point3 p2, ScreenPoint* s1, ScreenPoint* s2) {
    *s1 = project(p1);
    *s2 = project(p2);
    return clipSegment(s1, s2);
}

bool insideFrame(int32_t x, int32_t y) {
    return x >= 0 && x < frameWidth && y >= 0 && y < frameHeight;
}

void averagePixel(int32_t x, int32_t y, PackedColor colour) {
    if (insideFrame(x, y)) {
        PackedColor* pixel = framebuffer + static_cast<ptrdiff_t>(y) * frameWidth + x;
        *pixel = averageColor(*pixel, colour);
    }
}

// A thickness above 14 would reach past the frame's edges; those side pixels are skipped.
void sidePixel(int32_t x, int32_t y, PackedColor colour, int32_t i) {
    if (insideFrame(x, y)) {
        PackedColor* pixel = framebuffer + static_cast<ptrdiff_t>(y) * frameWidth + x;
        *pixel = scaleColor(averageColor(*pixel, colour), 255 - 8 * i);
    }
}

// The weight belongs to the old picture, read one pixel to the right of the one written.
void shadePixel(float x, float y, float z, PackedColor colour) {
    const int32_t column = truncToInt32(x);
    const int32_t row = truncToInt32(y);
    if (insideFrame(column, row) && column + 1 < frameWidth) {
        PackedColor* pixel = framebuffer + static_cast<ptrdiff_t>(row) * frameWidth + column;
        const float w = static_cast<float>(std::fabs(std::sin(static_cast<double>(z))));
        *pixel = blendColor(pixel[1], colour, w);
    }
}

// The walks step their coordinates with float sums: the sum of two floats formed in double and
// rounded to a float is exactly the float sum (a double has more than twice a float's precision,
// so the second rounding never differs from a single one), and the float add keeps the chain of
// steps at one add's latency instead of two conversions' and an add's.
float stepByOne(float v) { return v + 1.0f; }

float stepBy(float v, float k) { return v + k; }

float difference(float a, float b) {
    return static_cast<float>(static_cast<double>(a) - static_cast<double>(b));
}

float quotient(float a, float b) {
    return static_cast<float>(static_cast<double>(a) / static_cast<double>(b));
}

bool isShallow(const ScreenPoint& s1, const ScreenPoint& s2) {
    return std::fabs(static_cast<double>(difference(s2.y, s1.y))) <
           std::fabs(static_cast<double>(difference(s2.x, s1.x)));
}

// The glow of one segment, made once per thickness. Where every step's whole band of side pixels
// lies inside the frame (always, for the window's segments and the thicknesses the show draws) the
// segment takes the fast path: a step's pixels are distinct from one another and from every other
// step's (the walk's columns, or rows, only ever increase), so the order of their colour
// operations does not matter, and a steep step's band is one run of a row. Other segments keep the
// per-pixel test.
struct GlowPen {
    PackedColor colour;
    int32_t thickness;
    bool fast;           // bands of this thickness can take the fast path
    int32_t steepHalf;   // side pixels left and right of a steep segment's line pixel
    int32_t shallowHalf; // above and below a shallow one's
    // The factor of each pixel of a band, the line pixel's 256 keeping its average as it is.
    int32_t steepFactors[2 * maxFastThickness + 1];
    int32_t shallowFactors[2 * maxFastThickness - 1];
};

GlowPen makePen(PackedColor colour, uint8_t thickness) {
    GlowPen pen{};
    pen.colour = colour;
    pen.thickness = thickness;
    pen.fast = thickness <= maxFastThickness;
    if (!pen.fast) {
        return pen;
    }
    pen.steepHalf = thickness;
    pen.shallowHalf = thickness > 0 ? thickness - 1 : 0;
    for (int32_t i = -pen.steepHalf; i <= pen.steepHalf; ++i) {
        pen.steepFactors[i + pen.steepHalf] = i == 0 ? 256 : 255 - 8 * std::abs(i);
    }
    for (int32_t i = -pen.shallowHalf; i <= pen.shallowHalf; ++i) {
        pen.shallowFactors[i + pen.shallowHalf] = i == 0 ? 256 : 255 - 8 * std::abs(i);
    }
    return pen;
}

// The fast segments' bands, collected and drawn a batch at a time in the order they were walked: a
// steep step's band is a piece of a row, a shallow step's a piece of a column. Bands of the other
// kind, or a segment that takes the per-pixel path, flush the batch first, so the order of the
// colour operations on any one pixel is the order of the segments.
struct GlowBatch {
    // Room for a few segments: a segment's walk takes at most one step per column or row of the
    // window, and a segment that might not fit flushes the batch first.
    static constexpr size_t capacity = 2048;
    static constexpr size_t segmentRoom = frameWidth;
    int32_t starts[capacity];
    size_t count = 0;
    bool steep = false;  // the kind of band held
};

void flush(GlowBatch* batch, const GlowPen& pen) {
    if (batch->count == 0) {
        return;
    }
    const int32_t runs = static_cast<int32_t>(batch->count);
    if (batch->steep) {
        averageScaleRuns(framebuffer, batch->starts, runs, 2 * pen.steepHalf + 1, 1, pen.colour, pen.steepFactors);
    } else {
        averageScaleRuns(framebuffer, batch->starts, runs, 2 * pen.shallowHalf + 1, frameWidth, pen.colour,
                         pen.shallowFactors);
    }
    batch->count = 0;
}

void steepStep(float x, float y, const GlowPen& pen) {
    const int32_t column = truncToInt32(x);
    const int32_t row = truncToInt32(y);
    averagePixel(column, row, pen.colour);
    // The side offset goes in after truncation.
    for (int32_t i = 1; i <= pen.thickness; ++i) {
        sidePixel(column + i, row, pen.colour, i);
        sidePixel(column - i, row, pen.colour, i);
    }
}

void shallowStep(float x, float y, const GlowPen& pen) {
    const int32_t column = truncToInt32(x);
    averagePixel(column, truncToInt32(y), pen.colour);
    // The side offset goes in before truncation.
    for (int32_t i = 1; i < pen.thickness; ++i) {
        sidePixel(column, truncToInt32(static_cast<double>(y) + i), pen.colour, i);
        sidePixel(column, truncToInt32(static_cast<double>(y) - i), pen.colour, i);
    }
}

// A clipped segment's walk stays within half a pixel of its ends: it takes fewer than 640 steps,
// each a float add off by at most half an ulp (2^-15 below 1024), and a steady add to a float
// moves it one way only. When the band around every point within half a pixel of the ends fits
// the frame, the walk needs no test per step, and its coordinates truncate with a plain conversion.
bool wholeWalkFast(float lo, float hi, int32_t half, int32_t limit) {
    return lo - 0.5f >= static_cast<float>(half) && hi + 0.5f < static_cast<float>(limit - half);
}

// Makes the batch ready for one segment's bands of one kind.
int32_t* bandsOfSegment(GlowBatch* batch, const GlowPen& pen, bool steep) {
    if (batch->steep != steep || batch->count + GlowBatch::segmentRoom > GlowBatch::capacity) {
        flush(batch, pen);
        batch->steep = steep;
    }
    return batch->starts + batch->count;
}

// glowLine after projection; its bands may wait in the batch. The endpoints come by reference:
// passed by value, each is packed into registers through the stack (four-byte stores, an
// eight-byte load), which measured slower.
void glowSegment(const ScreenPoint& p1, const ScreenPoint& p2, const GlowPen& pen, GlowBatch* batch) {
    ScreenPoint s1 = p1;
    ScreenPoint s2 = p2;
    if (!clipSegment(&s1, &s2)) {
        return;
    }
    if (isShallow(s1, s2)) {
        if (s2.x < s1.x) {
            std::swap(s1, s2);
        }
        const float k = quotient(difference(s2.y, s1.y), difference(s2.x, s1.x));
        float y = s1.y;
        if (pen.fast && wholeWalkFast(std::min(s1.y, s2.y), std::max(s1.y, s2.y), pen.shallowHalf, frameHeight)) {
            int32_t* const first = bandsOfSegment(batch, pen, false);
            int32_t* band = first;
            // y + i and y - i are exact in double, and both not below 0: they truncate to row + i
            // and row - i, the rows of the band.
            const int32_t up = pen.shallowHalf * frameWidth;
            for (float x = s1.x; x < s2.x; x = stepByOne(x)) {
                *band++ = static_cast<int32_t>(y) * frameWidth - up + static_cast<int32_t>(x);
                y = stepBy(y, k);
            }
            batch->count += static_cast<size_t>(band - first);
            return;
        }
        flush(batch, pen);
        for (float x = s1.x; x < s2.x; x = stepByOne(x)) {
            shallowStep(x, y, pen);
            y = stepBy(y, k);
        }
    } else {
        if (s2.y < s1.y) {
            std::swap(s1, s2);
        }
        const float dy = difference(s2.y, s1.y);
        if (dy == 0.0f) {
            return;
        }
        const float k = quotient(difference(s2.x, s1.x), dy);
        float x = s1.x;
        if (pen.fast && wholeWalkFast(std::min(s1.x, s2.x), std::max(s1.x, s2.x), pen.steepHalf, frameWidth)) {
            int32_t* const first = bandsOfSegment(batch, pen, true);
            int32_t* band = first;
            for (float y = s1.y; y < s2.y; y = stepByOne(y)) {
                *band++ = static_cast<int32_t>(y) * frameWidth + static_cast<int32_t>(x) - pen.steepHalf;
                x = stepBy(x, k);
            }
            batch->count += static_cast<size_t>(band - first);
            return;
        }
        flush(batch, pen);
        for (float y = s1.y; y < s2.y; y = stepByOne(y)) {
            steepStep(x, y, pen);
            x = stepBy(x, k);
        }
    }
}

}  // namespace

void glowLine(Point3 p1, Point3 p2, PackedColor colour, uint8_t thickness) {
    const GlowPen pen = makePen(colour, thickness);
    GlowBatch batch;
    glowSegment(project(p1), project(p2), pen, &batch);
    flush(&batch, pen);
}

void shadedLine(Point3 p1, Point3 p2, PackedColor colour) {
    ScreenPoint s1;
    ScreenPoint s2;
    if (!projectAndClip(p1, p2, &s1, &s2)) {
        return;
    }
    if (isShallow(s1, s2)) {
        if (s2.x < s1.x) {
            std::swap(s1, s2);
        }
        const float k = quotient(difference(s2.y, s1.y), difference(s2.x, s1.x));
        const float dz =
            static_cast<float>((static_cast<double>(s2.z) - static_cast<double>(s1.z)) /
                               (static_cast<double>(s2.x) - static_cast<double>(s1.x)));
        float y = s1.y;
        float z = s1.z;
        for (float x = s1.x; x < s2.x; x = stepByOne(x)) {
            shadePixel(x, y, z, colour);
            y = stepBy(y, k);
            z = stepBy(z, dz);
        }
    } else {
        if (s2.y < s1.y) {
            std::swap(s1, s2);
        }
        const float dy = difference(s2.y, s1.y);
        if (dy == 0.0f) {
            return;
        }
        const float k = quotient(difference(s2.x, s1.x), dy);
        const float dz =
            static_cast<float>((static_cast<double>(s2.z) - static_cast<double>(s1.z)) /
                               (static_cast<double>(s2.y) - static_cast<double>(s1.y)));
        float x = s1.x;
        float z = s1.z;
        for (float y = s1.y; y < s2.y; y = stepByOne(y)) {
            shadePixel(x, y, z, colour);
            x = stepBy(x, k);
            z = stepBy(z, dz);
        }
    }
}

void drawLineObject(const LineObject* object, PackedColor colour, uint8_t thickness) {
    const int32_t count = std::min(object->polylineCount, lineObjectCapacity);
    const int32_t stride = polylineStride(object->polylineCount);
    const GlowPen pen = makePen(colour, thickness);
    GlowBatch batch;
    // Each point is projected once, for the segment it ends and the one it starts; the wave gives
    // all points of a polyline one depth, so the perspective factor is mostly the last one.
    float depth = 0.0f;
    float f = perspective(depth);
    const auto projectPoint = [&](Point3 p) {
        if (!(p.z == depth)) {
            depth = p.z;
            f = perspective(depth);
        }
        return projectWith(p, f);
    };
    // The last counted polyline is animated but never drawn.
    for (int32_t i = 0; i + 1 < count; i += stride) {
        const Polyline* polyline = object->polylines[i];
        if (polyline->pointCount < 2) {
            continue;
        }
        ScreenPoint from = projectPoint(polyline->points[0]);
        for (int32_t j = 0; j + 1 < polyline->pointCount; ++j) {
            const ScreenPoint to = projectPoint(polyline->points[j + 1]);
            // More than half of the large objects' segments lie wholly beyond one edge of the
            // window: they are passed over without a call.
            if (!beyondOneEdge(from, to)) glowSegment(from, to, pen, &batch);
            from = to;
        }
    }
    flush(&batch, pen);
}
