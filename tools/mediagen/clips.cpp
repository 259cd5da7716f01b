// The seven animations. Each clip is a palette and a run of 320x240 index pictures; `busyness` sets
// how much moves between frames, and makeClip searches it so that the encoded clip comes as close
// under its catalogued size as it can, the ring frame padding the rest.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "detmath.h"
#include "geometry.h"
#include "mediagen.h"
#include "titleimage.h"

namespace {

constexpr int pixels = clipWidth * clipHeight;

struct Stop {
    double at;
    uint8_t r, g, b;
};

// 256 entries blended between colour stops (positions 0..1, the last at 1).
std::array<uint8_t, 768> gradientPalette(const std::vector<Stop>& stops) {
    std::array<uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        size_t s = 0;
        while (s + 2 < stops.size() && stops[s + 1].at < t) ++s;
        const Stop& a = stops[s];
        const Stop& b = stops[s + 1];
        const double u = std::clamp((t - a.at) / (b.at - a.at), 0.0, 1.0);
        auto mix = [u](uint8_t x, uint8_t y) {
            return static_cast<uint8_t>(std::lround(x + (y - x) * u));
        };
        p[i * 3] = mix(a.r, b.r);
        p[i * 3 + 1] = mix(a.g, b.g);
        p[i * 3 + 2] = mix(a.b, b.b);
    }
    return p;
}

// v (0..1) in `levels` equal colour steps across the palette; the count need not be whole.
uint8_t level(double v, double levels) {
    const double step = std::floor(std::clamp(v, 0.0, 0.999999) * levels);
    return static_cast<uint8_t>(std::min(255.0, std::floor((step + 0.5) * 256 / levels)));
}

FlcAnimation blank(int frames, std::array<uint8_t, 768> palette) {
    FlcAnimation a;
    a.width = clipWidth;
    a.height = clipHeight;
    a.speed = clipSpeed;
    a.palette = palette;
    a.frames.assign(frames, std::vector<uint8_t>(pixels, 0));
    return a;
}

// Clip 0: a plasma of four interfering waves in dusk colours, drifting; the colour steps are
// coarse enough that about half the picture changes from one frame to the next.
FlcAnimation plasma(double busyness) {
    FlcAnimation a = blank(50, gradientPalette({{0.0, 12, 8, 48},
                                                {0.2, 70, 20, 110},
                                                {0.4, 190, 50, 120},
                                                {0.55, 250, 140, 60},
                                                {0.7, 255, 215, 120},
                                                {0.85, 40, 150, 160},
                                                {1.0, 12, 8, 48}}));
    const double speed = 0.01 + 0.12 * busyness;
    std::vector<double> columns(clipWidth), rows(clipHeight), diagonals(clipWidth + clipHeight);
    for (int f = 0; f < 50; ++f) {
        const double t = f * speed;
        for (int x = 0; x < clipWidth; ++x) columns[x] = detSin(x / 23.0 + t);
        for (int y = 0; y < clipHeight; ++y) rows[y] = detSin(y / 17.0 - t * 0.8);
        for (int d = 0; d < clipWidth + clipHeight; ++d)
            diagonals[d] = detSin(d / 31.0 + t * 1.3);
        const double cx = 160 + 60 * detSin(t * 0.7), cy = 120 + 40 * detCos(t);
        for (int y = 0; y < clipHeight; ++y) {
            for (int x = 0; x < clipWidth; ++x) {
                const double dx = x - cx, dy = y - cy;
                const double v = columns[x] + rows[y] + diagonals[x + y] +
                                 detSin(std::sqrt(dx * dx + dy * dy) / 14.0 - t * 1.6);
                const double u = std::fmod(v / 8.0 + 0.5 + 1.0, 1.0);
                a.frames[f][y * clipWidth + x] = level(u, 48);
            }
        }
    }
    return a;
}

