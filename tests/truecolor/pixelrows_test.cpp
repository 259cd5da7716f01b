// The row routines of presentation: the plain flavour and, where the build has it, the SSE2 one
// give the same bytes for the same pixels, in every screen format and at every row length.
#include <gtest/gtest.h>

#include <vector>

#include "pixelrows.h"
#include "truecolor.h"

namespace {

// The red, green and blue masks of one screen format.
struct Format {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

// The plain flavour is always tested. The SSE2 one is added only when OMBIX_X86_SIMD is set.
std::vector<const TcRowKernels*> flavours() {
    std::vector<const TcRowKernels*> out{&tcPlainRows};
#if OMBIX_X86_SIMD
    out.push_back(&tcSse2Rows);
#endif
    return out;
}

// A fixed linear congruential sequence from seed 99, so every run and every flavour sees the same
// pixels.
std::vector<PackedColor> noise(size_t count) {
    std::vector<PackedColor> pixels(count);
    uint32_t seed = 99;
    for (PackedColor& p : pixels) {
        seed = seed * 1103515245u + 12345u;
        p = seed;  // the top byte too: it must not matter
    }
    return pixels;
}

// Pairs a mask with the shift that tcMaskShift finds for it, in the form the kernels take.
TcChannel channelOf(uint32_t mask) { return tcChannel(mask, tcMaskShift(mask)); }

TEST(TcRowKernels, EveryFlavourGivesThePlainBytes) {
    // The formats include 5:6:5, 5:5:5, both 8:8:8 orders, an empty blue mask, a mask reaching
    // past 16 bits, and two channels sharing one mask.
    const Format formats[] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}, {0xFF0000, 0xFF00, 0xFF},
                              {0xFF, 0xFF00, 0xFF0000}, {0xFF0000, 0xFF00, 0},     {0xFFFF0000, 0x3FF, 0},
                              {0x000F, 0x00F0, 0x0F00}, {0x7C00, 0x03E0, 0x03E0}};
    const std::vector<PackedColor> pixels = noise(40);
    for (const TcRowKernels* rows : flavours()) {
        for (const Format& f : formats) {
            const TcChannel r = channelOf(f.red);
            const TcChannel g = channelOf(f.green);
            const TcChannel b = channelOf(f.blue);
            // Every row length from 0, the empty row, up to 37.
            for (int32_t count = 0; count <= 37; ++count) {
                SCOPED_TRACE(testing::Message() << std::hex << f.red << "," << f.green << "," << f.blue << std::dec
                                                << " count " << count);
                // Both buffers start with the same filler and are compared whole, so a flavour
                // that writes past count differs from the plain one.
                std::vector<uint32_t> out32(40, 0x5A5A5A5A);
                std::vector<uint32_t> plain32(40, 0x5A5A5A5A);
                // Both flavours read from the second pixel on, never from the vector's first
                // element.
                rows->convert32(out32.data(), pixels.data() + 1, count, r, g, b);
                tcPlainRows.convert32(plain32.data(), pixels.data() + 1, count, r, g, b);
                ASSERT_EQ(out32, plain32);

                std::vector<uint16_t> out16(40, 0x5A5A);
                std::vector<uint16_t> plain16(40, 0x5A5A);
                rows->convert16(out16.data(), pixels.data() + 1, count, r, g, b);
                tcPlainRows.convert16(plain16.data(), pixels.data() + 1, count, r, g, b);
                ASSERT_EQ(out16, plain16);
            }
        }
        // pack565 counts pixel pairs: 18 pairs read 36 pixels from the third one on, inside the 40
        // made.
        for (int32_t pairs = 0; pairs <= 18; ++pairs) {
            SCOPED_TRACE(testing::Message() << "pairs " << pairs);
            std::vector<uint8_t> packed(80, 0x5A);
            std::vector<uint8_t> plain(80, 0x5A);
            rows->pack565(packed.data(), pixels.data() + 2, pairs);
            tcPlainRows.pack565(plain.data(), pixels.data() + 2, pairs);
            ASSERT_EQ(packed, plain);
        }
    }
}

// The plain flavour is the formula itself.
TEST(TcRowKernels, PlainIsTheFormula) {
    const std::vector<PackedColor> pixels = noise(5);
    const TcChannel r = channelOf(0xF800);
    const TcChannel g = channelOf(0x07E0);
    const TcChannel b = channelOf(0x001F);
    std::vector<uint16_t> out(5);
    // Each 5:6:5 output must equal tcPack565Pixel of the pixel it came from.
    tcPlainRows.convert16(out.data(), pixels.data(), 5, r, g, b);
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(out[i], tcPack565Pixel(pixels[i])) << i;
}

}  // namespace
