#include "icofile.h"

namespace {

void put16(std::vector<uint8_t>* out, uint32_t value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>* out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

constexpr uint32_t directoryBytes = 6;
constexpr uint32_t entryBytes = 16;
constexpr uint32_t bitmapHeaderBytes = 40;

// Rows of the transparency mask: one bit a pixel, each row padded to 4 bytes.
uint32_t maskRowBytes(int size) { return static_cast<uint32_t>((size + 31) / 32 * 4); }

uint32_t imageBytes(int size) {
    const auto side = static_cast<uint32_t>(size);
    return bitmapHeaderBytes + side * side * 4 + maskRowBytes(size) * side;
}

}  // namespace

std::vector<uint8_t> encodeIco(const std::vector<IcoImage>& images) {
    std::vector<uint8_t> out;
    put16(&out, 0);
    put16(&out, 1);  // an icon, not a cursor
    put16(&out, static_cast<uint32_t>(images.size()));
    uint32_t offset = directoryBytes + entryBytes * static_cast<uint32_t>(images.size());
    for (const IcoImage& image : images) {
        // 256 is written as 0 in the byte-wide width and height.
        out.push_back(static_cast<uint8_t>(image.size & 0xFF));
        out.push_back(static_cast<uint8_t>(image.size & 0xFF));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(&out, 1);  // planes
        put16(&out, 32);  // bits a pixel
        put32(&out, imageBytes(image.size));
        put32(&out, offset);
        offset += imageBytes(image.size);
    }
    for (const IcoImage& image : images) {
        const auto side = static_cast<uint32_t>(image.size);
        // The bitmap's height counts the colour rows and the mask's together.
        put32(&out, bitmapHeaderBytes);
        put32(&out, side);
        put32(&out, 2 * side);
        put16(&out, 1);
        put16(&out, 32);
        for (int i = 0; i < 6; ++i) put32(&out, 0);  // no compression, sizes and palette left to the reader
        // Bottom row first, blue green red alpha; every pixel opaque, so the mask is all clear.
        for (int y = image.size - 1; y >= 0; --y) {
            for (int x = 0; x < image.size; ++x) {
                const uint32_t rgb = image.pixels[static_cast<size_t>(y) * side + static_cast<size_t>(x)];
                out.push_back(static_cast<uint8_t>(rgb));
                out.push_back(static_cast<uint8_t>(rgb >> 8));
                out.push_back(static_cast<uint8_t>(rgb >> 16));
                out.push_back(0xFF);
            }
        }
        out.insert(out.end(), static_cast<size_t>(maskRowBytes(image.size)) * side, 0);
    }
    return out;
}
