#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lines.h"
#include "testobjects.h"
#include "timing.h"

namespace {

// Sets the music clock for one test and puts it back to 0 afterwards.
struct MusicTimeAt {
    explicit MusicTimeAt(float t) { musicTime = t; }
    ~MusicTimeAt() { musicTime = 0.0f; }
};

// `count` polylines of three points each, all distinct, none of them zero.
std::vector<std::vector<Point3>> shapes(int count) {
    std::vector<std::vector<Point3>> result;
    for (int i = 0; i < count; ++i) {
        const float base = 0.01f * static_cast<float>(i + 1);
        result.push_back({{base, -0.5f, 0.004f}, {0.3f, base, 0.004f}, {-base, 0.25f, 0.004f}});
    }
    return result;
}

bool samePoints(const std::vector<Point3>& a, const std::vector<Point3>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Point3)) == 0;
}

// Moves every working point away from its rest point, so that a reset shows.
void disturb(TestObject* t) {
    for (auto& polyline : t->points) {
        for (Point3& p : polyline) {
            p = Point3{p.x + 1.0f, p.y - 1.0f, 5.0f};
        }
    }
}

TEST(PolylineStride, FollowsThePolylineCount) {
    const struct {
        int32_t count;
        int32_t stride;
    } cases[] = {{-1, 1},   {0, 1},    {1, 1},     {149, 1},   {150, 4},  {399, 4},
                 {400, 20}, {999, 20}, {1000, 50}, {1678, 50}, {1998, 50}};
    for (const auto& c : cases) {
        EXPECT_EQ(polylineStride(c.count), c.stride) << c.count;
    }
}

TEST(LineObjectOperations, LeaveEmptyObjectsAndTheUncountedRecordAlone) {
    // The loader leaves its last record in place but uncounted; nothing may reach it.
    const MusicTimeAt time(3.0f);
    for (int32_t count : {0, -1}) {
        TestObject t(shapes(1), count);
        disturb(&t);
        const auto before = t.points;
        Transform turn;
        axisAngleTransform(&turn, Point3{0, 0, 1}, 1.0f);
        TestFrame frame(0x00112233);

        waveLineObject(t.object.get(), 12, 23.4f, 13.1f);
        spinLineObject(t.object.get(), 10, 12, 12, 0.5f);
        restoreLineObject(t.object.get());
        rotateLineObject(t.object.get(), &turn);
        drawLineObject(t.object.get(), 0x00FFBFBF, 5);

        EXPECT_TRUE(samePoints(t.points[0], before[0])) << count;
        for (PackedColor pixel : frame.pixels) {
            ASSERT_EQ(pixel, 0x00112233u) << count;
        }
    }
}

TEST(WaveLineObject, AtTimeZeroRestoresXYAndFlattensDepth) {
    const MusicTimeAt time(0.0f);
    TestObject t(shapes(5), 5);
    disturb(&t);
    waveLineObject(t.object.get(), 12, 23.4f, 13.1f);
    for (int i = 0; i < 5; ++i) {
        for (size_t j = 0; j < t.points[i].size(); ++j) {
            EXPECT_EQ(t.points[i][j].x, t.restPoints[i][j].x);
            EXPECT_EQ(t.points[i][j].y, t.restPoints[i][j].y);
            EXPECT_EQ(t.points[i][j].z, 0.0f);
        }
    }
}

TEST(WaveLineObject, WithoutAmplitudeFlattensToZero) {
    const MusicTimeAt time(41.25f);
    TestObject t(shapes(5), 5);
    disturb(&t);
    waveLineObject(t.object.get(), 12, 0.0f, 13.1f);
    for (const auto& polyline : t.points) {
        for (const Point3& p : polyline) {
            EXPECT_EQ(p.z, 0.0f);
        }
    }
}

TEST(WaveLineObject, GivesEachPolylineItsOwnDepthEvaluatedInDouble) {
    // sin(7.5 / ((i + 13.1) / 12)) * 23.4 in double precision, rounded to a float; evaluating in
    // single precision gives -19.939663 for polyline 4.
    const MusicTimeAt time(7.5f);
    TestObject t(shapes(171), 171);
    waveLineObject(t.object.get(), 12, 23.4f, 13.1f);
    const struct {
        int polyline;
        float z;
    } cases[] = {{0, 12.961305f}, {4, -19.939665f}, {8, -21.101042f}};
    for (const auto& c : cases) {
        for (const Point3& p : t.points[c.polyline]) {
            EXPECT_EQ(p.z, c.z) << c.polyline;
        }
    }
}

