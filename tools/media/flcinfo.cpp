// flcinfo FILE: what the file says, frame by frame, and how many slots our decoder makes of it.
#include <algorithm>
#include <cstdio>

#include "assets.h"
#include "mediacommands.h"

namespace {

constexpr size_t headerSize = 128;
constexpr size_t frameHeaderSize = 16;
constexpr size_t chunkHeaderSize = 6;

void printHeader(const uint8_t* h) {
    std::printf("header: size %u, type 0x%04X, frames %u, width %u, height %u, depth %u, flags %u, "
                "speed %u, frame 1 at %u, frame 2 at %u\n",
                readU32(h), readU16(h + 4), readU16(h + 6), readU16(h + 8), readU16(h + 10),
                readU16(h + 12), readU16(h + 14), readU32(h + 16), readU32(h + 80), readU32(h + 84));
}

// Prints one frame's line; returns false when the frame runs past the file.
bool printFrame(const std::vector<uint8_t>& file, size_t at, int number, bool ring,
                size_t* frameSize) {
    const uint8_t* f = file.data() + at;
    const uint32_t size = readU32(f);
    const int chunkCount = readU16(f + 6);
    std::printf("%s %d at %zu: size %u, type 0x%04X, %d chunk%s", ring ? "ring frame" : "frame",
                number, at, size, readU16(f + 4), chunkCount, chunkCount == 1 ? "" : "s");
    *frameSize = size;
    const size_t end = at + std::max<size_t>(size, frameHeaderSize);
    size_t c = at + frameHeaderSize;
    for (int i = 0; i < chunkCount; ++i) {
        if (c + chunkHeaderSize > std::min(end, file.size())) {
            std::printf(" [chunk %d runs past the frame]", i + 1);
            break;
        }
        const uint32_t chunkSize = readU32(file.data() + c);
        std::printf("%s type %u (%u bytes)", i == 0 ? ":" : ",", readU16(file.data() + c + 4),
                    chunkSize);
        if (chunkSize < chunkHeaderSize) {
            std::printf(" [chunk smaller than its header]");
            break;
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

    const int frames = readU16(file.data() + 6);
    size_t at = headerSize;
    for (int k = 1; k <= frames + 1; ++k) {
        if (at + frameHeaderSize > file.size()) {
            std::printf("frame %d: the file ends before its header\n", k);
            break;
        }
        size_t size = 0;
        if (!printFrame(file, at, k, k == frames + 1, &size)) {
            std::printf("frame %d runs past the end of the file\n", k);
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
    return 0;
}