// Clip 1: a calm deep sea: light falling from above onto a dark floor, and bubbles rising through
// it; only the bubbles move.
FlcAnimation bubbles(double busyness) {
    FlcAnimation a = blank(
        86,
        gradientPalette(
            {{0.0, 2, 10, 30}, {0.55, 10, 60, 100}, {0.8, 40, 140, 170}, {1.0, 220, 250, 255}}));
    const int count = 8 + static_cast<int>(busyness * 90);
    struct Bubble {
        double x, y, r, rise, wobble, phase;
    };
    Rng rng{101};
    std::vector<Bubble> all;
    for (int i = 0; i < count; ++i) {
        all.push_back({rng.range(10, 310), rng.range(0, 340), rng.range(3, 11), rng.range(1.5, 3.5),
                       rng.range(2, 6), rng.range(0, 6.28)});
    }
    for (int f = 0; f < 86; ++f) {
        auto& frame = a.frames[f];
        for (int y = 0; y < clipHeight; ++y) {
            // Light from the surface, in broad steps so the water stays flat between bubbles.
            const double depth = 1.0 - y / 240.0;
            for (int x = 0; x < clipWidth; ++x) {
                const double ray = 0.05 * detSin(x / 37.0 + y / 90.0);
                frame[y * clipWidth + x] = level(0.12 + 0.5 * depth * depth + ray, 24) / 2;
            }
        }
        for (const auto& b : all) {
            const double cy = std::fmod(b.y - f * b.rise + 400.0, 340.0) - 40;
            const double cx = b.x + b.wobble * detSin(b.phase + f * 0.3);
            for (int y = static_cast<int>(cy - b.r - 1); y <= cy + b.r + 1; ++y) {
                for (int x = static_cast<int>(cx - b.r - 1); x <= cx + b.r + 1; ++x) {
                    if (x < 0 || y < 0 || x >= clipWidth || y >= clipHeight) continue;
                    const double d = detHypot(x - cx, y - cy) / b.r;
                    if (d > 1) continue;
                    const double hx = x - (cx - b.r * 0.4), hy = y - (cy - b.r * 0.4);
                    const bool highlight = detHypot(hx, hy) < b.r * 0.3;
                    const uint8_t base = frame[y * clipWidth + x];
                    frame[y * clipWidth + x] = highlight  ? 250
                                               : d > 0.75 ? 200
                                                          : static_cast<uint8_t>(base + 20);
                }
            }
        }
    }
    return a;
}

// Clip 2: flight down a tunnel of glowing tiles, fading into the dark at its far end; each tile
// is lit from one corner and, the busier the clip may be, grooved, from the far end outwards.
FlcAnimation tunnel(double busyness) {
    std::array<uint8_t, 768> p{};
    // 16 depth shades x 16 tile colours.
    for (int shade = 0; shade < 16; ++shade) {
        for (int c = 0; c < 16; ++c) {
            const double light = 0.8 * detPow((shade + 1) / 16.0, 1.4);
            const double hue = c / 16.0 * 2 * M_PI;
            const bool seam = c == 0;
            const double r = seam ? 1.0 : 0.55 + 0.45 * detCos(hue);
            const double g = seam ? 0.9 : 0.35 + 0.35 * detCos(hue - 2.2);
            const double b = seam ? 1.0 : 0.6 + 0.4 * detCos(hue + 2.0);
            p[(shade * 16 + c) * 3] = static_cast<uint8_t>(255 * light * r);
            p[(shade * 16 + c) * 3 + 1] = static_cast<uint8_t>(255 * light * g);
            p[(shade * 16 + c) * 3 + 2] = static_cast<uint8_t>(255 * light * b);
        }
    }
    FlcAnimation a = blank(22, p);
    const double speed = 0.2;
    const double ramp = 16 * std::min(1.0, busyness * 2);
    const double grooved = 320 * std::max(0.0, busyness * 2 - 1);
    for (int f = 0; f < 22; ++f) {
        for (int y = 0; y < clipHeight; ++y) {
            for (int x = 0; x < clipWidth; ++x) {
                const double cx = 160 + 25 * detSin(f * 0.15), cy = 120 + 15 * detCos(f * 0.2);
                const double dx = x - cx, dy = y - cy;
                const double r = std::sqrt(dx * dx + dy * dy) + 1;
                const double u = detAtan2(dy, dx) / (2 * M_PI) * 20 + f * 0.05;
                const double v = 48.0 / r + f * speed;
                const double fu = u - std::floor(u), fv = v * 3 - std::floor(v * 3);
                const bool seam = fu < 0.08 || fv < 0.08;
                const int tile = static_cast<int>(std::floor(u) + std::floor(v * 3) * 5);
                const int c = seam ? 0 : 1 + (tile % 15 + 15) % 15;
                const int groove =
                    r < grooved ? (static_cast<int>(fu * 12) + static_cast<int>(fv * 4)) % 2 : 0;
                const int shade = std::clamp(
                    static_cast<int>(r / 9 - ramp * (1 - fv) * (1 - fu)) - groove, 0, 15);
                a.frames[f][y * clipWidth + x] = static_cast<uint8_t>(shade * 16 + c);
            }
        }
    }
    return a;
}