TEST(LineObjectAnimation, WaveAndSpinVisitOnlyEveryStrideThPolyline) {
    // 171 polylines: stride 4, so 0, 4, ..., 168 move and the rest keep their points.
    const MusicTimeAt time(7.5f);
    for (bool spin : {false, true}) {
        TestObject t(shapes(171), 171);
        disturb(&t);
        const auto before = t.points;
        if (spin) {
            spinLineObject(t.object.get(), 10, 12, 12, 0.5f);
        } else {
            waveLineObject(t.object.get(), 12, 23.4f, 13.1f);
        }
        for (int i = 0; i < 171; ++i) {
            EXPECT_EQ(samePoints(t.points[i], before[i]), i % 4 != 0)
                << "spin " << spin << " " << i;
        }
    }
}

TEST(SpinLineObject, AngleZeroLeavesEveryPointBitIdentical) {
    const MusicTimeAt time(123.456f);
    TestObject t(shapes(20), 20);
    disturb(&t);
    const auto before = t.points;
    spinLineObject(t.object.get(), 10, 12, 12, 0.0f);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(samePoints(t.points[i], before[i])) << i;
    }
}

TEST(SpinLineObject, TurnsAboutTheAxisTheMusicTimeGives) {
    // At t = 5 with a = 10, b = 20, c = 40 the axis is
    // (sin(pi sin(t/a)), cos(pi cos(t/c)), cos(pi sin(t/b))) before normalising: a point on it
    // stays where it is, whatever the angle; a point off it moves.
    const MusicTimeAt time(5.0f);
    const Point3 axis{0.99791181f, -0.99969959f, 0.71285015f};
    TestObject t({{axis, {axis.z, 0, -axis.x}}}, 1);
    spinLineObject(t.object.get(), 10, 20, 40, 1.25f);
    EXPECT_NEAR(t.points[0][0].x, axis.x, 2e-6f);
    EXPECT_NEAR(t.points[0][0].y, axis.y, 2e-6f);
    EXPECT_NEAR(t.points[0][0].z, axis.z, 2e-6f);
    EXPECT_GT(std::fabs(t.points[0][1].y), 0.1f);
}

TEST(SpinLineObject, TurnsThePointsAsTheyStand) {
    // Two half turns make a whole one: the second starts where the first ended.
    const MusicTimeAt time(0.0f);
    TestObject t({{{1, 0, 0}}}, 1);
    spinLineObject(t.object.get(), 10, 12, 12, singlePi / 2);
    spinLineObject(t.object.get(), 10, 12, 12, singlePi / 2);
    // At time 0 the axis is (0, -1, 1) normalised, and a half turn about it takes x to -x.
    EXPECT_NEAR(t.points[0][0].x, -1.0f, 1e-6f);
    EXPECT_NEAR(t.points[0][0].y, 0.0f, 1e-6f);
    EXPECT_NEAR(t.points[0][0].z, 0.0f, 1e-6f);
}

TEST(RestoreLineObject, AfterWaveAndSpinEveryCountedPolylineIsAtRest) {
    const MusicTimeAt time(77.0f);
    TestObject t(shapes(172), 171);
    disturb(&t);
    const auto uncounted = t.points[171];
    waveLineObject(t.object.get(), 12, 23.4f, 13.1f);
    spinLineObject(t.object.get(), 10, 12, 12, 0.4f);
    restoreLineObject(t.object.get());
    for (int i = 0; i < 171; ++i) {
        EXPECT_TRUE(samePoints(t.points[i], t.restPoints[i])) << i;
    }
    EXPECT_TRUE(samePoints(t.points[171], uncounted));
}

TEST(RotateLineObject, TurnsEveryCountedPolylineWhateverTheStride) {
    TestObject t(shapes(172), 171);
    Transform turn;
    axisAngleTransform(&turn, Point3{0, 0, 1}, singlePi);
    rotateLineObject(t.object.get(), &turn);
    for (int i = 0; i < 171; ++i) {
        for (size_t j = 0; j < t.points[i].size(); ++j) {
            EXPECT_NEAR(t.points[i][j].x, -t.restPoints[i][j].x, 1e-6f) << i;
            EXPECT_NEAR(t.points[i][j].y, -t.restPoints[i][j].y, 1e-6f) << i;
        }
    }
    EXPECT_TRUE(samePoints(t.points[171], t.restPoints[171]));
}

}  // namespace
