#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effects.h"
#include "lines.h"
#include "testobjects.h"

namespace {

constexpr PackedColor background = 0x00204060;
constexpr PackedColor pink = 0x00FFBFBF;

// What a pixel of the uniform background becomes when one line or side pixel lands on it once.
PackedColor glowAt(int offset) {
    const PackedColor line = averageColor(background, pink);
    return offset == 0 ? line : scaleColor(line, 255 - 8 * offset);
}

// Every pixel of the frame against `expected`, reporting the first few that differ.
void expectFrame(const TestFrame& frame, const std::function<PackedColor(int, int)>& expected,
                 const std::string& what) {
    int faults = 0;
    for (int y = 0; y < frameHeight && faults < 5; ++y) {
        for (int x = 0; x < frameWidth && faults < 5; ++x) {
            if (frame.at(x, y) != expected(x, y)) {
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex
                              << frame.at(x, y) << ", expected " << expected(x, y);
                ++faults;
            }
        }
    }
}

TEST(GlowLine, HalfLengthSegmentsWithTheirSidePixels) {
    // Horizontal: columns 170..469 (the far end, a whole number, is not drawn), two side rows
    // each way. Vertical: rows 90..389, three side columns each way.
    const struct {
        Point3 p1;
        Point3 p2;
        bool steep;
    } cases[] = {
        {{-0.5f, 0, 0}, {0.5f, 0, 0}, false},
        {{0.5f, 0, 0}, {-0.5f, 0, 0}, false},
        {{0, -0.5f, 0}, {0, 0.5f, 0}, true},
        {{0, 0.5f, 0}, {0, -0.5f, 0}, true},
    };
    for (const auto& c : cases) {
        TestFrame frame(background);
        glowLine(c.p1, c.p2, pink, 3);
        expectFrame(
            frame,
            [&](int x, int y) {
                if (!c.steep && x >= 170 && x <= 469 && std::abs(y - 240) <= 2) {
                    return glowAt(std::abs(y - 240));
                }
                if (c.steep && y >= 90 && y <= 389 && std::abs(x - 320) <= 3) {
                    return glowAt(std::abs(x - 320));
                }
                return background;
            },
            c.steep ? "steep" : "shallow");
    }
    EXPECT_EQ(glowAt(1), scaleColor(averageColor(background, pink), 247));
    EXPECT_EQ(glowAt(2), scaleColor(averageColor(background, pink), 239));
}

TEST(GlowLine, ThinLines) {
    // A shallow segment gets thickness - 1 side pixels each way, a steep one thickness.
    const struct {
        uint8_t thickness;
        bool steep;
        int halfWidth;
    } cases[] = {{0, false, 0}, {1, false, 0}, {0, true, 0}, {1, true, 1}};
    for (const auto& c : cases) {
        TestFrame frame(background);
        if (c.steep) {
            glowLine(Point3{0, -0.5f, 0}, Point3{0, 0.5f, 0}, pink, c.thickness);
        } else {
            glowLine(Point3{-0.5f, 0, 0}, Point3{0.5f, 0, 0}, pink, c.thickness);
        }
        expectFrame(
            frame,
            [&](int x, int y) {
                const int along = c.steep ? y : x;
                const int across = c.steep ? x - 320 : y - 240;
                const bool onLine =
                    c.steep ? along >= 90 && along <= 389 : along >= 170 && along <= 469;
                return onLine && std::abs(across) <= c.halfWidth ? glowAt(std::abs(across))
                                                                 : background;
            },
            "thickness " + std::to_string(c.thickness) + (c.steep ? " steep" : " shallow"));
    }
}

TEST(GlowLine, DrawsNothingForPointsAndSegmentsOutsideTheWindow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        Point3 p1;
        Point3 p2;
    } cases[] = {
        {"a single point", {0, 0, 0}, {0, 0, 0}},
        {"a single point off the centre", {0.3f, -0.2f, 0.004f}, {0.3f, -0.2f, 0.004f}},
        {"above row 15", {-0.5f, -0.8f, 0}, {0.5f, -0.76f, 0}},
        {"below row 465", {-0.5f, 0.8f, 0}, {0.5f, 0.9f, 0}},
        {"left of column 15", {-1.05f, -0.5f, 0}, {-1.1f, 0.5f, 0}},
        {"right of column 625", {1.05f, -0.5f, 0}, {1.2f, 0.5f, 0}},
        {"at the eye", {0.1f, 0.1f, -10}, {0.2f, 0.2f, 0}},
        {"not a number", {nan, 0, 0}, {0.2f, 0.2f, 0}},
        // Crosses the corner outside the window: each column cut puts its endpoint at row 13.
        {"through the top-left corner", {-1.4f, -0.36666667f, 0}, {-0.63333333f, -1.1333333f, 0}},
    };
    for (const auto& c : cases) {
        TestFrame frame(background);
        glowLine(c.p1, c.p2, pink, 9);
        expectFrame(
            frame, [](int, int) { return background; }, c.what);
    }
}

