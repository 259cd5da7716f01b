/*
 * Checks the vector helpers against exact or tightly bounded results. axisAngleTransform builds
 * the nine-entry matrix and a zero translation. rotatePoint multiplies a point by the matrix as a
 * row vector and ignores the translation. translatePoint only adds the translation, and
 * transformPoint rotates first and then translates. normalizeVector and scaleTransform are checked
 * on their own, including the inputs they leave untouched.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lines.h"

namespace {

// The float nearest π/2 lies just above it, so its cosine is a tiny negative number, not zero.
constexpr float halfPi = 1.5707964f;

// The diagonal sits at matrix indices 0, 4 and 8, as the scaling test relies on.
Transform identityWithTranslation(float t0, float t1, float t2) {
    return Transform{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {t0, t1, t2}};
}

TEST(AxisAngleTransform, AngleZeroIsExactlyTheIdentityForAnyAxis) {
    // Every axis here has unit length, e.g. 0.48² + 0.6² + 0.64² = 1, so only an exact result at
    // angle 0 passes.
    const Point3 axes[] = {{0, 0, 1}, {1, 0, 0}, {0.6f, -0.8f, 0}, {-0.48f, 0.6f, 0.64f}};
    for (const Point3& axis : axes) {
        Transform t;
        axisAngleTransform(&t, axis, 0.0f);
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(t.matrix[k], identity[k]) << "m" << k;
        }
        for (float translation : t.translation) {
            EXPECT_EQ(translation, 0.0f);
        }
    }
}

// Under the row-vector product, x goes to -y and y goes to x, a clockwise turn in the x-y plane.
TEST(AxisAngleTransform, QuarterTurnAboutZTurnsRowVectorsClockwise) {
    Transform t;
    axisAngleTransform(&t, Point3{0, 0, 1}, halfPi);

    Point3 p{1, 0, 0};
    rotatePoint(&p, &t);
    // cos of the float nearest pi/2, rounded to a float.
    EXPECT_EQ(p.x, -4.371139e-08f);
    EXPECT_EQ(p.y, -1.0f);
    EXPECT_EQ(p.z, 0.0f);

    Point3 q{0, 1, 0};
    rotatePoint(&q, &t);
    EXPECT_EQ(q.x, 1.0f);
    // q.y picks up the same cosine of about -4.4e-8 that p.x does, so it is only bounded, not
    // exact.
    EXPECT_NEAR(q.y, 0.0f, 1e-7f);
}

TEST(AxisAngleTransform, ThirdTurnAboutTheDiagonalCyclesTheAxesBackwards) {
    // A right-handed turn by 2pi/3 about (1,1,1) takes x to y; the row-vector product turns the
    // other way and takes x to z. A misplaced entry of the matrix breaks this.
    Point3 axis{1, 1, 1};
    normalizeVector(&axis);
    Transform t;
    axisAngleTransform(&t, axis, 2.0943952f);
    const Point3 from[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Point3 to[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; ++k) {
        Point3 p = from[k];
        rotatePoint(&p, &t);
        EXPECT_NEAR(p.x, to[k].x, 1e-6f) << k;
        EXPECT_NEAR(p.y, to[k].y, 1e-6f) << k;
        EXPECT_NEAR(p.z, to[k].z, 1e-6f) << k;
    }
}

// The cutoff for tiny vectors lies between 5e-8 and 1e-7; the zero vector comes back unchanged
// rather than divided by zero.
TEST(NormalizeVector, ScalesToUnitLengthOrLeavesTinyVectorsAlone) {
    struct Case {
        Point3 in;
        Point3 out;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{5e-8f, 0, 0}, {5e-8f, 0, 0}},
        {{0, 0, -2}, {0, 0, -1}},
        // The float nearest 1e-7, just above it: normalised.
        {{1e-7f, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        Point3 v = c.in;
        normalizeVector(&v);
        EXPECT_EQ(v.x, c.out.x) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_EQ(v.y, c.out.y) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_EQ(v.z, c.out.z) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

TEST(NormalizeVector, LeavesANotANumberVectorAsItIs) {
    Point3 v{std::nanf(""), 1, 2};
    normalizeVector(&v);
    EXPECT_TRUE(std::isnan(v.x));
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, 2.0f);
}

// The off-diagonal 5 and the translation must survive unchanged.
TEST(ScaleTransform, ScalesTheDiagonalOnly) {
    Transform t = identityWithTranslation(1, 2, 3);
    t.matrix[1] = 5;
    scaleTransform(&t, 2);
    const float expected[9] = {2, 5, 0, 0, 2, 0, 0, 0, 2};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(t.matrix[k], expected[k]) << "m" << k;
    }
    EXPECT_EQ(t.translation[0], 1.0f);
    EXPECT_EQ(t.translation[1], 2.0f);
    EXPECT_EQ(t.translation[2], 3.0f);
}

// p rotates to (-4.37e-8, -1, 0), and adding 10 rounds the tiny x term away, giving exactly 10.
// translatePoint gives 1 + 10 = 11 with no rotation.
TEST(TransformPoint, RotatesFirstThenTranslates) {
    Transform t;
    axisAngleTransform(&t, Point3{0, 0, 1}, halfPi);
    t.translation[0] = 10;

    Point3 p{1, 0, 0};
    transformPoint(&p, &t);
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, -1.0f);
    EXPECT_EQ(p.z, 0.0f);

    Point3 q{1, 0, 0};
    translatePoint(&q, &t);
    EXPECT_EQ(q.x, 11.0f);
    EXPECT_EQ(q.y, 0.0f);
}

TEST(RotatePoint, IgnoresTheTranslation) {
    const Transform t = identityWithTranslation(7, 8, 9);
    Point3 p{1.5f, -2.5f, 0.25f};
    rotatePoint(&p, &t);
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.5f);
    EXPECT_EQ(p.z, 0.25f);
}

}  // namespace
