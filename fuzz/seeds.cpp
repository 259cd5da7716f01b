// fuzz-seeds MEDIA_BIN DIR: the seed corpus of every fuzz target, cut from the show's media block,
// as DIR/<target>/<name>. Seeds are kept small (two frames of a clip, small pictures besides one
// whole one) so that the fuzzer's mutations stay quick to decode.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets.h"
#include "media.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t flcHeaderSize = 128;
constexpr size_t frameHeaderSize = 16;

bool failed = false;

void write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    const fs::path path = dir / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file == nullptr || std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "fuzz-seeds: %s: %s\n", path.c_str(), std::strerror(errno));
        failed = true;
    }
}

void putU16(Bytes& b, size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(Bytes& b, size_t at, uint32_t v) {
    putU16(b, at, v & 0xFFFF);
    putU16(b, at + 2, v >> 16);
}

void appendU16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Where frame k (1-based) of a clip starts.
size_t frameStart(const uint8_t* clip, int k) {
    size_t at = flcHeaderSize;
    for (int i = 1; i < k; ++i) {
        at += readU32(clip + at);
    }
    return at;
}

// The clip cut to its first `frames` frames, with the header's size and frame count to match.
Bytes firstFrames(const uint8_t* clip, int frames) {
    Bytes b(clip, clip + frameStart(clip, frames + 1));
    putU32(b, 0, static_cast<uint32_t>(b.size()));
    putU16(b, 6, static_cast<unsigned>(frames));
    return b;
}

// A chunk-target input: 320 x 240, then frame k's chunk count and chunks.
Bytes frameChunks(const uint8_t* clip, int k) {
    const uint8_t* frame = clip + frameStart(clip, k);
    Bytes b;
    appendU16(b, flxSlotWidth);
    appendU16(b, flxSlotHeight);
    appendU16(b, readU16(frame + 6));
    b.insert(b.end(), frame + frameHeaderSize, frame + readU32(frame));
    return b;
}

// Frame 1's palette chunk as a 64-level one (type 11): levels shifted down by 2.
Bytes sixtyFourLevelPalette(const uint8_t* clip) {
    const uint8_t* chunk = clip + flcHeaderSize + frameHeaderSize;
    Bytes b;
    appendU16(b, flxSlotWidth);
    appendU16(b, flxSlotHeight);
    appendU16(b, 1);
    b.insert(b.end(), chunk, chunk + readU32(chunk));
    putU16(b, 6 + 4, 11);
    for (size_t i = 6 + 6 + 4; i < b.size(); ++i) {
        b[i] = static_cast<uint8_t>(b[i] >> 2);
    }
    return b;
}

// A byte-oriented line delta (type 12) from picture `from` to `to`, both width x height indices:
// every changed line one packet sequence from its first to its last changed pixel.
Bytes lineDelta(const uint8_t* from, const uint8_t* to, int width, int height) {
    int first = 0;
    while (first < height && std::memcmp(from + first * width, to + first * width, width) == 0) {
        ++first;
    }
    int last = height - 1;
    while (last >= first && std::memcmp(from + last * width, to + last * width, width) == 0) {
        --last;
    }
    Bytes payload;
    appendU16(payload, static_cast<unsigned>(first));
    appendU16(payload, static_cast<unsigned>(std::max(0, last - first + 1)));
    for (int y = first; y <= last; ++y) {
        const uint8_t* a = from + y * width;
        const uint8_t* b = to + y * width;
        int x0 = 0;
        while (x0 < width && a[x0] == b[x0]) {
            ++x0;
        }
        int x1 = x0 == width ? 0 : width;
        while (x1 > x0 && a[x1 - 1] == b[x1 - 1]) {
            --x1;
        }
        // Skips are bytes and copies at most 127: long ones are split into more packets.
        Bytes packets;
        int count = 0;
        int x = 0;
        while (x < x1) {
            const int skip = std::clamp(x0 - x, 0, 255);
            const int n = std::min(x1 - x - skip, 127);
            packets.push_back(static_cast<uint8_t>(skip));
            packets.push_back(static_cast<uint8_t>(n));
            packets.insert(packets.end(), b + x + skip, b + x + skip + n);
            x += skip + n;
            ++count;
        }
        payload.push_back(static_cast<uint8_t>(count));
        payload.insert(payload.end(), packets.begin(), packets.end());
    }
    Bytes b;
    appendU16(b, static_cast<unsigned>(width));
    appendU16(b, static_cast<unsigned>(height));
    appendU16(b, 1);
    const size_t chunkSize = 6 + payload.size();
    b.resize(b.size() + 6);
    putU32(b, 6, static_cast<uint32_t>(chunkSize));
    putU16(b, 10, 12);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes tgaHeader(int width, int height, int depth, bool topFirst) {
    Bytes h(18, 0);
    h[1] = depth == 8 ? 1 : 0;
    h[2] = depth == 8 ? 1 : 2;
    putU16(h, 5, depth == 8 ? 256 : 0);
    h[7] = depth == 8 ? 24 : 0;
    putU16(h, 12, static_cast<unsigned>(width));
    putU16(h, 14, static_cast<unsigned>(height));
    h[16] = static_cast<uint8_t>(depth);
    h[17] = topFirst ? 0x20 : 0;
    return h;
}

// A TGA of the top-left width x height of a decoded frame: 8-bit with its palette, or 24-bit.
Bytes tga(const uint8_t* indices, const uint8_t* palette, int width, int height, int depth,
          bool topFirst) {
    Bytes b = tgaHeader(width, height, depth, topFirst);
    if (depth == 8) {
        for (int i = 0; i < 256; ++i) {
            b.insert(b.end(), {palette[512 + i], palette[256 + i], palette[i]});
        }
    }
    for (int row = 0; row < height; ++row) {
        const int y = topFirst ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const uint8_t v = indices[y * flxSlotWidth + x];
            if (depth == 8) {
                b.push_back(v);
            } else {
                b.insert(b.end(), {palette[512 + v], palette[256 + v], palette[v]});
            }
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz-seeds MEDIA_BIN DIR\n");
        return 2;
    }
    Bytes block;
    if (std::FILE* file = std::fopen(argv[1], "rb")) {
        block.resize(mediaBlockSize + 1);
        block.resize(std::fread(block.data(), 1, block.size(), file));
        std::fclose(file);
    }
    if (block.size() != mediaBlockSize) {
        std::fprintf(stderr, "fuzz-seeds: %s is not a media block of %zu bytes\n", argv[1],
                     mediaBlockSize);
        return 1;
    }
    const fs::path dir(argv[2]);

    for (int k = 0; k < mediaLineObjectCount; ++k) {
        const uint8_t* object = block.data() + mediaLineObjectOffsets[k];
        const uint32_t budget = mediaLineObjectBudgets[k];
        // What the memory loader may read: up to the end of the record that crosses the budget.
        size_t end = 0;
        while (end < budget) {
            end += 4 + 12 * static_cast<size_t>(readU32(object + end));
        }
        Bytes withBudget(4);
        putU32(withBudget, 0, budget);
        withBudget.insert(withBudget.end(), object, object + end);
        const std::string name = "object" + std::to_string(k);
        write(dir / "i2a_load", name, withBudget);
        write(dir / "i2a_file", name, Bytes(object, object + mediaLineObjectSizes[k]));
    }

    for (int k = 0; k < mediaClipCount; ++k) {
        const uint8_t* clip = block.data() + mediaClipOffsets[k];
        const std::string name = "clip" + std::to_string(k);
        write(dir / "flx_load", name, firstFrames(clip, std::min<int>(2, readU16(clip + 6))));
        for (int f = 1; f <= std::min<int>(3, readU16(clip + 6)); ++f) {
            write(dir / "flx_chunks", name + "_frame" + std::to_string(f), frameChunks(clip, f));
        }
    }
    const uint8_t* title = block.data() + mediaClipOffsets[mediaTitleClip];
    write(dir / "flx_chunks", "palette64", sixtyFourLevelPalette(title));

    // Pictures of the mask clip's frames 1 and 3 (frame 2 has no chunk): a line delta between
    // them, and TGAs of frame 3 whole and cut small, at both depths and in both row orders.
    const uint8_t* mask = block.data() + mediaClipOffsets[mediaMaskClip];
    const Bytes maskOne = firstFrames(mask, 1);
    const Bytes maskThree = firstFrames(mask, 3);
    FlxClip* one = flxLoadSized(maskOne.data(), maskOne.size());
    const bool decoded = one != nullptr;
    const Bytes frame1 = decoded ? Bytes(flxFrame, flxFrame + flxSlotPixels) : Bytes();
    flxRelease(one);
    FlxClip* three = decoded ? flxLoadSized(maskThree.data(), maskThree.size()) : nullptr;
    if (three == nullptr) {
        std::fprintf(stderr, "fuzz-seeds: the mask clip does not decode\n");
        return 1;
    }
    const Bytes delta = lineDelta(frame1.data(), flxFrame, flxSlotWidth, flxSlotHeight);
    Bytes redrawn = frame1;
    // The payload starts after the shape, the chunk count and the chunk header.
    flxDeltaLinesSized(delta.data() + 12, delta.size() - 12, redrawn.data(), flxSlotHeight,
                       flxSlotWidth);
    if (std::memcmp(redrawn.data(), flxFrame, flxSlotPixels) != 0) {
        std::fprintf(stderr, "fuzz-seeds: the line delta does not redraw frame 3\n");
        return 1;
    }
    write(dir / "flx_chunks", "linedelta", delta);
    for (const int depth : {8, 24}) {
        for (const bool topFirst : {false, true}) {
            const std::string name = "d" + std::to_string(depth) + (topFirst ? "_top" : "_bottom");
            write(dir / "tga_convert", name + "_small",
                  tga(flxFrame, flxPalette, 24, 16, depth, topFirst));
            if (topFirst) {
                write(dir / "tga_convert", name + "_whole",
                      tga(flxFrame, flxPalette, flxSlotWidth, flxSlotHeight, depth, topFirst));
            }
        }
    }
    Bytes other = tgaHeader(3, 2, 16, false);
    other.resize(other.size() + 12, 0x77);
    write(dir / "tga_convert", "d16", other);
    flxRelease(three);
    return failed ? 1 : 0;
}
