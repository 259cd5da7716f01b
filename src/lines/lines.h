// Line-object renderer: the vector operations that turn the line objects in space, the per-frame
// animation driven by the music time, and the perspective projection that draws them into the
// frame as glowing outlines.
//
// Every value is stored as a float and every formula is evaluated in double precision, products
// formed left to right; the rounding of each stored result is part of the picture.
#pragma once

#include <cstdint>

#include "assets.h"
#include "shared.h"

// A 3x3 matrix stored row by row (m0 m1 m2 is the first row) and a translation.
struct Transform {
    float matrix[9];
    float translation[3];
};

// Vector and matrix operations.

// Scales v to length 1; a vector shorter than 1e-7, or whose length is not a number, is left as
// it is.
void normalizeVector(Point3* v);

// The right-handed rotation about `axis` (used as given: the caller normalises it) by `angle`
// radians, with a zero translation.
void axisAngleTransform(Transform* transform, Point3 axis, float angle);

// Multiplies the diagonal m0, m4, m8 by k.
void scaleTransform(Transform* transform, float k);

// rotatePoint with the matrix's nine entries already widened to double, the same products and sums
// in the same order: for turning many points by one matrix.
inline void rotatePointWide(Point3* p, const double* m) {
    const double x = p->x;
    const double y = p->y;
    const double z = p->z;
    p->x = static_cast<float>(x * m[0] + y * m[3] + z * m[6]);
    p->y = static_cast<float>(x * m[1] + y * m[4] + z * m[7]);
    p->z = static_cast<float>(x * m[2] + y * m[5] + z * m[8]);
}

// Multiplies p as a row vector by the matrix: with a matrix from axisAngleTransform this turns p
// by -angle about the axis. The translation is not used.
inline void rotatePoint(Point3* p, const Transform* transform) {
    double wide[9];
    for (int i = 0; i < 9; ++i) wide[i] = static_cast<double>(transform->matrix[i]);
    rotatePointWide(p, wide);
}

void translatePoint(Point3* p, const Transform* transform);

// rotatePoint, then translatePoint.
void transformPoint(Point3* p, const Transform* transform);

// Object animation. The wave, the spin and the drawing visit only polylines 0, s, 2s, ... with s
// the stride of the object's polyline count; restore and rotate visit every polyline. An object
// with a polyline count of 0 or less is left alone.

// 1 below 150 polylines, 4 below 400, 20 below 1000, 50 from there on.
int32_t polylineStride(int32_t polylineCount);

// Resets x and y of the visited polylines from their rest points and gives every point of
// polyline i the depth sin(musicTime / ((i + c) / a)) * b.
void waveLineObject(LineObject* object, float a, float b, float c);

// Turns the points of the visited polylines, as they stand, by `angle` radians about an axis that
// wanders with the music time (a, b, c are the axis' periods).
void spinLineObject(LineObject* object, float a, float b, float c, float angle);

// Copies the rest points back to the working points of every polyline.
void restoreLineObject(LineObject* object);

// rotatePoint with `transform` on every point of every polyline.
void rotateLineObject(LineObject* object, const Transform* transform);

// Projection and drawing into `framebuffer`. A point projects to
// (x * 300 * f + 320, y * 300 * f + 240) with f = 10 / (z + 10); segments are clipped to the
// window 15..625 x 15..465 and anything that leaves it, or is not a number, is not drawn.

// glowLine on consecutive working points of the visited polylines below polylineCount - 1.
void drawLineObject(const LineObject* object, PackedColor colour, uint8_t thickness);

// One segment: every pixel on it becomes the average of itself and `colour`; the pixels beside it
// (thickness - 1 above and below a shallow segment, thickness left and right of a steep one) get
// the same average darkened by 255 - 8 * i. Side pixels that would leave the frame are skipped.
void glowLine(Point3 p1, Point3 p2, PackedColor colour, uint8_t thickness);

// One segment, one pixel wide: each pixel becomes blendColor(its right-hand neighbour, colour,
// |sin z|), z running from p1.z to p2.z along the segment.
void shadedLine(Point3 p1, Point3 p2, PackedColor colour);
