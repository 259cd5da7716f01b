// The media the show carries inside itself: one block holding the music, the fourteen line objects
// (i2a streams) and the seven clips (FLC images) back to back with no gaps, and where each item
// starts. The driver knows the items only by their order and hands each loader a start and, for the
// music and the line objects, the fixed sizes below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The block as the program carries it (linked in from the generated media.bin by mediablock.S);
// only programs that link the library `ombix_media` may use these two symbols.
extern "C" const uint8_t mediaBlock[];
extern "C" const uint8_t mediaBlockEnd[];

constexpr int mediaLineObjectCount = 14;
constexpr int mediaClipCount = 7;

// The music: one MP3 stream with a closing ID3v1 tag. The player is handed only its first
// mediaMusicPlayedSize bytes, so the last few frames and the tag are never played.
constexpr size_t mediaMusicOffset = 0;
constexpr uint32_t mediaMusicSize = 6442777;
constexpr uint32_t mediaMusicPlayedSize = 6442000;

// Each line object's own bytes.
constexpr std::array<uint32_t, mediaLineObjectCount> mediaLineObjectSizes = {
    88, 616, 9984, 5692, 480148, 81304, 113952, 1968, 2276, 2688, 292800, 87984, 20332, 183052};

// The byte budget the driver passes to i2aLoad for each object. Object 4's reaches 36 bytes into
// object 5, so i2aLoad reads object 5's first record as an extra one and drops it again; object 5
// must therefore follow object 4 directly.
constexpr std::array<uint32_t, mediaLineObjectCount> mediaLineObjectBudgets = {
    88, 616, 9984, 5692, 480184, 81304, 113952, 1968, 2276, 2688, 292800, 87984, 20332, 183052};

// Each clip's size. flxLoad is handed only a clip's start; the image's own sizes say where it ends.
constexpr std::array<uint32_t, mediaClipCount> mediaClipSizes = {2294882, 919228, 1454244, 1064334,
                                                                 1069060, 15836,  680232};

constexpr std::array<size_t, mediaLineObjectCount> mediaLineObjectOffsets = [] {
    std::array<size_t, mediaLineObjectCount> offsets{};
    size_t at = mediaMusicOffset + mediaMusicSize;
    for (int k = 0; k < mediaLineObjectCount; ++k) {
        offsets[k] = at;
        at += mediaLineObjectSizes[k];
    }
    return offsets;
}();

constexpr std::array<size_t, mediaClipCount> mediaClipOffsets = [] {
    std::array<size_t, mediaClipCount> offsets{};
    size_t at = mediaLineObjectOffsets[mediaLineObjectCount - 1] +
                mediaLineObjectSizes[mediaLineObjectCount - 1];
    for (int k = 0; k < mediaClipCount; ++k) {
        offsets[k] = at;
        at += mediaClipSizes[k];
    }
    return offsets;
}();

constexpr size_t mediaBlockSize = 15223477;
static_assert(mediaClipOffsets[mediaClipCount - 1] + mediaClipSizes[mediaClipCount - 1] ==
              mediaBlockSize);

// The clip roles the scenes rely on.
constexpr int mediaTitleClip = 5;
constexpr int mediaMaskClip = 6;

inline const uint8_t* mediaMusic() {
    return mediaBlock + mediaMusicOffset;
}
inline const uint8_t* mediaLineObject(int k) {
    return mediaBlock + mediaLineObjectOffsets[k];
}
inline const uint8_t* mediaClip(int k) {
    return mediaBlock + mediaClipOffsets[k];
}
