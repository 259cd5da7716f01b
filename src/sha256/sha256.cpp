/*
 * Computes SHA-256 in pieces: sha256Start loads the initial words, sha256Add gathers bytes into
 * 64-byte blocks and runs compress on each full one, and sha256Finish feeds the padding through
 * sha256Add before writing the eight state words as hex. The byte count in length both tells how
 * much of pending is filled (length mod 64) and supplies the bit length for the padding, so every
 * byte must go through sha256Add. sha256Of runs the three steps on one buffer.
 */
#include "sha256.h"

#include <cstring>

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes, and of the
// square roots of the first 8.
constexpr uint32_t k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
constexpr uint32_t h0[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must be between 1 and 31, since at 0 the left shift would be by 32, which C++ leaves
// undefined; every call here passes 2 to 25.
constexpr uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

void compress(uint32_t state[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
        // Reads the block's words big-endian: bytes 01 02 03 04 give 0x01020304.
        w[t] = static_cast<uint32_t>(block[4 * t]) << 24 | static_cast<uint32_t>(block[4 * t + 1]) << 16 |
               static_cast<uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
    }
    // Each later word mixes four earlier ones, so w must be filled in increasing t; the sums wrap
    // mod 2^32 as unsigned arithmetic does.
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + choice + k[t] + w[t];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adds the rounds' result into the running state instead of replacing it, which chains each
    // block onto those before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

void sha256Start(Sha256* hash) {
    std::memcpy(hash->state, h0, sizeof hash->state);
    hash->length = 0;
}

void sha256Add(Sha256* hash, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Bytes already waiting in pending: length counts every byte added, so with length 70 six
    // bytes wait.
    size_t used = static_cast<size_t>(hash->length % 64);
    hash->length += size;
    if (used > 0) {
        const size_t take = size < 64 - used ? size : 64 - used;
        std::memcpy(hash->pending + used, p, take);
        p += take;
        size -= take;
        used += take;
        // A piece too small to finish the block only extends pending: 6 waiting plus 10 given
        // leaves 16 waiting.
        if (used < 64) return;
        compress(hash->state, hash->pending);
    }
    // Full blocks are compressed straight from the caller's bytes; only the tail under 64 bytes is
    // kept for the next call.
    for (; size >= 64; p += 64, size -= 64) compress(hash->state, p);
    std::memcpy(hash->pending, p, size);
}

std::string sha256Finish(Sha256* hash) {
    // Taken before the padding is added, since adding it raises length.
    const uint64_t bits = hash->length * 8;
    const size_t used = static_cast<size_t>(hash->length % 64);
    // A one bit, zeros up to 56 bytes into a block, and the length in bits, big-endian.
    uint8_t tail[128] = {0x80};
    // The data must end with the 8 length bytes on a 64-byte boundary: 10 bytes waiting give
    // padding 46 and 54 bytes added, one block; 60 waiting give 60 and 68 added, two blocks.
    // padding is at least 1, so the length never overwrites the 0x80 in tail[0].
    const size_t padding = (used < 56 ? 56 : 120) - used;
    for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    sha256Add(hash, tail, padding + 8);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint32_t word : hash->state) {
        // Each word gives eight hex digits, high nibble first, so the result is always 64
        // characters.
        for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(word >> shift) & 0xF];
    }
    return hex;
}

std::string sha256Of(const void* data, size_t size) {
    Sha256 hash;
    sha256Start(&hash);
    sha256Add(&hash, data, size);
    return sha256Finish(&hash);
}
