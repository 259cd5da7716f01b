/*
 * Encodes small images with encodeIco and reads the bytes back by offset to check the icon file's
 * layout. The file holds a 6-byte header, then a 16-byte directory entry per image, then each
 * bitmap with a 40-byte header, 32-bit pixels and a 1-bit mask.
 */
#include <gtest/gtest.h>

#include "icofile.h"

namespace {

// Little-endian: the low byte comes first.
uint32_t read16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (uint32_t{b[at + 1]} << 8); }
uint32_t read32(const std::vector<uint8_t>& b, size_t at) { return read16(b, at) | (read16(b, at + 2) << 16); }

IcoImage gradient(int size) {
    IcoImage image{size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
    // Multiplying the index by 0x010203 and masking to 24 bits gives each pixel its own colour
    // with a zero top byte.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint32_t>(i * 0x010203u) & 0xFFFFFFu;
    return image;
}

// The directory's entries must lead exactly to their bitmaps, back to back to the file's end, with
// the sizes Windows reads from them (256 as 0) and mask rows padded to 4 bytes (24 needs padding).
TEST(Ico, DirectoryLeadsToEachBitmap) {
    const std::vector<int> sizes = {16, 24, 256};
    std::vector<IcoImage> images;
    for (int size : sizes) images.push_back(gradient(size));
    const std::vector<uint8_t> file = encodeIco(images);
    ASSERT_GE(file.size(), 6u);
    EXPECT_EQ(read16(file, 0), 0u);
    EXPECT_EQ(read16(file, 2), 1u);
    ASSERT_EQ(read16(file, 4), sizes.size());
    // The first bitmap follows the header and three entries: 6 + 48 = 54.
    size_t expectedOffset = 6 + 16 * sizes.size();
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const size_t entry = 6 + 16 * i;
        const auto side = static_cast<uint32_t>(sizes[i]);
        EXPECT_EQ(file[entry], side & 0xFF);
        EXPECT_EQ(file[entry + 1], side & 0xFF);
        EXPECT_EQ(read16(file, entry + 6), 32u);
        const uint32_t bytes = read32(file, entry + 8);
        // One mask bit per pixel, rows rounded up to 4-byte words: 16 and 24 need 4 bytes, 256
        // needs 32.
        const uint32_t maskRow = (side + 31) / 32 * 4;
        EXPECT_EQ(bytes, 40 + side * side * 4 + maskRow * side);
        ASSERT_EQ(read32(file, entry + 12), expectedOffset);
        EXPECT_EQ(read32(file, expectedOffset), 40u);
        EXPECT_EQ(read32(file, expectedOffset + 4), side);
        // The height counts colour rows and mask rows, hence twice the side.
        EXPECT_EQ(read32(file, expectedOffset + 8), 2 * side);
        expectedOffset += bytes;
    }
    EXPECT_EQ(file.size(), expectedOffset);
}

// Bitmaps run bottom row first, each pixel blue, green, red, opaque alpha.
TEST(Ico, PixelsBottomUpInBlueGreenRedOrder) {
    IcoImage image{2, {0x112233, 0x445566, 0x778899, 0xAABBCC}};
    const std::vector<uint8_t> file = encodeIco({image});
    // The header, one entry and the bitmap header come first: 6 + 16 + 40 = 62.
    const size_t pixels = 6 + 16 + 40;
    // The bottom row (0x778899, 0xAABBCC) comes first, each pixel as blue, green, red, then 0xFF.
    const std::vector<uint8_t> expected = {0x99, 0x88, 0x77, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF,
                                           0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0xFF};
    ASSERT_GE(file.size(), pixels + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + pixels, file.begin() + pixels + expected.size()), expected);
}

}  // namespace
