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

constexpr const char* pinnedBlock = "eee11a43143377f7d985108e47807dacc142216fdcf859f8a930d0f08126681d";
// The 6,442,000 bytes of music the show hands its player, decoded: 21,301 frames of 1,152 sample
// frames, 16-bit stereo.
constexpr uint32_t playedSoundBytes = 98155008;
// With libmpg123's AVX routine it would be a2404f75..., with its x86-64 (SSE) routine e50535f4...
constexpr const char* pinnedPlayedSound = "2558ed7fc2573234aafdb3a2e93d5d870b231735c534bdde761bc626df7cc263";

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
