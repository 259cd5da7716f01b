#include <cstring>

#include "assets.h"

const uint8_t* memRead(void* destination, size_t size, size_t count, const uint8_t* source) {
    const size_t n = size * count;
    std::memcpy(destination, source, n);
    return source + n;
}