TEST(GlowLine, CutsASegmentCrossingTheTopAtRow17) {
    // From (170, -60) to (470, 240): slope 1, so the cut puts the first endpoint at (247, 17).
    TestFrame frame(background);
    glowLine(Point3{-0.5f, -1.0f, 0}, Point3{0.5f, 0, 0}, pink, 1);
    EXPECT_EQ(frame.at(247, 17), glowAt(0));
    EXPECT_EQ(frame.at(248, 17), glowAt(1));
    EXPECT_EQ(frame.at(246, 17), glowAt(1));
    EXPECT_EQ(frame.at(248, 18), glowAt(0));
    EXPECT_EQ(frame.at(469, 239), glowAt(0));
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            ASSERT_EQ(frame.at(x, y), background) << x << ", " << y;
        }
    }
}

TEST(GlowLine, PointsBeyondTheEyeAreMirroredThroughTheCentre) {
    // z = -15 gives f = -2: (0.1, 0, -15) lands on (260, 240), and y = -0.05 below it at row 270.
    TestFrame frame(background);
    glowLine(Point3{0.1f, 0, -15}, Point3{0.1f, -0.05f, -15}, pink, 0);
    expectFrame(
        frame,
        [](int x, int y) { return x == 260 && y >= 240 && y < 270 ? glowAt(0) : background; },
        "z = -15");
}

TEST(GlowLine, ThickLinesStayInsideTheFrame) {
    // Beyond thickness 14 the side pixels would leave the frame: those are skipped, and a steep
    // line near the right edge does not wrap into the next row.
    TestFrame frame(background);
    glowLine(Point3{1.0f, -0.5f, 0}, Point3{1.0f, 0.5f, 0}, pink, 40);
    glowLine(Point3{-0.5f, 0.7f, 0}, Point3{0.5f, 0.7f, 0}, pink, 40);
    for (int y = 0; y < frameHeight; ++y) {
        EXPECT_EQ(frame.at(0, y), background) << y;
    }
    EXPECT_EQ(frame.at(639, 200), glowAt(19));
    EXPECT_EQ(frame.at(300, 479), glowAt(29));
}

TEST(GlowLine, SideOffsetBeforeTruncationWhenShallowAfterWhenSteep) {
    // Row 15.5, thickness 17: a shallow segment truncates y - 15 = 0.5 and y - 16 = -0.5 both to
    // row 0, which is averaged twice; a steep segment on column 15.5 truncates first, so its
    // sixteenth side pixel (column -1) is skipped and column 0 is reached once.
    TestFrame frame(background);
    const float row = (15.5f - 240.0f) / 300.0f;
    glowLine(Point3{-0.5f, row, 0}, Point3{0.5f, row, 0}, pink, 17);
    const float column = (15.5f - 320.0f) / 300.0f;
    glowLine(Point3{column, 0.5f, 0}, Point3{column, 0.7f, 0}, pink, 16);

    EXPECT_EQ(frame.at(300, 0), scaleColor(averageColor(glowAt(15), pink), 255 - 8 * 16));
    EXPECT_EQ(frame.at(0, 420), glowAt(15));
}

TEST(ShadedLine, WeightsByTheSineOfTheDepth) {
    // Depth 0: the pixel takes the line colour. Depth pi/2: it takes its right-hand neighbour's
    // old colour, so a row of distinct pixels moves one column left.
    const auto stripe = [](int x, int y) { return static_cast<PackedColor>(x * 7 + y * 3); };
    // At depth pi/2 the projection narrows the segment to 190.36..449.64.
    const struct {
        float z;
        bool shifted;
        int first;
        int last;
    } cases[] = {{0.0f, false, 170, 469}, {1.5707964f, true, 190, 449}};
    for (const auto& c : cases) {
        TestFrame frame(0);
        for (int y = 0; y < frameHeight; ++y) {
            for (int x = 0; x < frameWidth; ++x) {
                frame.pixels[static_cast<size_t>(y) * frameWidth + x] = stripe(x, y);
            }
        }
        shadedLine(Point3{-0.5f, 0, c.z}, Point3{0.5f, 0, c.z}, 0x00FFFFFF);
        expectFrame(
            frame,
            [&](int x, int y) {
                if (y != 240 || x < c.first || x > c.last) {
                    return stripe(x, y);
                }
                return c.shifted ? stripe(x + 1, y) : 0x00FFFFFFu;
            },
            c.shifted ? "z = pi/2" : "z = 0");
    }
}

