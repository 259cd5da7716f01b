// Types and helpers that every subsystem shares: the packed pixel, the frame the effects draw into,
// and the one float-to-integer conversion all of the arithmetic relies on.
#pragma once

#include <cmath>
#include <cstdint>

// The pixel routines have SSE2 paths (and AVX2 ones where the CPU has it) on x86-64, and on 32-bit
// x86 built for SSE2 (the Windows build); every other target, and a build configured with
// OMBIX_PORTABLE, takes their plain C++ paths, which give the same bytes.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && !defined(OMBIX_PORTABLE)
#define OMBIX_X86_SIMD 1
#else
#define OMBIX_X86_SIMD 0
#endif

// 0x00RRGGBB: red in bits 16..23, green 8..15, blue 0..7.
using PackedColor = uint32_t;

// The frame every effect writes: frameWidth x frameHeight pixels, row-major, row 0 at the top,
// exactly frameWidth pixels per row. Set once by the TrueColor layer when it makes its surfaces,
// never changed afterwards; its contents are undefined until the driver clears it.
constexpr int frameWidth = 640;
constexpr int frameHeight = 480;
constexpr int framePixels = frameWidth * frameHeight;
extern PackedColor* framebuffer;

// π as the show stores it, a 32-bit float (3.1415927, a little more than the true value): the
// mosaic's layers and the line objects' spin are computed from it.
constexpr float singlePi = 3.1415927f;

// Floating point to integer, the way the show has always done it: truncate toward zero through a
// 64-bit integer and keep its low 32 bits. Not-a-number gives 0; a value outside the 64-bit range
// gives the integer-indefinite value 0x8000000000000000, whose low 32 bits are 0.
inline int64_t truncToInt64(double v) {
    if (std::isnan(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0) {
        return v != v ? 0 : INT64_MIN;
    }
    return static_cast<int64_t>(v);
}

inline int32_t truncToInt32(double v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(truncToInt64(v))));
}
