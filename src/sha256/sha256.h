// SHA-256 (FIPS 180-4) of bytes fed in any number of pieces, as lowercase hex: how the tree pins
// the media block and the decoded music.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256 {
    uint32_t state[8];
    uint64_t length;     // bytes fed so far
    uint8_t pending[64];  // the start of the next 64-byte block
};

void sha256Start(Sha256* hash);
void sha256Add(Sha256* hash, const void* data, size_t size);
// Pads, finishes and returns the 64 hex digits; the record must be started again before reuse.
std::string sha256Finish(Sha256* hash);

std::string sha256Of(const void* data, size_t size);
