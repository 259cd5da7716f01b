// A writer of standard FLC animation files (8 bits per pixel), used by the media generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FlcAnimation {
    int width = 320;
    int height = 240;
    int speed = 72;                              // header speed field, stored as given
    std::array<uint8_t, 768> palette{};          // RGB triples, levels 0..255, one palette per clip
    std::vector<std::vector<uint8_t>> frames;    // width x height palette indices each, row-major
};

// Largest width or height the writer accepts.
constexpr int flcMaxSide = 16384;

// Encodes `animation`: 128-byte header, frame 1 as a 256-level palette chunk (type 4) and a
// byte-run chunk (type 15), each later frame as one word-oriented delta chunk (type 7) or no chunk
// when nothing changed, then the ring frame back to frame 1. With exactSize 0 the file has its
// natural size; otherwise the ring frame's chunk is padded so that the file is exactly exactSize
// bytes, and false is returned (with a reason) when the content does not fit under that size.
//
// The ring frame always carries one chunk (a delta with no lines when the last frame equals frame
// 1), so every exactSize from flcNaturalSize up can be met. Chunks are padded to even sizes,
// except the ring frame's when it is padded to an exact size. Frames of an odd width whose
// changes cannot be covered by pixel pairs inside the lines (a whole line changed, say) are
// stored as a byte-run chunk instead of a delta; even widths never need that.
bool flcEncode(const FlcAnimation& animation, size_t exactSize, std::vector<uint8_t>* out,
               std::string* error);

// The size flcEncode gives with exactSize 0; every exactSize from it up fits. 0 when the animation
// cannot be encoded (sizes out of range, no frames, a frame of the wrong length).
size_t flcNaturalSize(const FlcAnimation& animation);
