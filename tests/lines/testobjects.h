// Hand-built line objects and a frame to draw them into, for the renderer's tests.
#pragma once

#include <memory>
#include <vector>

#include "lines.h"

// Owns a LineObject and the storage of its polylines. Every polyline given is stored; the first
// `counted` of them are counted, as the loader leaves its last record in place but uncounted.
struct TestObject {
    std::unique_ptr<LineObject> object = std::make_unique<LineObject>();
    std::vector<std::unique_ptr<Polyline>> polylines;
    std::vector<std::vector<Point3>> points;
    std::vector<std::vector<Point3>> restPoints;

    TestObject(const std::vector<std::vector<Point3>>& shapes, int counted)
        : points(shapes), restPoints(shapes) {
        object->polylineCount = counted;
        for (size_t i = 0; i < shapes.size(); ++i) {
            auto polyline = std::make_unique<Polyline>();
            polyline->pointCount = static_cast<int32_t>(shapes[i].size());
            polyline->points = points[i].data();
            polyline->restPoints = restPoints[i].data();
            object->polylines[i] = polyline.get();
            polylines.push_back(std::move(polyline));
        }
    }
};

// Points into a frame of its own while it lives.
struct TestFrame {
    std::vector<PackedColor> pixels;

    explicit TestFrame(PackedColor fill) : pixels(framePixels, fill) {
        framebuffer = pixels.data();
    }
    ~TestFrame() { framebuffer = nullptr; }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    PackedColor at(int x, int y) const { return pixels[static_cast<size_t>(y) * frameWidth + x]; }
};
