/*
 * Raw readers over byte buffers: memRead copies size times count bytes and returns the source
 * pointer just past them, so calls can chain; readU16 and readU32 build little-endian values byte
 * by byte.
 */
#include <cstring>

#include "assets.h"

const uint8_t* memRead(void* destination, size_t size, size_t count, const uint8_t* source) {
    const size_t n = size * count;
    std::memcpy(destination, source, n);
    return source + n;
}

uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