TEST(ShadedLine, OnBlackWhiteAtDepthZeroAndBlackAtAQuarterTurn) {
    for (const bool steep : {false, true}) {
        for (const float z : {0.0f, 1.5707964f}) {
            TestFrame frame(0);
            const Point3 p1 = steep ? Point3{0, -0.5f, z} : Point3{-0.5f, 0, z};
            const Point3 p2 = steep ? Point3{0, 0.5f, z} : Point3{0.5f, 0, z};
            shadedLine(p1, p2, 0x00FFFFFF);
            const PackedColor lit = z == 0.0f ? 0x00FFFFFFu : 0u;
            EXPECT_EQ(frame.at(320, 240), lit) << steep << " " << z;
            EXPECT_EQ(frame.at(320, steep ? 90 : 241), steep ? lit : 0u) << steep << " " << z;
        }
    }
}

TEST(DrawLineObject, DrawsTheVisitedPolylinesButNotTheLastCountedOne) {
    // Polyline i is a horizontal segment on its own row; a stride of 4 applies from 150 on.
    const struct {
        int count;
        std::function<bool(int)> drawn;
    } cases[] = {
        {1, [](int) { return false; }},
        {7, [](int i) { return i <= 5; }},
        {171, [](int i) { return i % 4 == 0 && i <= 168; }},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<Point3>> shapes;
        for (int i = 0; i < c.count + 1; ++i) {
            const float y = (20.5f + 2.0f * static_cast<float>(i) - 240.0f) / 300.0f;
            shapes.push_back({{-0.5f, y, 0}, {0.0f, y, 0}, {0.5f, y, 0}});
        }
        TestObject t(shapes, c.count);
        TestFrame frame(background);
        drawLineObject(t.object.get(), pink, 1);
        for (int i = 0; i < c.count + 1; ++i) {
            const int row = 20 + 2 * i;
            EXPECT_EQ(frame.at(300, row) != background, c.drawn(i)) << c.count << " polyline " << i;
        }
    }
}

// The drawing as written down, one pixel at a time with a bounds test for each: the oracle for
// the renderer's fast paths, which must give the same frame.
namespace reference {

struct Screen {
    float x;
    float y;
};

Screen project(Point3 p) {
    const float f = static_cast<float>(10.0 / (static_cast<double>(p.z) + 10.0));
    return {static_cast<float>(static_cast<double>(p.x) * 300.0 * static_cast<double>(f) + 320.0),
            static_cast<float>(static_cast<double>(p.y) * 300.0 * static_cast<double>(f) + 240.0)};
}

float asFloat(double v) { return static_cast<float>(v); }

bool clip(Screen* a, Screen* b) {
    if ((a->y < 15 && b->y < 15) || (a->y > 465 && b->y > 465) || (a->x < 15 && b->x < 15) ||
        (a->x > 625 && b->x > 625)) {
        return false;
    }
    if (static_cast<double>(b->x) - static_cast<double>(a->x) == 0.0) {
        if (b->y == a->y) return false;
        b->x = asFloat(static_cast<double>(b->x) + 0.0001);
    }
    const float m = asFloat((static_cast<double>(b->y) - a->y) / (static_cast<double>(b->x) - a->x));
    const float k = asFloat(static_cast<double>(a->y) - static_cast<double>(m) * a->x);
    for (Screen* s : {a, b}) {
        if (s->y < 15) *s = {asFloat((17.0 - k) / m), 17.0f};
        if (s->y > 465) *s = {asFloat((463.0 - k) / m), 463.0f};
    }
    for (Screen* s : {a, b}) {
        if (s->x < 15) {
            *s = {17.0f, asFloat(static_cast<double>(m) * 17.0 + k)};
        } else if (s->x > 625) {
            *s = {623.0f, asFloat(static_cast<double>(m) * 623.0 + k)};
        }
    }
    const auto inside = [](const Screen& s) { return s.x >= 15 && s.x <= 625 && s.y >= 15 && s.y <= 465; };
    return inside(*a) && inside(*b);
}

void put(int32_t x, int32_t y, PackedColor colour, int32_t i) {
    if (x < 0 || x >= frameWidth || y < 0 || y >= frameHeight) return;
    PackedColor& p = framebuffer[y * frameWidth + x];
    p = i == 0 ? averageColor(p, colour) : scaleColor(averageColor(p, colour), 255 - 8 * i);
}

void glowLine(Point3 p1, Point3 p2, PackedColor colour, int32_t thickness) {
    Screen a = project(p1);
    Screen b = project(p2);
    if (!clip(&a, &b)) return;
    const double dx = asFloat(static_cast<double>(b.x) - a.x);
    const double dy = asFloat(static_cast<double>(b.y) - a.y);
    if (std::fabs(dy) < std::fabs(dx)) {
        if (b.x < a.x) std::swap(a, b);
        const float k = asFloat(static_cast<double>(asFloat(static_cast<double>(b.y) - a.y)) /
                                asFloat(static_cast<double>(b.x) - a.x));
        float y = a.y;
        for (float x = a.x; x < b.x; x = asFloat(static_cast<double>(x) + 1.0)) {
            put(truncToInt32(x), truncToInt32(y), colour, 0);
            for (int32_t i = 1; i < thickness; ++i) {
                put(truncToInt32(x), truncToInt32(static_cast<double>(y) + i), colour, i);
                put(truncToInt32(x), truncToInt32(static_cast<double>(y) - i), colour, i);
            }
            y = asFloat(static_cast<double>(y) + k);
        }
    } else {
        if (b.y < a.y) std::swap(a, b);
        const float span = asFloat(static_cast<double>(b.y) - a.y);
        if (span == 0.0f) return;
        const float k = asFloat(static_cast<double>(asFloat(static_cast<double>(b.x) - a.x)) / span);
        float x = a.x;
        for (float y = a.y; y < b.y; y = asFloat(static_cast<double>(y) + 1.0)) {
            put(truncToInt32(x), truncToInt32(y), colour, 0);
            for (int32_t i = 1; i <= thickness; ++i) {
                put(truncToInt32(x) + i, truncToInt32(y), colour, i);
                put(truncToInt32(x) - i, truncToInt32(y), colour, i);
            }
            x = asFloat(static_cast<double>(x) + k);
        }
    }
}

}  // namespace reference

