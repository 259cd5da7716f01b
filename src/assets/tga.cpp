#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets.h"

namespace {

constexpr size_t headerSize = 18;
constexpr size_t colorMapSize = 768;
constexpr uint8_t topRowFirst = 0x20;

// The bytes an image of this header must have to hold all its pixels (the header alone for depths
// the converter does not read).
size_t impliedSize(size_t pixels, int depth) {
    switch (depth) {
    case 8:
        return headerSize + colorMapSize + pixels;
    case 24:
        return headerSize + 3 * pixels;
    default:
        return headerSize;
    }
}

PackedColor bgr(const uint8_t* p) {
    return p[0] | (static_cast<PackedColor>(p[1]) << 8) | (static_cast<PackedColor>(p[2]) << 16);
}

}  // namespace

ImageBlock* tgaConvertSized(const uint8_t* image, size_t size) {
    if (size < headerSize) {
        std::printf("tga: an image of %zu bytes is shorter than its 18-byte header\n", size);
        return nullptr;
    }
    const int width = readU16(image + 12);
    const int height = readU16(image + 14);
    const int depth = image[16];
    const uint8_t descriptor = image[17];
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (size < impliedSize(pixels, depth)) {
        std::printf("tga: a %d x %d image of %d bpp needs %zu bytes, has %zu\n", width, height,
                    depth, impliedSize(pixels, depth), size);
        return nullptr;
    }

    ImageBlock* block =
        static_cast<ImageBlock*>(std::calloc(3 + pixels, sizeof(uint32_t)));
    if (block == nullptr) {
        return nullptr;
    }
    *block = ImageBlock{32, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    PackedColor* out = imagePixels(block);
    const uint8_t* data = image + headerSize;
    if (depth == 8) {
        const uint8_t* indices = data + colorMapSize;
        for (size_t i = 0; i < pixels; ++i) {
            out[i] = bgr(data + 3 * indices[i]);
        }
    } else if (depth == 24) {
        for (size_t i = 0; i < pixels; ++i) {
            out[i] = bgr(data + 3 * i);
        }
    } else {
        std::printf("Error, unsupported TGA type!(bitdepth problem) [%d bpp] (%d x %d)\n", depth,
                    width, height);
        // The block stays black, so turning it upside down would change nothing.
        return block;
    }

    if ((descriptor & topRowFirst) == 0) {
        for (int r = 0; r < height / 2; ++r) {
            PackedColor* top = out + static_cast<size_t>(r) * width;
            PackedColor* bottom = out + static_cast<size_t>(height - 1 - r) * width;
            std::swap_ranges(top, top + width, bottom);
        }
    }
    return block;
}

ImageBlock* tgaConvert(const uint8_t* image) {
    const size_t pixels = static_cast<size_t>(readU16(image + 12)) * readU16(image + 14);
    return tgaConvertSized(image, impliedSize(pixels, image[16]));
}

void tgaRelease(ImageBlock* block) {
    std::free(block);
}
