// The TGA converter: row order, depths, and images shorter than their header says.
#include <gtest/gtest.h>

#include "assets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 18-byte TGA header: image type 2 at byte 2, width and height little-endian at bytes
// 12 to 15, depth at 16 and descriptor at 17; the ID length and colour map fields stay zero, and
// sizes above 65535 lose their high bits.
Bytes tgaHeader(int width, int height, int depth, int descriptor) {
    Bytes h(18, 0);
    h[2] = 2;
    h[12] = static_cast<uint8_t>(width);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = static_cast<uint8_t>(depth);
    h[17] = static_cast<uint8_t>(descriptor);
    return h;
}

// A 24-bit image whose stored pixel i is blue i+1, green 0x20, red 0x30.
Bytes trueColor(int width, int height, int descriptor) {
    // Stored bytes are blue, green, red, so pixel i converts to 0x3020 followed by i+1, e.g. pixel
    // 0 to 0x302001; i+1 wraps past 255, so only small images keep distinct pixels.
    Bytes b = tgaHeader(width, height, 24, descriptor);
    for (int i = 0; i < width * height; ++i) {
        b.insert(b.end(), {static_cast<uint8_t>(i + 1), 0x20, 0x30});
    }
    return b;
}

// Copies width times height packed pixels out of the block, so a whole image compares in one
// assertion.
std::vector<PackedColor> pixelsOf(const ImageBlock* block) {
    const PackedColor* p = imagePixels(block);
    return {p, p + block->width * block->height};
}

// Descriptor bit 0x20 marks the top row as stored first; without it the rows come out reversed,
// e.g. height 3 stores rows a b, c d, e f and converts to e f, c d, a b, the middle row staying
// put.
TEST(TgaConvert, RowOrderFollowsTheDescriptor) {
    constexpr PackedColor a = 0x302001, b = 0x302002, c = 0x302003, d = 0x302004, e = 0x302005,
                          f = 0x302006;
    struct Case {
        int height;
        int descriptor;
        std::vector<PackedColor> want;
    };
    const Case cases[] = {
        {2, 0x00, {c, d, a, b}},
        {2, 0x20, {a, b, c, d}},
        {3, 0x00, {e, f, c, d, a, b}},
        {3, 0x20, {a, b, c, d, e, f}},
    };
    for (const Case& k : cases) {
        const Bytes img = trueColor(2, k.height, k.descriptor);
        ImageBlock* block = tgaConvert(img.data());
        ASSERT_NE(block, nullptr);
        // A 24-bit image comes out at 32 bits per pixel.
        EXPECT_EQ(block->bitsPerPixel, 32u);
        EXPECT_EQ(block->width, 2u);
        EXPECT_EQ(block->height, static_cast<uint32_t>(k.height));
        EXPECT_EQ(pixelsOf(block), k.want) << "height " << k.height << " descriptor " << k.descriptor;
        tgaRelease(block);
    }
}

TEST(TgaConvert, TrueColorBytesAreBlueGreenRed) {
    Bytes img = tgaHeader(1, 1, 24, 0x20);
    img.insert(img.end(), {0x10, 0x20, 0x30});
    ImageBlock* block = tgaConvert(img.data());
    // Blue 0x10, green 0x20 and red 0x30 pack as 0x00RRGGBB, giving 0x00302010.
    EXPECT_EQ(imagePixels(block)[0], 0x00302010u);
    tgaRelease(block);
}

TEST(TgaConvert, IndexedPixelsTakeTheirColourMapEntry) {
    // An 8-bit image is read with a 256-entry colour map of 3 bytes each behind the header, though
    // the header's map fields are zero; entry i is i, i+1, 0x80, so index 5 gives 0x800605 and
    // index 0 gives 0x800100.
    Bytes img = tgaHeader(2, 1, 8, 0x20);
    for (int i = 0; i < 256; ++i) {
        img.insert(img.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), 0x80});
    }
    img.insert(img.end(), {5, 0});
    // Entry 5 starts at 18 + 5 × 3 = 33, so this pins the map's layout ahead of the indices at
    // byte 786.
    ASSERT_EQ(img[33], 5);
    ImageBlock* block = tgaConvert(img.data());
    EXPECT_EQ(pixelsOf(block), (std::vector<PackedColor>{0x800605, 0x800100}));
    tgaRelease(block);
}

TEST(TgaConvert, OtherDepthsAreReportedAndGiveABlackBlock) {
    for (const int depth : {16, 32}) {
        Bytes img = tgaHeader(3, 2, depth, 0);
        // The pixel bytes are 0x77, so the zero pixels expected below come from the converter, not
        // from the data.
        img.resize(img.size() + 3 * 2 * depth / 8, 0x77);
        testing::internal::CaptureStdout();
        ImageBlock* block = tgaConvert(img.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Error, unsupported TGA type!(bitdepth problem) [" + std::to_string(depth) +
                      " bpp] (3 x 2)\n");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->bitsPerPixel, 32u);
        EXPECT_EQ(block->width, 3u);
        EXPECT_EQ(block->height, 2u);
        EXPECT_EQ(pixelsOf(block), std::vector<PackedColor>(6, 0));
        tgaRelease(block);
    }
}