// Clip 3: a turning, breathing floor of ornamental tiles, in as many colour steps as the size
// allows.
FlcAnimation rotozoom(double busyness) {
    FlcAnimation a = blank(15, gradientPalette({{0.0, 16, 8, 32},
                                                {0.25, 96, 24, 72},
                                                {0.5, 190, 90, 64},
                                                {0.75, 200, 180, 130},
                                                {1.0, 48, 128, 150}}));
    const double turn = 0.06;
    const double levels = 4 + busyness * 28;
    for (int f = 0; f < 15; ++f) {
        const double angle = f * turn, zoom = 1.6 + 0.5 * detSin(f * 0.25);
        const double c = detCos(angle) / zoom, s = detSin(angle) / zoom;
        for (int y = 0; y < clipHeight; ++y) {
            for (int x = 0; x < clipWidth; ++x) {
                const double u = (x - 160) * c - (y - 120) * s + f * 3.0;
                const double v = (x - 160) * s + (y - 120) * c;
                const double tu = u / 40.0 - std::floor(u / 40.0) - 0.5;
                const double tv = v / 40.0 - std::floor(v / 40.0) - 0.5;
                const double d = std::sqrt(tu * tu + tv * tv);
                const double petal = detCos(8 * detAtan2(tv, tu)) * 0.08;
                const double pattern =
                    std::fmod(d * 2.4 + petal + 0.5 * (std::fabs(tu) + std::fabs(tv)) + 10, 1.0);
                a.frames[f][y * clipWidth + x] = level(pattern, levels);
            }
        }
    }
    return a;
}

// Clip 4: rings spreading from three drifting sources and interfering, in sea colours, in as many
// colour steps as the size allows.
FlcAnimation ripples(double busyness) {
    FlcAnimation a = blank(19, gradientPalette({{0.0, 0, 20, 40},
                                                {0.35, 0, 90, 140},
                                                {0.65, 40, 190, 210},
                                                {0.9, 200, 250, 250},
                                                {1.0, 255, 255, 255}}));
    const double speed = 0.6;
    const double levels = 4 + busyness * 36;
    for (int f = 0; f < 19; ++f) {
        const double t = f * speed;
        struct Source {
            double x, y, wave;
        };
        const Source sources[3] = {{80 + 30 * detSin(f * 0.2), 70, 9.0},
                                   {240, 90 + 30 * detCos(f * 0.17), 11.0},
                                   {160 + 40 * detCos(f * 0.1), 200, 13.0}};
        for (int y = 0; y < clipHeight; ++y) {
            for (int x = 0; x < clipWidth; ++x) {
                double v = 0;
                for (const auto& s : sources) {
                    const double d = detHypot(x - s.x, y - s.y);
                    v += detSin(d / s.wave - t) / (1 + d / 200);
                }
                a.frames[f][y * clipWidth + x] = level(0.5 + v / 5, levels);
            }
        }
    }
    return a;
}

