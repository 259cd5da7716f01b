// The in-place short packets of a word delta: every flavour this build has writes exactly the n new
// bytes and leaves the rest of its 16 as they were.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "shortpackets.h"

namespace {

// One build's pair of short-packet routines under a printable name; the test calls copy and fill
// only through these pointers, so each flavour meets the same cases.
struct Flavour {
    const char* name;
    void (*copy)(uint8_t* to, const uint8_t* from, size_t n);
    void (*fill)(uint8_t* to, uint16_t pair, size_t n);
};

// The plain pair is always checked; the sse2 pair joins only when OMBIX_X86_SIMD is set.
std::vector<Flavour> flavours() {
    std::vector<Flavour> out{{"plain", copyShortPlain, fillShortPlain}};
#if OMBIX_X86_SIMD
    out.push_back({"sse2", copyShortSse2, fillShortSse2});
#endif
    return out;
}

// Background bytes from a linear congruential step, keeping the top byte of each 32-bit state; the
// arithmetic wraps modulo 2^32, and a seed per case gives each case different surroundings.
std::array<uint8_t, 40> noise(uint32_t seed) {
    std::array<uint8_t, 40> bytes{};
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

TEST(ShortPackets, EveryFlavourWritesTheNewBytesOnly) {
    const std::array<uint8_t, 40> from = noise(7);
    for (const Flavour& f : flavours()) {
        for (size_t n = 0; n <= 16; ++n) {
            for (size_t at = 0; at < 8; ++at) {
                SCOPED_TRACE(testing::Message() << f.name << " n " << n << " at " << at);
                std::array<uint8_t, 40> copied = noise(static_cast<uint32_t>(n * 31 + at));
                std::array<uint8_t, 40> expected = copied;
                // The source starts 3 bytes in and the target at offsets 0 to 7, so the routines
                // meet unaligned pointers; at offset 7 with n 16 the write ends at byte 23, inside
                // the 40.
                f.copy(copied.data() + at, from.data() + 3, n);
                for (size_t i = 0; i < n; ++i) expected[at + i] = from[3 + i];
                ASSERT_EQ(copied, expected);

                std::array<uint8_t, 40> filled = noise(static_cast<uint32_t>(n * 37 + at));
                expected = filled;
                f.fill(filled.data() + at, 0xC3A5, n);
                // The pair goes in low byte first, 0xA5 at even offsets and 0xC3 at odd ones, so n
                // 3 gives A5 C3 A5.
                for (size_t i = 0; i < n; ++i) expected[at + i] = (i & 1) == 0 ? 0xA5 : 0xC3;
                ASSERT_EQ(filled, expected);
            }
        }
    }
}

}  // namespace
