// flcinfo FILE: what the file says, frame by frame, and how many slots our decoder makes of it.
// Exit 1 when the file is no FLC, or a frame, chunk or payload in it is cut short.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets.h"
#include "mediacommands.h"

namespace {

constexpr size_t headerSize = 128;
constexpr size_t frameHeaderSize = 16;
constexpr size_t chunkHeaderSize = 6;
constexpr uint16_t flcType = 0xAF12;
constexpr uint16_t frameType = 0xF1FA;

void printHeader(const uint8_t* h) {
    std::printf("header: size %u, type 0x%04X, frames %u, width %u, height %u, depth %u, flags %u, "
                "speed %u, frame 1 at %u, frame 2 at %u\n",
                readU32(h), readU16(h + 4), readU16(h + 6), readU16(h + 8), readU16(h + 10),
                readU16(h + 12), readU16(h + 14), readU32(h + 16), readU32(h + 80), readU32(h + 84));
}

// What the file says is one thing, what the decoder makes of it another: the decoder takes a
// payload that ends before its packets do as far as it goes, so each payload is decoded here once
// more on its own, into a scratch frame of the clip's size, to tell which were cut short.
struct PayloadCheck {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> frame;  // empty: the clip is larger than a slot, pictures go unchecked
};

// False when the payload of a chunk of this type ends before its packets do (or, for a byte run,
// holds a packet of count 0, which the decoder cannot tell apart).
bool payloadWhole(PayloadCheck* check, unsigned type, const uint8_t* payload, size_t size) {
    uint8_t* frame = check->frame.data();
    uint8_t palette[sizeof flxPalette];
    std::memcpy(palette, flxPalette, sizeof palette);
    int whole = 1;
    switch (type) {
    case 4:
    case 11:
        whole = flxPaletteChunkSized(payload, size, type == 4 ? 0 : 2);
        break;
    case 15:
        if (frame != nullptr) whole = flxByteRunSized(payload, size, frame, check->height, check->width);
        break;
    case 12:
        if (frame != nullptr) whole = flxDeltaLinesSized(payload, size, frame, check->height, check->width);
        break;
    case 7:
        if (frame != nullptr) whole = flxDeltaWordsSized(payload, size, frame, check->height, check->width);
        break;
    default:
        break;
    }
    std::memcpy(flxPalette, palette, sizeof palette);
    return whole != 0;
}

struct FrameFaults {
    bool wrongType = false;
    bool cutShort = false;
};

// Prints one frame's line; returns false when the frame runs past the file.
bool printFrame(const std::vector<uint8_t>& file, size_t at, int number, bool ring,
                PayloadCheck* check, size_t* frameSize, FrameFaults* faults) {
    const uint8_t* f = file.data() + at;
    const uint32_t size = readU32(f);
    const unsigned type = readU16(f + 4);
    const int chunkCount = readU16(f + 6);
    std::printf("%s %d at %zu: size %u, type 0x%04X%s, %d chunk%s", ring ? "ring frame" : "frame",
                number, at, size, type, type == frameType ? "" : " [not a frame]", chunkCount,
                chunkCount == 1 ? "" : "s");
    if (type != frameType) faults->wrongType = true;
    *frameSize = size;
    const size_t end = at + std::max<size_t>(size, frameHeaderSize);
    const size_t readable = std::min(end, file.size());
    size_t c = at + frameHeaderSize;
    for (int i = 0; i < chunkCount; ++i) {
        if (c + chunkHeaderSize > readable) {
            std::printf(" [chunk %d runs past the frame]", i + 1);
            faults->cutShort = true;
            break;
        }
        const uint32_t chunkSize = readU32(file.data() + c);
        const unsigned chunkType = readU16(file.data() + c + 4);
        std::printf("%s type %u (%u bytes)", i == 0 ? ":" : ",", chunkType, chunkSize);
        if (chunkSize < chunkHeaderSize) {
            std::printf(" [chunk smaller than its header]");
            faults->cutShort = true;
            break;
        }
        if (chunkSize > readable - c) {
            std::printf(" [chunk runs past the frame]");
            faults->cutShort = true;
            break;
        }
        if (!payloadWhole(check, chunkType, file.data() + c + chunkHeaderSize, chunkSize - chunkHeaderSize)) {
            std::printf(chunkType == 15 ? " [payload cut short, or a packet of count 0]" : " [payload cut short]");
            faults->cutShort = true;
        }
        c += chunkSize;
    }
    std::printf("\n");
    return end <= file.size();
}

}  // namespace

int runFlcInfo(const Args& args) {
    if (args.size() != 1) {
        return usageError("flcinfo", "FILE");
    }
    std::vector<uint8_t> file;
    if (!readMediaFile(args[0], &file)) {
        return exitFailed;
    }
    std::printf("file: %s (%zu bytes)\n", args[0].c_str(), file.size());
    if (file.size() < headerSize) {
        std::fprintf(stderr, "ombix-media: %s: shorter than the 128-byte FLC header\n",
                     args[0].c_str());
        return exitFailed;
    }
    printHeader(file.data());
    if (readU16(file.data() + 4) != flcType) {
        std::fprintf(stderr, "ombix-media: %s: not an FLC file (type 0x%04X, not 0x%04X)\n",
                     args[0].c_str(), readU16(file.data() + 4), flcType);
        return exitFailed;
    }

    PayloadCheck check;
    check.width = readU16(file.data() + 8);
    check.height = readU16(file.data() + 10);
    if (check.width <= flxSlotWidth && check.height <= flxSlotHeight) {
        check.frame.assign(static_cast<size_t>(check.width) * static_cast<size_t>(check.height) + 1, 0);
    }
    const int frames = readU16(file.data() + 6);
    FrameFaults faults;
    bool complete = true;
    size_t at = headerSize;
    for (int k = 1; k <= frames + 1; ++k) {
        if (at + frameHeaderSize > file.size()) {
            std::printf("frame %d: the file ends before its header\n", k);
            complete = false;
            break;
        }
        size_t size = 0;
        if (!printFrame(file, at, k, k == frames + 1, &check, &size, &faults)) {
            std::printf("frame %d runs past the end of the file\n", k);
            complete = false;
            break;
        }
        at += std::max<size_t>(size, frameHeaderSize);
    }
    if (at < file.size()) {
        std::printf("after the ring frame: %zu bytes\n", file.size() - at);
    }

    FlxClip* clip = flxLoadSized(file.data(), file.size());
    if (clip == nullptr) {
        std::printf("slotCount: none, the decoder gives no clip\n");
        return exitFailed;
    }
    std::printf("slotCount: %d\n", clip->slotCount);
    flxRelease(clip);
    if (faults.wrongType || faults.cutShort || !complete) {
        std::fprintf(stderr, "ombix-media: %s: %s\n", args[0].c_str(),
                     faults.wrongType ? "a frame header of another type than 0xF1FA"
                                      : "frames or chunks cut short (marked above)");
        return exitFailed;
    }
    return 0;
}
