// The standard's test messages, and the same digest whichever way the bytes are split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sha256.h"

namespace {

// The messages include the empty one and a million 'a' bytes; each digest is compared as lowercase
// hex.
TEST(Sha256, StandardMessages) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha256Of(c.message.data(), c.message.size()), c.digest) << c.message.size() << " bytes";
    }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::vector<uint8_t> bytes(1000);
    // The byte pattern wraps through the uint8_t cast, for example i = 40 gives 283, which is
    // stored as 27.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::string whole = sha256Of(bytes.data(), bytes.size());
    // The sizes straddle the 64-byte block and the 55/56-byte padding boundary; the last piece
    // takes what is left, so 999 is fed as 999 bytes, then 1.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 999u}) {
        Sha256 hash;
        sha256Start(&hash);
        for (size_t at = 0; at < bytes.size(); at += piece) {
            sha256Add(&hash, bytes.data() + at, std::min(piece, bytes.size() - at));
        }
        EXPECT_EQ(sha256Finish(&hash), whole) << "pieces of " << piece;
    }
}

}  // namespace