// Random segments over and beyond the window, at depths before and behind the eye, short and
// long, steep and shallow, drawn one over the other in every thickness up to and past the
// fast path's limit: the frame is the oracle's.
TEST(GlowLine, EveryThicknessDrawsWhatThePixelByPixelWalkDraws) {
    uint32_t seed = 7;
    const auto next = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<std::pair<Point3, Point3>> segments;
    for (int n = 0; n < 1500; ++n) {
        const Point3 a{next(-1.4f, 1.4f), next(-1.1f, 1.1f), next(-3.0f, 3.0f)};
        const float reach = n % 3 == 0 ? 1.0f : 0.02f;
        Point3 b{a.x + next(-reach, reach), a.y + next(-reach, reach), a.z + next(-0.1f, 0.1f)};
        if (n % 50 == 0) b.x = a.x;  // vertical
        if (n % 50 == 1) b.y = a.y;  // horizontal
        segments.emplace_back(a, b);
    }
    for (const uint8_t thickness : {0, 1, 2, 3, 4, 5, 8, 9, 13, 14, 15, 17, 40}) {
        TestFrame fast(background);
        for (const auto& [a, b] : segments) glowLine(a, b, pink, thickness);
        const std::vector<PackedColor> drawn = fast.pixels;
        TestFrame oracle(background);
        for (const auto& [a, b] : segments) reference::glowLine(a, b, pink, thickness);
        ASSERT_EQ(drawn, oracle.pixels) << "thickness " << int{thickness};
    }
}

// The same through drawLineObject, whose segments share their projected points and whose steep
// steps are drawn in batches across segments: wavy polylines that turn between steep and
// shallow, cross themselves and leave the window.
TEST(DrawLineObject, DrawsWhatTheSegmentsDrawOneByOne) {
    std::vector<std::vector<Point3>> shapes;
    for (int i = 0; i < 40; ++i) {
        std::vector<Point3> shape;
        for (int j = 0; j < 120; ++j) {
            const float a = 0.11f * static_cast<float>(j) + static_cast<float>(i);
            const float r = 0.05f + 0.03f * static_cast<float>(i);
            shape.push_back({r * std::cos(a) * (1.0f + 0.3f * std::sin(5.0f * a)), r * std::sin(3.0f * a),
                             i % 4 == 0 ? 0.5f : 0.01f * static_cast<float>(j % 7)});
        }
        shapes.push_back(shape);
    }
    TestObject t(shapes, 39);
    for (const uint8_t thickness : {2, 5, 9, 16}) {
        TestFrame fast(background);
        drawLineObject(t.object.get(), pink, thickness);
        const std::vector<PackedColor> drawn = fast.pixels;
        TestFrame oracle(background);
        for (int i = 0; i + 1 < 39; ++i) {
            for (size_t j = 0; j + 1 < shapes[i].size(); ++j) {
                reference::glowLine(shapes[i][j], shapes[i][j + 1], pink, thickness);
            }
        }
        ASSERT_EQ(drawn, oracle.pixels) << "thickness " << int{thickness};
    }
}

}  // namespace
