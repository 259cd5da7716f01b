// What both i2a targets check of a LineObject: its counted polylines are the records at the start
// of the input, in order, with restPoints equal to points; the records read after them (the one
// not counted) are readable whole; every entry past those is empty.
#pragma once

#include <algorithm>

#include "assets.h"
#include "fuzzcheck.h"

// The record at `at` of an input of `size` bytes, when it is there whole and its point count is one
// the loaders take; its point count in *points.
inline bool wholeRecordAt(const uint8_t* input, size_t size, size_t at, int32_t* points) {
    if (size - at < sizeof(int32_t)) {
        return false;
    }
    std::memcpy(points, input + at, sizeof(int32_t));
    return *points >= 0 && *points <= i2aMaxPoints &&
           (size - at - sizeof(int32_t)) / sizeof(Point3) >= static_cast<size_t>(*points);
}

// Checks the object against the input; returns where the first record not counted starts.
inline size_t checkLineObject(const LineObject* object, const uint8_t* input, size_t size) {
    fuzzCheck(object->polylineCount >= -1 && object->polylineCount < i2aMaxRecords,
              "polylineCount outside -1..1998");
    size_t at = 0;
    for (int i = 0; i < object->polylineCount; ++i) {
        const Polyline* polyline = object->polylines[i];
        fuzzCheck(polyline != nullptr, "a counted polyline is missing");
        int32_t points = 0;
        fuzzCheck(wholeRecordAt(input, size, at, &points), "a counted record is not in the input");
        fuzzCheck(polyline->pointCount == points, "a pointCount differs from its record");
        const size_t bytes = static_cast<size_t>(points) * sizeof(Point3);
        fuzzCheck(std::memcmp(polyline->points, input + at + sizeof(int32_t), bytes) == 0,
                  "points differ from their record");
        fuzzCheck(std::memcmp(polyline->restPoints, polyline->points, bytes) == 0,
                  "restPoints differ from points");
        at += sizeof(int32_t) + bytes;
    }
    const int read = std::max(object->polylineCount, 0);
    for (int i = read; i < lineObjectCapacity; ++i) {
        const Polyline* polyline = object->polylines[i];
        if (i > read) {
            fuzzCheck(polyline == nullptr, "a polyline past the records read");
        } else if (polyline != nullptr) {
            const size_t bytes = static_cast<size_t>(polyline->pointCount) * sizeof(Point3);
            readAll(polyline->points, bytes);
            readAll(polyline->restPoints, bytes);
        }
    }
    return at;
}
