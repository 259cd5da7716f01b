/*
 * Animates line objects in place, each call rewriting the current points of the counted polylines.
 * waveLineObject resets x and y to the rest points and gives the whole polyline one depth from the
 * music time. spinLineObject builds an axis from the music time and rotates the points already
 * there, so spins add up from frame to frame. restoreLineObject copies rest points for every
 * counted polyline, and rotateLineObject rotates all of them. The wave and the spin touch only
 * every stride-th polyline, the same stride drawLineObject walks.
 */
#include <algorithm>
#include <cmath>

#include "lines.h"
#include "timing.h"

namespace {

// The counted polylines; a count beyond the object's capacity cannot come from the loader and is
// held to what the object can address.
int32_t countedPolylines(const LineObject* object) {
    return std::min(object->polylineCount, lineObjectCapacity);
}

// The matrix widened to double once for a whole object (rotatePointWide): written through a Point3,
// the points could alias the matrix, and every point would load and widen all nine again.
struct WideMatrix {
    double m[9];
};

WideMatrix widen(const Transform& transform) {
    WideMatrix w;
    for (int i = 0; i < 9; ++i) w.m[i] = static_cast<double>(transform.matrix[i]);
    return w;
}

void rotatePolylines(LineObject* object, int32_t stride, const Transform& transform) {
    const WideMatrix w = widen(transform);
    const int32_t count = countedPolylines(object);
    // Polylines between strides are skipped and keep whatever points they last had.
    for (int32_t i = 0; i < count; i += stride) {
        Polyline* polyline = object->polylines[i];
        Point3* points = polyline->points;
        const int32_t n = polyline->pointCount;
        for (int32_t j = 0; j < n; ++j) {
            rotatePointWide(&points[j], w.m);
        }
    }
}

}  // namespace

int32_t polylineStride(int32_t polylineCount) {
    // Thins large objects. For example, 300 polylines gives stride 4, so polylines 0, 4, ..., 296
    // are touched: 75 in all.
    if (polylineCount < 150) {
        return 1;
    }
    if (polylineCount < 400) {
        return 4;
    }
    if (polylineCount < 1000) {
        return 20;
    }
    return 50;
}

void waveLineObject(LineObject* object, float a, float b, float c) {
    const double t = getMusicTime();
    const int32_t count = countedPolylines(object);
    const int32_t stride = polylineStride(object->polylineCount);
    for (int32_t i = 0; i < count; i += stride) {
        // The index is rounded to float before it is widened to double.
        const double index = static_cast<float>(i);
        const float depth = static_cast<float>(
            std::sin(t / ((index + static_cast<double>(c)) / static_cast<double>(a))) *
            static_cast<double>(b));
        Polyline* polyline = object->polylines[i];
        for (int32_t j = 0; j < polyline->pointCount; ++j) {
            // Only z changes from the rest pose, so the wave never builds up across frames.
            polyline->points[j].x = polyline->restPoints[j].x;
            polyline->points[j].y = polyline->restPoints[j].y;
            // Every point of a polyline gets one depth, which lets drawLineObject reuse one
            // perspective factor for the whole polyline.
            polyline->points[j].z = depth;
        }
    }
}

void spinLineObject(LineObject* object, float a, float b, float c, float angle) {
    const double t = getMusicTime();
    const double pi = singlePi;
    Point3 axis;
    axis.x = static_cast<float>(std::sin(pi * std::sin(t / static_cast<double>(a))));
    axis.y = static_cast<float>(std::cos(pi * std::cos(t / static_cast<double>(c))));
    axis.z = static_cast<float>(std::cos(pi * std::sin(t / static_cast<double>(b))));
    normalizeVector(&axis);
    Transform transform;
    axisAngleTransform(&transform, axis, angle);
    rotatePolylines(object, polylineStride(object->polylineCount), transform);
}

void restoreLineObject(LineObject* object) {
    const int32_t count = countedPolylines(object);
    for (int32_t i = 0; i < count; ++i) {
        Polyline* polyline = object->polylines[i];
        // A negative point count is held to 0, so nothing is copied.
        std::copy_n(polyline->restPoints, std::max(polyline->pointCount, 0), polyline->points);
    }
}

void rotateLineObject(LineObject* object, const Transform* transform) {
    rotatePolylines(object, 1, *transform);
}
