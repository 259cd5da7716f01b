// The chunk decoders, through flxDecodeChunksSized as flxLoadSized calls them. The input is a
// frame shape (a 16-bit width taken modulo 321 and a 16-bit height modulo 241, what a clip may
// have), a 16-bit chunk count, and the chunks. The frame is allocated to exactly that shape, so
// the sanitizer sees any write past it; afterwards the frame and the palette are read whole.
#include <memory>

#include "assets.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) {
        return 0;
    }
    const int width = readU16(data) % (flxSlotWidth + 1);
    const int height = readU16(data + 2) % (flxSlotHeight + 1);
    const int chunkCount = readU16(data + 4);
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<uint8_t[]> frame(new uint8_t[frameBytes]);
    std::memset(frame.get(), 0xEE, frameBytes);
    std::memset(flxPalette, 0, sizeof flxPalette);
    flxFrame = frame.get();
    flxWidth = width;
    flxHeight = height;

    const int result = flxDecodeChunksSized(data + 6, size - 6, chunkCount, 0);
    fuzzCheck(result == 0 || result == 1, "flxDecodeChunksSized returns neither 0 nor 1");
    if (chunkCount == 0) {
        fuzzCheck(result == 1, "no chunks is not a success");
        for (size_t i = 0; i < frameBytes; ++i) {
            fuzzCheck(frame[i] == 0xEE, "no chunks changed the frame");
        }
    }
    readAll(frame.get(), frameBytes);
    readAll(flxPalette, sizeof flxPalette);
    flxFrame = nullptr;
    return 0;
}
