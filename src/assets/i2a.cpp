#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets.h"

namespace {

constexpr int lastRecordIndex = i2aMaxRecords - 1;
constexpr int exitCannotOpen = -3;

Polyline* newPolyline(int32_t pointCount) {
    Polyline* polyline = static_cast<Polyline*>(std::malloc(sizeof(Polyline)));
    if (polyline == nullptr) {
        return nullptr;
    }
    const size_t bytes = std::max<size_t>(static_cast<size_t>(pointCount) * sizeof(Point3), 1);
    *polyline = Polyline{pointCount, static_cast<Point3*>(std::malloc(bytes)),
                         static_cast<Point3*>(std::malloc(bytes))};
    if (polyline->points == nullptr || polyline->restPoints == nullptr) {
        std::free(polyline->points);
        std::free(polyline->restPoints);
        std::free(polyline);
        return nullptr;
    }
    return polyline;
}

struct Walk {
    int records = 0;      // complete records read into polylines[0..records-1]
    bool cutShort = false;  // a record ran past the input or had an impossible point count
    bool outOfMemory = false;
};

// Reads records into object while fewer than `budget` bytes have been consumed and fewer than
// i2aMaxRecords records are read. Only complete records are kept.
Walk walkRecords(LineObject* object, const uint8_t* source, uint64_t budget, size_t size) {
    Walk walk;
    uint64_t consumed = 0;
    while (consumed < budget && walk.records < i2aMaxRecords) {
        const size_t left = size - static_cast<size_t>(consumed);
        if (left < sizeof(int32_t)) {
            walk.cutShort = true;
            break;
        }
        int32_t pointCount;
        const uint8_t* p = memRead(&pointCount, sizeof pointCount, 1, source + consumed);
        const size_t pointBytes = static_cast<size_t>(pointCount) * sizeof(Point3);
        if (pointCount < 0 || pointCount > i2aMaxPoints || left - sizeof pointCount < pointBytes) {
            walk.cutShort = true;
            break;
        }
        Polyline* polyline = newPolyline(pointCount);
        if (polyline == nullptr) {
            walk.outOfMemory = true;
            break;
        }
        memRead(polyline->points, sizeof(Point3), static_cast<size_t>(pointCount), p);
        std::memcpy(polyline->restPoints, polyline->points, pointBytes);
        object->polylines[walk.records++] = polyline;
        consumed += sizeof pointCount + pointBytes;
        if (walk.records - 1 >= lastRecordIndex) {
            break;
        }
    }
    return walk;
}

LineObject* newLineObject() {
    LineObject* object = static_cast<LineObject*>(std::calloc(1, sizeof(LineObject)));
    return object;
}

}  // namespace

LineObject* i2aLoadSized(const uint8_t* source, uint32_t budget, size_t size) {
    LineObject* object = newLineObject();
    if (object == nullptr) {
        return nullptr;
    }
    const Walk walk = walkRecords(object, source, budget, size);
    if (walk.outOfMemory) {
        i2aRelease(object);
        return nullptr;
    }
    // The last record read is not counted. A record cut short was never read whole: it is the one
    // left out, and every complete record before it counts.
    object->polylineCount = walk.cutShort ? walk.records : walk.records - 1;
    return object;
}

LineObject* i2aLoad(const uint8_t* source, uint32_t budget) {
    return i2aLoadSized(source, budget, SIZE_MAX);
}

LineObject* i2aLoadFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::perror(path);
        std::exit(exitCannotOpen);
    }
    std::vector<uint8_t> bytes;
    // Room for the whole file at once when it is a file of known length: no copy as it grows. A
    // folder opens too, and claims a length that is no length of anything.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.reserve(static_cast<size_t>(info.st_size));
    }
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    // A path that opens but cannot be read (a folder) is told as one that cannot be opened.
    if (std::ferror(file) != 0) {
        std::perror(path);
        std::exit(exitCannotOpen);
    }
    std::fclose(file);

    LineObject* object = newLineObject();
    if (object == nullptr) {
        return nullptr;
    }
    const Walk walk = walkRecords(object, bytes.data(), bytes.size(), bytes.size());
    if (walk.outOfMemory) {
        i2aRelease(object);
        return nullptr;
    }
    object->polylineCount = std::min(walk.records, lastRecordIndex);
    return object;
}

void i2aRelease(LineObject* object) {
    if (object == nullptr) {
        return;
    }
    for (Polyline* polyline : object->polylines) {
        if (polyline != nullptr) {
            std::free(polyline->points);
            std::free(polyline->restPoints);
            std::free(polyline);
        }
    }
    std::free(object);
}
