#include "titleimage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "detmath.h"
#include "geometry.h"
#include "mediagen.h"

namespace {

constexpr int pixels = clipWidth * clipHeight;

// Where the zoom of the last phase shows through, blue stays below 50: the letters. The ground's
// blue is 240 and the letters' 32, the extremes of the picture's block means.
constexpr uint8_t letterBlue = 32;
constexpr uint8_t groundBlue = 240;
// The ground and the letters shade from top to bottom in this many bands of equal colour (cheap for
// the byte-run frame); letter edges are smoothed with this many coverage steps.
constexpr int bands = 30;
constexpr int edgeSteps = 4;

// The letters are pen strokes along centre lines, in units of the x-height with the baseline at
// y = 0 and y pointing up: the geometric shapes of the neon sign (line object 1), round where the
// sign has corners, in a pen broad enough for the mosaic and the zoom to find the letters.
constexpr double penRadius = 0.145;
constexpr double letterGap = 0.2;  // ink to ink
constexpr double xHeightPixels = 45.0;
// The word's ink is centred, then moved by this many pixels: the place where the mosaic title map
// built from the picture settles into a uniform layer exactly at layer 24 and keeps a pattern of
// two values at layer 23, with one block mean at pure ink (the media tests check both).
constexpr int nudgeX = 1;
constexpr int nudgeY = 3;

using PenPath = std::vector<Vec2>;

// An arc of the ellipse around `centre` from angle `from` to `to`, finely sampled.
PenPath arc(Vec2 centre, double rx, double ry, double from, double to) {
    const int steps = 64;
    PenPath out;
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        out.push_back({centre.x + rx * detCos(a), centre.y + ry * detSin(a)});
    }
    return out;
}

struct Letter {
    std::vector<PenPath> strokes;
    double width;  // of the centre lines, from x = 0
};

std::vector<Letter> letters() {
    const double pi = 3.14159265358979323846;
    const double arch = 0.6;  // stem to stem in the m
    Letter o{{arc({0.5, 0.5}, 0.5, 0.5, 0, 2 * pi)}, 1.0};
    Letter m{{{{0, 0}, {0, 0.62}},
              arc({arch / 2, 0.62}, arch / 2, 0.38, pi, 0),
              {{arch, 0}, {arch, 0.62}},
              arc({1.5 * arch, 0.62}, arch / 2, 0.38, pi, 0),
              {{2 * arch, 0}, {2 * arch, 0.62}}},
             2 * arch};
    Letter b{{{{0, 0}, {0, 1.55}}, arc({0.5, 0.5}, 0.5, 0.5, 0, 2 * pi)}, 1.0};
    Letter i{{{{0, 0}, {0, 1.0}}, {{0, 1.4}}}, 0.0};
    Letter x{{{{0, 0}, {0.88, 1.0}}, {{0.88, 0}, {0, 1.0}}}, 0.88};
    return {o, m, b, i, x};
}

// The word's strokes in pixels (y down), their ink's box from (0, 0).
struct Word {
    std::vector<PenPath> strokes;
    double width = 0;
    double height = 0;
};

Word layOutWord() {
    const double ascent = 1.55 + penRadius;  // the b's stem and the i's dot reach as high
    Word word;
    double pen = penRadius;
    for (const Letter& letter : letters()) {
        for (const PenPath& stroke : letter.strokes) {
            PenPath placed;
            for (const Vec2& p : stroke) {
                placed.push_back({(pen + p.x) * xHeightPixels, (ascent - p.y) * xHeightPixels});
            }
            word.strokes.push_back(placed);
        }
        pen += letter.width + 2 * penRadius + letterGap;
    }
    word.width = (pen - letterGap) * xHeightPixels;
    word.height = (ascent + penRadius) * xHeightPixels;
    return word;
}

// Squared distance from p to the segment from a to b.
double segmentDistance2(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a, ap = p - a;
    const double length2 = ab.x * ab.x + ab.y * ab.y;
    const double t = length2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / length2, 0.0, 1.0) : 0.0;
    const Vec2 d = ap - ab * t;
    return d.x * d.x + d.y * d.y;
}

// How much of each pixel the round pen covers, in edgeSteps + 1 steps: a pixel whose centre lies
// within the pen's radius less half a pixel is covered whole, one beyond the radius plus half a
// pixel not at all, and the edge between falls off linearly.
std::vector<uint8_t> rasterise(const Word& word, double left, double top) {
    const double radius = penRadius * xHeightPixels;
    std::vector<uint8_t> steps(pixels, 0);
    for (int y = 0; y < clipHeight; ++y) {
        for (int x = 0; x < clipWidth; ++x) {
            const Vec2 p{x + 0.5 - left, y + 0.5 - top};
            double nearest2 = (radius + 1) * (radius + 1);
            for (const PenPath& stroke : word.strokes) {
                // A single point is a dot: a segment from it to itself.
                for (size_t k = stroke.size() > 1 ? 1 : 0; k < stroke.size(); ++k) {
                    const Vec2 from = stroke[k > 0 ? k - 1 : 0];
                    nearest2 = std::min(nearest2, segmentDistance2(p, from, stroke[k]));
                }
            }
            const double cover = std::clamp(radius + 0.5 - std::sqrt(nearest2), 0.0, 1.0);
            steps[y * clipWidth + x] = static_cast<uint8_t>(std::floor(cover * edgeSteps + 0.5));
        }
    }
    return steps;
}

// Palette entry band * (edgeSteps + 1) + step: step 0 the ground, edgeSteps the letter.
std::array<uint8_t, 768> titlePalette() {
    std::array<uint8_t, 768> p{};
    for (int band = 0; band < bands; ++band) {
        const double t = band / (bands - 1.0);
        const double ground[3] = {255 - 40 * t, 225 + 20 * t, groundBlue};
        const double letter[3] = {70 - 50 * t, 18 + 22 * t, letterBlue};
        for (int step = 0; step <= edgeSteps; ++step) {
            const double w = static_cast<double>(step) / edgeSteps;
            uint8_t* e = &p[(band * (edgeSteps + 1) + step) * 3];
            for (int c = 0; c < 3; ++c) {
                e[c] = static_cast<uint8_t>(std::lround(ground[c] + (letter[c] - ground[c]) * w));
            }
        }
    }
    return p;
}

std::vector<uint8_t> composeTitle(const std::vector<uint8_t>& steps) {
    std::vector<uint8_t> picture(pixels);
    for (int y = 0; y < clipHeight; ++y) {
        const int band = y * bands / clipHeight;
        for (int x = 0; x < clipWidth; ++x) {
            const int at = y * clipWidth + x;
            picture[at] = static_cast<uint8_t>(band * (edgeSteps + 1) + steps[at]);
        }
    }
    return picture;
}

}  // namespace

FlcAnimation titleAnimation() {
    const Word word = layOutWord();
    const double left = std::floor((clipWidth - word.width) / 2) + nudgeX;
    const double top = std::floor((clipHeight - word.height) / 2) + nudgeY;
    FlcAnimation a;
    a.width = clipWidth;
    a.height = clipHeight;
    a.speed = clipSpeed;
    a.palette = titlePalette();
    a.frames.assign(clipCatalogue[mediaTitleClip].frames, composeTitle(rasterise(word, left, top)));
    return a;
}