TEST(TgaConvertSized, ImagesShorterThanTheirPixelsAreRefused) {
    Bytes indexed = tgaHeader(4, 4, 8, 0);
    // A 4 by 4 indexed image needs 16 index bytes after the 768-byte map; 15 leaves the last one
    // out.
    indexed.resize(18 + 768 + 15);
    const Bytes trueColorImage = trueColor(4, 4, 0);
    struct Case {
        const char* what;
        const uint8_t* data;
        size_t size;
    };
    const Case cases[] = {
        {"header cut", trueColorImage.data(), 17},
        {"last 24-bit pixel cut", trueColorImage.data(), trueColorImage.size() - 1},
        {"last index cut", indexed.data(), indexed.size()},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(tgaConvertSized(c.data, c.size), nullptr) << c.what;
        // Each refusal also writes something to standard error.
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.what;
    }
    ImageBlock* whole = tgaConvertSized(trueColorImage.data(), trueColorImage.size());
    EXPECT_NE(whole, nullptr);
    tgaRelease(whole);
}

// A depth we do not convert would give a black block of the header's size (17 GB from the
// 18-byte header below): the Sized form refuses it before taking memory, and the next image
// converts as usual.
TEST(TgaConvertSized, DepthsWeDoNotConvertAreRefused) {
    // 24000 × 24000 pixels at 4 bytes is 2304 million bytes, against the 111 given.
    Bytes asks2300MB = tgaHeader(24000, 24000, 32, 0x20);
    asks2300MB.resize(111, 0x55);
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {
        {"18-byte header, 16 bpp, 65535 x 65535", tgaHeader(65535, 65535, 16, 0)},
        {"111 bytes, 32 bpp, 24000 x 24000", asks2300MB},
        {"16 bpp, 3 x 2, pixels all there", [] {
             Bytes b = tgaHeader(3, 2, 16, 0);
             b.resize(b.size() + 12, 0x77);
             return b;
         }()},
        {"0 bpp, 1 x 1", tgaHeader(1, 1, 0, 0)},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(tgaConvertSized(c.image.data(), c.image.size()), nullptr) << c.what;
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("refused"), std::string::npos) << c.what << ": " << told;
    }
    // A refusal leaves nothing behind: the next image converts, and its pixel 3 holds 0x302004.
    const Bytes next = trueColor(2, 2, 0x20);
    ImageBlock* block = tgaConvertSized(next.data(), next.size());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(imagePixels(block)[3], 0x302004u);
    tgaRelease(block);
}

// What a TGA file may carry beyond the show's images: the Sized form skips an ID field, turns rows
// stored right to left and refuses compressed data; the show's form reads none of them.
TEST(TgaConvertSized, IdFieldRightToLeftAndCompressedTypes) {
    constexpr PackedColor a = 0x302001, b = 0x302002, c = 0x302003, d = 0x302004;
    // Sets the ID length at byte 0 and inserts that many 0xEE bytes right after the header, moving
    // the pixels back by the same count.
    auto withId = [](Bytes image, uint8_t length) {
        image[0] = length;
        image.insert(image.begin() + 18, length, 0xEE);
        return image;
    };
    // Overwrites only the image type; the pixel bytes stay uncompressed.
    auto ofType = [](Bytes image, uint8_t type) {
        image[2] = type;
        return image;
    };
    struct Case {
        const char* what;
        Bytes image;
        std::vector<PackedColor> want;  // empty: refused
    };
    const Case cases[] = {
        {"255-byte ID field", withId(trueColor(2, 2, 0x20), 255), {a, b, c, d}},
        {"ID field, bottom row first", withId(trueColor(2, 2, 0x00), 7), {c, d, a, b}},
        {"right to left, top row first", trueColor(2, 2, 0x30), {b, a, d, c}},
        {"right to left, bottom row first", trueColor(2, 2, 0x10), {d, c, b, a}},
        {"run-length true colour (type 10)", ofType(trueColor(2, 2, 0x20), 10), {}},
        {"run-length colour-mapped (type 9)", ofType(trueColor(2, 2, 0x20), 9), {}},
        {"Huffman coded (type 32)", ofType(trueColor(2, 2, 0x20), 32), {}},
        {"last pixel cut behind an ID field", [&] {
             // A 200-byte ID field followed by pixels one byte short, so the size check has to
             // count the ID field too.
             Bytes image = withId(trueColor(2, 2, 0x20), 200);
             image.pop_back();
             return image;
         }(), {}},
    };
    for (const Case& k : cases) {
        testing::internal::CaptureStderr();
        ImageBlock* block = tgaConvertSized(k.image.data(), k.image.size());
        const std::string told = testing::internal::GetCapturedStderr();
        if (k.want.empty()) {
            EXPECT_EQ(block, nullptr) << k.what;
            EXPECT_NE(told.find("refused"), std::string::npos) << k.what << ": " << told;
            continue;
        }
        ASSERT_NE(block, nullptr) << k.what;
        EXPECT_EQ(pixelsOf(block), k.want) << k.what;
        tgaRelease(block);
    }
    // The show's form takes bit 0x10 and the ID length as if they were not there.
    const Bytes mirrored = trueColor(2, 2, 0x30);
    ImageBlock* block = tgaConvert(mirrored.data());
    EXPECT_EQ(pixelsOf(block), (std::vector<PackedColor>{a, b, c, d}));
    tgaRelease(block);
}

}  // namespace
