// tgaConvertSized on any bytes. A block comes back only for an uncompressed 8- or 24-bit image
// whose ID field and pixels the input holds, with the header's width and height, and every pixel
// is the colour its stored pixel gives, rows and columns in the order the descriptor says; a
// refusal is only for an input that is short, compressed or of another depth. Every pixel of the
// block is read.
#include "assets.h"
#include "fuzzcheck.h"

namespace {

constexpr size_t headerSize = 18;
constexpr size_t colorMapSize = 768;

PackedColor bgr(const uint8_t* p) {
    return p[0] | (static_cast<PackedColor>(p[1]) << 8) | (static_cast<PackedColor>(p[2]) << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageBlock* block = tgaConvertSized(data, size);
    if (size < headerSize) {
        fuzzCheck(block == nullptr, "a block from less than a header");
        return 0;
    }
    const size_t width = readU16(data + 12);
    const size_t height = readU16(data + 14);
    const int depth = data[16];
    const bool topFirst = (data[17] & 0x20) != 0;
    const bool rightToLeft = (data[17] & 0x10) != 0;
    const bool compressed = (data[2] & 8) != 0 || data[2] >= 32;
    const size_t idLength = data[0];
    const size_t pixels = width * height;
    const size_t after = size - headerSize >= idLength ? size - headerSize - idLength : 0;
    const bool fits = size - headerSize >= idLength &&
                      ((depth == 8 && after >= colorMapSize && after - colorMapSize >= pixels) ||
                       (depth == 24 && after / 3 >= pixels));
    const bool convertible = !compressed && fits;
    fuzzCheck((block != nullptr) == convertible, "a block for an image that cannot give one, or none for one that can");
    if (block == nullptr) {
        return 0;
    }
    fuzzCheck(block->bitsPerPixel == 32 && block->width == width && block->height == height,
              "the block's words are not 32, width, height");
    const PackedColor* out = imagePixels(block);
    const uint8_t* map = data + headerSize + idLength;
    for (size_t y = 0; y < height; ++y) {
        const size_t stored = topFirst ? y : height - 1 - y;
        for (size_t x = 0; x < width; ++x) {
            const size_t i = stored * width + (rightToLeft ? width - 1 - x : x);
            const PackedColor want = depth == 24 ? bgr(map + 3 * i)
                                                 : bgr(map + 3 * map[colorMapSize + i]);
            fuzzCheck(out[y * width + x] == want, "a pixel is not its stored colour");
        }
    }
    tgaRelease(block);
    return 0;
}
