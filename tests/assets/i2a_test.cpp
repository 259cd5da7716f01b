// The line-object loaders: the budget rule, the dropped last record, the caps, and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "exitstatus.h"
#include "assets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends a record of n points whose coordinates tell record and point apart.
void appendRecord(Bytes& b, int32_t n, int tag) {
    // A record is a 4-byte point count followed by 12 bytes per point; a negative count reserves
    // no point bytes because of the max, so it becomes a bare 4-byte record, and the loop below
    // does not run.
    const size_t at = b.size();
    b.resize(at + 4 + 12 * static_cast<size_t>(std::max(n, 0)));
    std::memcpy(b.data() + at, &n, 4);
    for (int i = 0; i < n; ++i) {
        // x carries the record's tag and y the point's index, so a later check can tell which
        // record and which point landed in a slot; z is the same for every point.
        const Point3 p{static_cast<float>(tag), static_cast<float>(i), 0.004f};
        std::memcpy(b.data() + at + 4 + 12 * i, &p, 12);
    }
}

// Tags count up from 0 in order, so record k of the stream has x == k in every point.
Bytes stream(std::initializer_list<int32_t> pointCounts) {
    Bytes b;
    int tag = 0;
    for (int32_t n : pointCounts) {
        appendRecord(b, n, tag++);
    }
    return b;
}

// Releases the loaded object when it leaves scope, so each loop pass frees its object before the
// next load.
struct Loaded {
    LineObject* object;
    explicit Loaded(LineObject* o) : object(o) {}
    ~Loaded() { i2aRelease(object); }
};

TEST(I2aLoad, BudgetAndTheDroppedLastRecord) {
    // Record sizes are 4 + 12n: 88, 40, 4, 64, 28, 112 and 52 bytes, 388 in all.
    const Bytes seven = stream({7, 3, 0, 5, 2, 9, 4});
    const uint32_t sevenBytes = static_cast<uint32_t>(seven.size());
    Bytes withNext = seven;
    appendRecord(withNext, 7, 99);  // the next object in memory begins with 88 bytes
    struct Case {
        const char* what;
        const Bytes* data;
        uint32_t budget;
        int32_t count;
    };
    const Bytes one = stream({7});
    // The cases expect one less than the number of records that start below the budget. Budget 88
    // reads record 1 and keeps 0. Budget 98 starts records at 0 and 88 and keeps 1. Budget 0
    // starts none and gives -1. Budget 424 starts eight records, the last at 388 in the appended
    // one, and keeps 7.
    const Case cases[] = {
        {"one record of 7 points (88 bytes)", &one, 88, 0},
        {"seven records read exactly", &seven, sevenBytes, 6},
        {"budget 0", &seven, 0, -1},
        {"budget ending inside record 2", &seven, 88 + 10, 1},
        {"budget 36 over reads the next object's record and drops it", &withNext, sevenBytes + 36, 7},
    };
    for (const Case& c : cases) {
        // i2aLoad gets no input length, so the last case needs the appended record to be present
        // in memory.
        Loaded l(i2aLoad(c.data->data(), c.budget));
        ASSERT_NE(l.object, nullptr) << c.what;
        EXPECT_EQ(l.object->polylineCount, c.count) << c.what;
    }
}

TEST(I2aLoad, CountedPolylinesHoldTheRecordsWithRestPointsEqual) {
    const Bytes seven = stream({7, 3, 0, 5, 2, 9, 4});
    Loaded l(i2aLoad(seven.data(), static_cast<uint32_t>(seven.size())));
    const int counts[] = {7, 3, 0, 5, 2, 9};
    for (int i = 0; i < 6; ++i) {
        const Polyline* p = l.object->polylines[i];
        ASSERT_EQ(p->pointCount, counts[i]);
        for (int k = 0; k < p->pointCount; ++k) {
            EXPECT_EQ(p->points[k].x, static_cast<float>(i));
            EXPECT_EQ(p->points[k].y, static_cast<float>(k));
            EXPECT_EQ(p->points[k].z, 0.004f);
        }
        // Each counted polyline starts with its rest points equal to its points, byte for byte.
        EXPECT_EQ(std::memcmp(p->points, p->restPoints, sizeof(Point3) * p->pointCount), 0);
    }
}

