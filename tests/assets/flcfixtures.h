// Small builders of FLC images and animations for the decoder and encoder tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "flcwriter.h"

using Bytes = std::vector<uint8_t>;

inline void appendU16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void appendU32(Bytes& b, uint32_t v) {
    appendU16(b, v & 0xFFFF);
    appendU16(b, v >> 16);
}

inline Bytes bytes(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) {
        b.push_back(static_cast<uint8_t>(v));
    }
    return b;
}

// A chunk: 6-byte header and payload.
inline Bytes chunk(unsigned type, const Bytes& payload) {
    Bytes b;
    appendU32(b, static_cast<uint32_t>(payload.size() + 6));
    appendU16(b, type);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A frame: 16-byte header and its chunks back to back.
inline Bytes frame(const std::vector<Bytes>& chunks) {
    Bytes body;
    for (const Bytes& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes b;
    appendU32(b, static_cast<uint32_t>(body.size() + 16));
    appendU16(b, 0xF1FA);
    appendU16(b, static_cast<unsigned>(chunks.size()));
    b.insert(b.end(), 8, 0);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// An image: header (size filled in, file type as given) and the frames; `frames` excludes the
// ring frame, which callers append as a last frame when they want one.
inline Bytes image(int frames, int width, int height, const std::vector<Bytes>& frameList,
                   unsigned fileType = 0xAF12) {
    Bytes b(128, 0);
    b[4] = static_cast<uint8_t>(fileType);
    b[5] = static_cast<uint8_t>(fileType >> 8);
    b[6] = static_cast<uint8_t>(frames);
    b[7] = static_cast<uint8_t>(frames >> 8);
    b[8] = static_cast<uint8_t>(width);
    b[9] = static_cast<uint8_t>(width >> 8);
    b[10] = static_cast<uint8_t>(height);
    b[11] = static_cast<uint8_t>(height >> 8);
    for (const Bytes& f : frameList) {
        b.insert(b.end(), f.begin(), f.end());
    }
    const uint32_t size = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(size >> (8 * i));
    }
    return b;
}

// A whole-palette type-4 payload: one packet, skip 0, count 0 (256 entries).
inline Bytes fullPalettePayload(const std::array<uint8_t, 768>& rgb) {
    Bytes b = bytes({1, 0, 0, 0});
    b.insert(b.end(), rgb.begin(), rgb.end());
    return b;
}

// A 256-level palette with entries spread over the whole range, all distinct.
inline std::array<uint8_t, 768> testPalette(uint32_t seed = 7) {
    std::array<uint8_t, 768> p{};
    std::mt19937 rng(seed);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(rng());
        p[3 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    return p;
}

// Animations with the traits that stress an encoder: noise, sparse changes far apart, identical
// frames, long runs, and patterns that need many packets per line.
enum class Motion { noise, sparse, still, stripes, busy, lastLine };

inline FlcAnimation makeAnimation(int width, int height, int frames, Motion motion,
                                  uint32_t seed = 1) {
    FlcAnimation a;
    a.width = width;
    a.height = height;
    a.palette = testPalette(seed);
    std::mt19937 rng(seed);
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint8_t> f(pixels);
    for (auto& v : f) {
        v = static_cast<uint8_t>(rng() % 4);
    }
    for (int k = 0; k < frames; ++k) {
        switch (motion) {
        case Motion::noise:
            for (auto& v : f) {
                v = static_cast<uint8_t>(rng());
            }
            break;
        case Motion::sparse:
            for (int i = 0; i < 1 + static_cast<int>(rng() % 40); ++i) {
                f[rng() % pixels] = static_cast<uint8_t>(rng());
            }
            break;
        case Motion::still:
            break;
        case Motion::stripes:
            for (size_t i = 0; i < pixels; ++i) {
                const size_t x = i % width;
                f[i] = static_cast<uint8_t>(((x + k) / 3) % 2 == 0 ? 9 + (x + k) % 3 : 200);
            }
            break;
        case Motion::lastLine:
            for (int x = 0; x < width; ++x) {
                f[pixels - width + x] = static_cast<uint8_t>(rng());
            }
            break;
        case Motion::busy:
            // Changes on most lines, in short bursts, with gaps of every length.
            for (int y = 0; y < height; ++y) {
                if (rng() % 8 == 0) {
                    continue;
                }
                for (int x = static_cast<int>(rng() % 5); x < width;
                     x += 1 + static_cast<int>(rng() % 12)) {
                    const int n = 1 + static_cast<int>(rng() % 6);
                    const uint8_t v = static_cast<uint8_t>(rng());
                    for (int i = x; i < std::min(width, x + n); ++i) {
                        f[static_cast<size_t>(y) * width + i] = rng() % 3 ? v : static_cast<uint8_t>(rng());
                    }
                    x += n;
                }
            }
            break;
        }
        a.frames.push_back(f);
    }
    return a;
}

// A byte-run payload that paints every line of a width x height frame with one index.
inline Bytes solidByteRun(int width, int height, uint8_t index) {
    Bytes b;
    for (int y = 0; y < height; ++y) {
        b.push_back(static_cast<uint8_t>((width + 126) / 127));
        for (int x = 0; x < width; x += 127) {
            b.push_back(static_cast<uint8_t>(std::min(127, width - x)));
            b.push_back(index);
        }
    }
    return b;
}

// A palette payload setting entry `index` alone.
inline Bytes onePalettePayload(int index, int red, int green, int blue) {
    return bytes({1, 0, index, 1, red, green, blue});
}