// Clip 6: the mask: soft dark blobs wandering over a light ground. Blue stays above 60 on the
// ground, where the background keeps its brightness, and at 60 or below inside the blobs. Frames 2
// and 22 hold still.
FlcAnimation mask(double busyness) {
    FlcAnimation a = blank(32, {});
    for (int i = 0; i < 256; ++i) {
        const bool dark = i < 128;
        const double t = dark ? i / 127.0 : (i - 128) / 127.0;
        a.palette[i * 3] = static_cast<uint8_t>(dark ? 10 + 40 * t : 120 + 130 * t);
        a.palette[i * 3 + 1] = static_cast<uint8_t>(dark ? 20 + 30 * t : 150 + 100 * t);
        a.palette[i * 3 + 2] = static_cast<uint8_t>(dark ? 20 + 40 * t : 140 + 110 * t);
    }
    const double speed = 0.02 + 0.2 * busyness;
    int moment = 0;
    for (int f = 0; f < 32; ++f) {
        if (f != 1 && f != 21) ++moment;
        const double t = moment * speed;
        const double blobs[5][4] = {{160, 120, 1.0, 0.7},
                                    {90, 80, 1.3, 0.4},
                                    {230, 170, 0.8, 1.1},
                                    {60, 190, 0.6, 0.9},
                                    {260, 60, 1.1, 0.5}};
        for (int y = 0; y < clipHeight; ++y) {
            for (int x = 0; x < clipWidth; ++x) {
                double field = 0;
                for (int b = 0; b < 5; ++b) {
                    const double bx = blobs[b][0] + 70 * detSin(t * blobs[b][2] + b);
                    const double by = blobs[b][1] + 50 * detCos(t * blobs[b][3] + 2 * b);
                    field += 900.0 / ((x - bx) * (x - bx) + (y - by) * (y - by) + 100);
                }
                const double grain = 0.02 * detSin(x * 0.9) * detSin(y * 1.1);
                a.frames[f][y * clipWidth + x] =
                    field > 1 ? level(std::clamp(1.6 - field * 0.6 + grain, 0.0, 0.999), 8) / 2
                              : static_cast<uint8_t>(
                                    128 + level(std::clamp(field + grain, 0.0, 0.999), 8) / 2);
            }
        }
    }
    return a;
}

// Rewrites the ring frame as one without chunks, its bytes unused, so that the clip is exactly
// `size` bytes: the title clip's ring frame carries no chunk.
void chunklessRing(std::vector<uint8_t>* file, size_t size) {
    auto& f = *file;
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 |
                                     static_cast<uint32_t>(f[at + 3]) << 24);
    };
    auto setU32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const int frames = f[6] | f[7] << 8;
    size_t at = 128;
    for (int k = 0; k < frames; ++k) at += u32(at);
    f.resize(at + 16);
    f.resize(size, 0);
    setU32(at, static_cast<uint32_t>(size - at));
    f[at + 6] = 0;
    f[at + 7] = 0;
    setU32(0, static_cast<uint32_t>(size));
}

}  // namespace

FlcAnimation makeClipAnimation(int k, double busyness) {
    switch (k) {
        case 0:
            return plasma(busyness);
        case 1:
            return bubbles(busyness);
        case 2:
            return tunnel(busyness);
        case 3:
            return rotozoom(busyness);
        case 4:
            return ripples(busyness);
        case 5:
            return titleAnimation();
        case 6:
            return mask(busyness);
        default:
            throw std::out_of_range("no clip " + std::to_string(k));
    }
}

bool makeClip(int k, std::vector<uint8_t>* out, std::string* error, ClipFit* fit) {
    const size_t size = mediaClipSizes.at(k);
    ClipFit chosen;
    if (k == mediaTitleClip) {
        if (!flcEncode(makeClipAnimation(k, 0), 0, out, error)) return false;
        chosen.contentSize = out->size();
        if (out->size() > size) {
            *error = "the title picture needs " + std::to_string(out->size()) + " bytes";
            return false;
        }
        chunklessRing(out, size);
    } else {
        // The encoded size grows with the busyness; find the busiest clip that still fits.
        double tooBusy = 1;
        chosen.contentSize = flcNaturalSize(makeClipAnimation(k, 1));
        if (chosen.contentSize <= size) {
            chosen.busyness = 1;
        } else {
            chosen.contentSize = flcNaturalSize(makeClipAnimation(k, 0));
        }
        for (int step = 0; step < 10 && chosen.busyness < 1; ++step) {
            const double mid = (chosen.busyness + tooBusy) / 2;
            const size_t natural = flcNaturalSize(makeClipAnimation(k, mid));
            if (natural <= size) {
                chosen = {mid, natural};
            } else {
                tooBusy = mid;
            }
        }
        if (!flcEncode(makeClipAnimation(k, chosen.busyness), size, out, error)) return false;
    }
    if (fit) *fit = chosen;
    return true;
}