// There are 2500 records of 16 bytes each. polylines[1998] is filled with record 1998 while the
// count stops at 1998, so 1999 records are stored, the last one uncounted, and slot 1999 stays
// empty.
TEST(I2aLoad, StopsAfter1999Records) {
    Bytes many;
    for (int i = 0; i < 2500; ++i) {
        appendRecord(many, 1, i);
    }
    Loaded l(i2aLoad(many.data(), static_cast<uint32_t>(many.size())));
    EXPECT_EQ(l.object->polylineCount, 1998);
    EXPECT_EQ(l.object->polylines[1998]->points[0].x, 1998.0f);
    EXPECT_EQ(l.object->polylines[1999], nullptr);
}

TEST(I2aLoad, RecordsCutShortOrImpossibleAreNotCounted) {
    // stream({2, 3}) is 28 + 40 bytes; cutting 5 bytes ends the second record inside its last
    // point.
    Bytes truncated = stream({2, 3});
    truncated.resize(truncated.size() - 5);
    Bytes countOnly = stream({2});
    // The two extra bytes are half of a point count.
    countOnly.insert(countOnly.end(), {1, 0});
    struct Case {
        const char* what;
        Bytes data;
        uint32_t budget;
        int32_t count;
    };
    // With the input length given, the cases expect no dropped record: an input that ends exactly
    // after complete records keeps them all (2). A short, negative or over-limit record ends the
    // count at the records before it.
    const Case cases[] = {
        {"second record ends early", truncated, 1000, 1},
        {"input ends inside a point count", countOnly, 1000, 1},
        {"budget past the input's end", stream({2, 3}), 1000, 2},
        {"negative point count", stream({2, 1, -4, 3}), 1000, 2},
        {"absurd point count", stream({2, i2aMaxPoints + 1}), 1000, 1},
    };
    for (const Case& c : cases) {
        Loaded l(i2aLoadSized(c.data.data(), c.budget, c.data.size()));
        ASSERT_NE(l.object, nullptr) << c.what;
        EXPECT_EQ(l.object->polylineCount, c.count) << c.what;
        // Only the slot two past the last counted polyline is checked to be empty; the slot right
        // after the counted ones may hold the uncounted record.
        EXPECT_EQ(l.object->polylines[c.count + 1], nullptr) << c.what;
    }
}

// The process id in the name keeps test processes running at the same time from sharing a file.
// The temporary stream is closed at the end of the statement, so the data is on disk before the
// path is returned.
std::string writeScratch(const std::string& name, const Bytes& data) {
    const auto path = std::filesystem::path(testing::TempDir()) /
                      ("ombix_i2a_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path.string();
}

// Unlike the memory loader, the cases expect every complete record to count: an empty file gives
// 0, not -1. The 1998 cap still applies.
TEST(I2aLoadFile, EveryCompleteRecordCounts) {
    Bytes many;
    for (int i = 0; i < 2500; ++i) {
        appendRecord(many, 1, i);
    }
    Bytes endsInside = stream({7, 3, 2});
    endsInside.resize(endsInside.size() - 1);
    struct Case {
        const char* what;
        Bytes data;
        int32_t count;
    };
    const Case cases[] = {
        {"five records", stream({7, 3, 0, 5, 2}), 5},
        {"empty file", {}, 0},
        {"ends inside the third record", endsInside, 2},
        {"2500 records", many, 1998},
    };
    for (const Case& c : cases) {
        const std::string path = writeScratch("records", c.data);
        Loaded l(i2aLoadFile(path.c_str()));
        // The file is removed before the assertions, so a failing ASSERT leaves nothing behind.
        std::filesystem::remove(path);
        ASSERT_NE(l.object, nullptr) << c.what;
        EXPECT_EQ(l.object->polylineCount, c.count) << c.what;
    }
}

TEST(I2aLoadFileDeathTest, UnopenableOrUnreadablePathEndsTheProgramWithStatusMinus3) {
    // The expected message is the path, a colon and the system's error text, and the exit status
    // is whatever reportedStatus gives for -3.
    EXPECT_EXIT(i2aLoadFile("/nonexistent/obj.i2a"), testing::ExitedWithCode(reportedStatus(-3)),
                "^/nonexistent/obj.i2a: No such file or directory\n$");
    // A folder opens on some systems, and its length as a file system reports it is no length to
    // allocate; on others it does not open. Either way it is reported as a file that cannot be read.
    const std::string folder = testing::TempDir();
    EXPECT_EXIT(i2aLoadFile(folder.c_str()), testing::ExitedWithCode(reportedStatus(-3)), ": .+\n$");
}

}  // namespace
