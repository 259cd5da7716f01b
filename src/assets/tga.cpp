#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets.h"

namespace {

constexpr size_t headerSize = 18;
constexpr size_t colorMapSize = 768;
constexpr uint8_t topRowFirst = 0x20;
constexpr uint8_t rightToLeft = 0x10;

struct Header {
    int width;
    int height;
    int depth;
    uint8_t descriptor;
    size_t pixels;
    // What only the Sized form reads; the show's form takes images with neither.
    size_t idLength = 0;
    bool mirrored = false;  // each row stored right to left
};

Header readHeader(const uint8_t* image) {
    const int width = readU16(image + 12);
    const int height = readU16(image + 14);
    return Header{width, height, image[16], image[17],
                  static_cast<size_t>(width) * static_cast<size_t>(height)};
}

bool convertible(int depth) {
    return depth == 8 || depth == 24;
}

// The bytes an 8- or 24-bit image of this header must have to hold all its pixels.
size_t impliedSize(const Header& h) {
    const size_t data = headerSize + h.idLength;
    return h.depth == 8 ? data + colorMapSize + h.pixels : data + 3 * h.pixels;
}

// Image types 9 to 11 are run-length coded, 32 and 33 Huffman coded.
bool compressed(uint8_t imageType) {
    return (imageType & 8) != 0 || imageType >= 32;
}

PackedColor bgr(const uint8_t* p) {
    return p[0] | (static_cast<PackedColor>(p[1]) << 8) | (static_cast<PackedColor>(p[2]) << 16);
}

ImageBlock* convert(const uint8_t* image, const Header& h) {
    ImageBlock* block = static_cast<ImageBlock*>(std::calloc(3 + h.pixels, sizeof(uint32_t)));
    if (block == nullptr) {
        return nullptr;
    }
    *block = ImageBlock{32, static_cast<uint32_t>(h.width), static_cast<uint32_t>(h.height)};
    PackedColor* out = imagePixels(block);
    const uint8_t* data = image + headerSize + h.idLength;
    if (h.depth == 8) {
        const uint8_t* indices = data + colorMapSize;
        for (size_t i = 0; i < h.pixels; ++i) {
            out[i] = bgr(data + 3 * indices[i]);
        }
    } else if (h.depth == 24) {
        for (size_t i = 0; i < h.pixels; ++i) {
            out[i] = bgr(data + 3 * i);
        }
    } else {
        std::printf("Error, unsupported TGA type!(bitdepth problem) [%d bpp] (%d x %d)\n", h.depth,
                    h.width, h.height);
        // The block stays black, so turning it upside down would change nothing.
        return block;
    }

    if (h.mirrored) {
        for (int r = 0; r < h.height; ++r) {
            PackedColor* row = out + static_cast<size_t>(r) * h.width;
            std::reverse(row, row + h.width);
        }
    }
    if ((h.descriptor & topRowFirst) == 0) {
        for (int r = 0; r < h.height / 2; ++r) {
            PackedColor* top = out + static_cast<size_t>(r) * h.width;
            PackedColor* bottom = out + static_cast<size_t>(h.height - 1 - r) * h.width;
            std::swap_ranges(top, top + h.width, bottom);
        }
    }
    return block;
}

}  // namespace

ImageBlock* tgaConvertSized(const uint8_t* image, size_t size) {
    if (size < headerSize) {
        std::fprintf(stderr, "tga: an image of %zu bytes is shorter than its 18-byte header\n", size);
        return nullptr;
    }
    Header h = readHeader(image);
    h.idLength = image[0];
    h.mirrored = (h.descriptor & rightToLeft) != 0;
    if (compressed(image[2])) {
        std::fprintf(stderr, "tga: image type %d is compressed, which we do not convert; refused\n", image[2]);
        return nullptr;
    }
    // A depth we do not convert would give a black block of the header's size: up to 17 GB from
    // an 18-byte input.
    if (!convertible(h.depth)) {
        std::fprintf(stderr, "tga: a %d x %d image of %d bpp is not one we convert (8 or 24 bpp); "
                             "refused\n",
                     h.width, h.height, h.depth);
        return nullptr;
    }
    if (size < impliedSize(h)) {
        std::fprintf(stderr, "tga: a %d x %d image of %d bpp needs %zu bytes, has %zu; refused\n",
                     h.width, h.height, h.depth, impliedSize(h), size);
        return nullptr;
    }
    return convert(image, h);
}

ImageBlock* tgaConvert(const uint8_t* image) {
    return convert(image, readHeader(image));
}

void tgaRelease(ImageBlock* block) {
    std::free(block);
}
