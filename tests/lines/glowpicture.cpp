// Draws two test objects the way the scenes do, in their two colours over a dark ground, and
// writes the frame to the PNG file named on the command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "lines.h"
#include "pngfile.h"
#include "testobjects.h"
#include "timing.h"

namespace {

// Concentric flower outlines and a few spokes, flat at a small depth like the real drawings.
std::vector<std::vector<Point3>> flower(float size, int petals) {
    // Each of the six rings has radius size * (0.35 + 0.13 * ring); for size 0.9 that runs from
    // 0.315 for ring 0 to 0.9 for ring 5.
    std::vector<std::vector<Point3>> shapes;
    for (int ring = 0; ring < 6; ++ring) {
        std::vector<Point3> outline;
        const float radius = size * (0.35f + 0.13f * static_cast<float>(ring));
        // k runs to 160 inclusive, so each outline has 161 points and the last one (a = 2π) lands
        // on the first, closing the loop.
        for (int k = 0; k <= 160; ++k) {
            const double a = 2.0 * std::numbers::pi * k / 160.0;
            // r swings between half the ring radius and the full radius, and peaks `petals` times
            // around the ring.
            const double r = radius * (0.75 + 0.25 * std::cos(petals * a));
            outline.push_back(
                {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.004f});
        }
        shapes.push_back(outline);
    }
    // Spoke angles 2π * spoke / petals are exactly where cos(petals * a) is 1, so each spoke ends
    // on a petal tip of the outermost ring, at distance `size`.
    for (int spoke = 0; spoke < petals; ++spoke) {
        const double a = 2.0 * std::numbers::pi * spoke / petals;
        shapes.push_back({{0, 0, 0.004f},
                          {static_cast<float>(size * std::cos(a)),
                           static_cast<float>(size * std::sin(a)), 0.004f}});
    }
    return shapes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <music time> <out.png>\n", argv[0]);
        return 2;
    }
    // atof gives 0 for text that is not a number, so a bad time still draws a frame.
    musicTime = static_cast<float>(std::atof(argv[1]));

    TestFrame frame(0);
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            // shade runs from 10 on row 0 to 29 on row 479 (479 * 20 / 480 = 19); the low byte
            // gets twice the shade.
            const int shade = 10 + y * 20 / frameHeight;
            frame.pixels[static_cast<size_t>(y) * frameWidth + x] =
                static_cast<PackedColor>((shade << 16) | (shade << 8) | (shade * 2));
        }
    }

    const auto pinkShapes = flower(0.9f, 5);
    // All shapes but the last are counted, as a loaded object leaves its last record uncounted;
    // for the pink flower that is 10 of its 11 shapes.
    TestObject pink(pinkShapes, static_cast<int>(pinkShapes.size()) - 1);
    const auto blueShapes = flower(0.55f, 7);
    TestObject blue(blueShapes, static_cast<int>(blueShapes.size()) - 1);

    // angle stays within -0.5..0.5, and the blue object spins by its negative.
    const float angle = static_cast<float>(std::sin(static_cast<double>(musicTime) / 20.0) * 0.5);
    // Each object is waved, then spun, then drawn; blue is drawn second, so it lies over pink
    // where they meet.
    waveLineObject(pink.object.get(), 12, 23.4f, 13.1f);
    spinLineObject(pink.object.get(), 10, 12, 12, angle);
    drawLineObject(pink.object.get(), 0x00FFBFBF, 5);
    waveLineObject(blue.object.get(), 12, 8.0f, 13.1f);
    spinLineObject(blue.object.get(), 10, 12, 12, -angle);
    drawLineObject(blue.object.get(), 0x00BFBFFF, 9);

    std::string error;
    // The row stride passed is frameWidth, since the frame's rows are packed with no padding.
    if (!writePng(argv[2], frame.pixels.data(), frameWidth, frameHeight, frameWidth, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
