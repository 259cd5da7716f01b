// The media block and the sound the show plays from it, pinned: a build that makes a different
// block, or a player that turns the music into other samples (another libmpg123 routine), fails
// here. When the media are meant to change, put the new digests below (`ombix-media info` prints
// the block's), then make the pictures again: `cmake --build --preset default --target docs` and
// the golden frames of tests/driver/golden_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio.h"
#include "media.h"
#include "sha256.h"

namespace {

constexpr const char* pinnedBlock = "3c9851c043b9514dc86c3070320a8f44eeecc3a487c7f878a5ff672f5e846ff2";
// The 6,442,000 bytes of music the show hands its player, decoded: 21,301 frames of 1,152 sample
// frames, 16-bit stereo.
constexpr uint32_t playedSoundBytes = 98155008;
// With libmpg123's AVX routine it would be a9770ee5..., with its x86-64 (SSE) routine 1022f415...
constexpr const char* pinnedPlayedSound = "5baae7fdfff61e7aa684fd76e78fccde71ce947f49d3b135b7f761bf905d59b1";

TEST(MediaPins, BlockHasThePinnedDigest) {
    EXPECT_EQ(sha256Of(mediaBlock, mediaBlockSize), pinnedBlock)
        << "the build made another media block; if that is meant, pin it here (see the top of this file)";
}

TEST(MediaPins, MusicDecodesToThePinnedSamples) {
    audioSetBackend(steppedAudio());
    ASSERT_TRUE(audioOpen());
    ASSERT_EQ(audioOpenStream(mediaMusic(), mediaMusicPlayedSize), audioErrorNone);
    const uint32_t length = audioLength();
    EXPECT_EQ(length, playedSoundBytes);
    Sha256 hash;
    sha256Start(&hash);
    std::vector<uint8_t> chunk(1 << 20);
    for (uint32_t at = 0; at < length; at += static_cast<uint32_t>(chunk.size())) {
        const uint32_t bytes = std::min(static_cast<uint32_t>(chunk.size()), length - at);
        ASSERT_EQ(audioReadPcm(at, chunk.data(), bytes), bytes);
        sha256Add(&hash, chunk.data(), bytes);
    }
    EXPECT_EQ(sha256Finish(&hash), pinnedPlayedSound)
        << "the music decodes to other samples: another media block, or not libmpg123's generic routine";
    audioClose();
}

}  // namespace
