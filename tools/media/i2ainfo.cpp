// i2ainfo FILE [BUDGET]: the records of an i2a file, and how many the memory loader counts with
// that byte budget (the file's length when none is given).
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets.h"
#include "mediacommands.h"

namespace {

// Base 0 lets strtoull take decimal, 0x hex or leading-0 octal. A leading '-' is refused because
// strtoull would negate it and wrap "-1" to a huge value. Trailing text, a range error or anything
// above UINT32_MAX also fails.
bool parseBudget(const std::string& text, uint32_t* budget) {
    if (text.empty() || text[0] == '-') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > UINT32_MAX) {
        return false;
    }
    *budget = static_cast<uint32_t>(v);
    return true;
}

// The finite values give the range; NaN and the infinities are counted apart, since no range
// holds them.
struct Range {
    // With low at FLT_MAX and high at -FLT_MAX, the first finite value sets both bounds.
    float low = FLT_MAX;
    float high = -FLT_MAX;
    int64_t finite = 0;
    int64_t notFinite = 0;
    void add(float v) {
        if (!std::isfinite(v)) {
            notFinite += 1;
            return;
        }
        finite += 1;
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

void printRange(const char* axis, const Range& r) {
    // With no finite value, low and high still hold their starting sentinels, so no range is
    // printed.
    if (r.finite > 0) {
        std::printf("%s: %.6g .. %.6g", axis, r.low, r.high);
    } else {
        std::printf("%s: no finite value", axis);
    }
    if (r.notFinite > 0) std::printf(" (%lld NaN or infinite)", static_cast<long long>(r.notFinite));
    std::printf("\n");
}

}  // namespace

int runI2aInfo(const Args& args) {
    const char* usage = "FILE [BUDGET]";
    if (args.empty() || args.size() > 2) {
        return usageError("i2ainfo", usage);
    }
    uint32_t budget = 0;
    if (args.size() == 2 && !parseBudget(args[1], &budget)) {
        std::fprintf(stderr, "ombix-media: budget \"%s\" is not a byte count of 0..4294967295\n",
                     args[1].c_str());
        return usageError("i2ainfo", usage);
    }
    std::vector<uint8_t> file;
    if (!readMediaFile(args[0], &file)) {
        return exitFailed;
    }
    // Without a BUDGET the file length serves, clamped to UINT32_MAX so the cast cannot wrap on a
    // file of 4 GiB or more.
    if (args.size() == 1) {
        budget = static_cast<uint32_t>(std::min<size_t>(file.size(), UINT32_MAX));
    }
    std::printf("file: %s (%zu bytes)\n", args[0].c_str(), file.size());

    int records = 0;
    int64_t points = 0;
    int32_t mostPoints = 0;
    Range x, y, z;
    size_t at = 0;
    // Each record is a 4-byte int32 point count, copied in host byte order, followed by that many
    // Point3. The walk stops once fewer than 4 bytes remain.
    while (file.size() - at >= 4) {
        int32_t n;
        std::memcpy(&n, file.data() + at, 4);
        // Counting the whole points left and comparing that with n avoids multiplying n by
        // sizeof(Point3). A negative count, one above i2aMaxPoints, or one that would run past the
        // end all stop the walk.
        if (n < 0 || n > i2aMaxPoints || (file.size() - at - 4) / sizeof(Point3) < static_cast<size_t>(n)) {
            std::printf("record %d at %zu: point count %d does not fit the file; reading stops\n",
                        records + 1, at, n);
            break;
        }
        for (int i = 0; i < n; ++i) {
            Point3 p;
            // Copied out with memcpy, since a record's offset in the buffer need not suit Point3's
            // alignment.
            std::memcpy(&p, file.data() + at + 4 + i * sizeof(Point3), sizeof p);
            x.add(p.x);
            y.add(p.y);
            z.add(p.z);
        }
        ++records;
        points += n;
        mostPoints = std::max(mostPoints, n);
        at += 4 + static_cast<size_t>(n) * sizeof(Point3);
    }
    if (at < file.size()) {
        std::printf("bytes after the last complete record: %zu\n", file.size() - at);
    }
    std::printf("records: %d\npoints: %lld\nmost points in a record: %d\n", records,
                static_cast<long long>(points), mostPoints);

    // The loader counts with the byte budget, so its polylineCount can differ from the records
    // walked above. A null result is reported as running out of memory.
    LineObject* object = i2aLoadSized(file.data(), budget, file.size());
    if (object == nullptr) {
        std::fprintf(stderr, "ombix-media: out of memory loading %s\n", args[0].c_str());
        return exitFailed;
    }
    std::printf("polylineCount with budget %u: %d\n", budget, object->polylineCount);
    i2aRelease(object);
    // Ranges are shown only when some record held points.
    if (points > 0) {
        printRange("x", x);
        printRange("y", y);
        printRange("z", z);
    }
    return 0;
}
