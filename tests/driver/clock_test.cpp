/*
 * Tests the music clock with a stepped audio backend, in which a test moves the play position by
 * exact amounts and then runs one audio step, after which it reads the globals that step sets:
 * playPosition, musicTime, sampleWindow and loudness. The fixture opens the backend, opens the
 * stream over longMusic and starts the music in a fixed order, resetting playPosition because
 * those globals persist between tests. The tests without the fixture repeat that setup themselves
 * and close the audio at their end. Two tests check pure functions: the loudness sum of a sample
 * window and the fixed Escape seek position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audiostep.h"
#include "testmp3.h"
#include "timing.h"

namespace {

// One row of the loudness table: the two sample values that fill a window and the sum expected of
// it.
struct Window {
    int16_t summed;  // every sample at an index that is a multiple of 8
    int16_t others;  // every other sample, which the sum never sees
    uint32_t loudness;
};

TEST(MusicClock, LoudnessSumsSixtyLeftSamplesShiftedAndWraps) {
    // The rows expect 60 times the summed sample shifted right by 8 with the floor, wrapped into
    // uint32_t: 32767 gives 127 * 60 = 7620, and -32768 gives -7680 wrapped; the extreme others
    // values show that those indices do not count.
    const Window windows[] = {
        {0, 0, 0},
        {255, 32767, 0},
        {256, -32768, 60},
        {32767, 0, 127 * 60},
        {-1, 0, 0xFFFFFFFFu - 59},  // the floor of -1/256 is -1
        {-256, 0, 0xFFFFFFFFu - 59},
        {-32768, 0, static_cast<uint32_t>(-128 * 60)},
    };
    for (const Window& w : windows) {
        int16_t window[sampleWindowLength];
        for (int i = 0; i < sampleWindowLength; ++i) window[i] = i % 8 == 0 ? w.summed : w.others;
        EXPECT_EQ(sumLoudness(window), w.loudness) << w.summed;
    }
    int16_t ramp[sampleWindowLength];
    // Every value from 0 to 255 shifts to 0, so the sum is 0 whichever indices it reads.
    for (int i = 0; i < sampleWindowLength; ++i) ramp[i] = static_cast<int16_t>(i % 256);
    EXPECT_EQ(sumLoudness(ramp), 0u) << "samples 0 to 255 all shift to 0";
}

TEST(MusicClock, EscapeSeeksToTheEscapeScenesBoundary) {
    initTimeline();
    EXPECT_EQ(escapeSeekPosition(), 93162305u);
}

// Over nine minutes of sound at 96 kbit/s: a short piece repeated past the bytes the driver
// hands over, so that the Escape seek lands inside the music.
const std::vector<uint8_t>& longMusic() {
    // Built once for the whole test binary; the piece is repeated musicDataLength / size + 1 times
    // so the stream is longer than musicDataLength.
    static const std::vector<uint8_t> music = [] {
        const std::vector<uint8_t> piece = encodeTones(10.0, 96);
        return repeatStream(piece, static_cast<int>(musicDataLength / piece.size()) + 1);
    }();
    return music;
}

class AudioStep : public ::testing::Test {
protected:
    void SetUp() override {
        initTimeline();
        audioSetBackend(steppedAudio());
        ASSERT_TRUE(audioOpen());
        audioStart();
        ASSERT_EQ(openMusicStream(longMusic().data()), audioErrorNone);
        playPosition = 0;
        startMusic();
    }
    void TearDown() override { audioClose(); }
};

TEST_F(AudioStep, ReadsTheSoundPositionAndTimeOfThisFrame) {
    ASSERT_GT(streamLength, 93162305u + 176400u);
    // A true first argument lets the step sum loudness; the step with false below leaves it
    // unchanged.
    audioStep(true, 0);
    EXPECT_EQ(playPosition, 0u);
    EXPECT_EQ(musicTime, 0.0f);

    // Advancing 176400 reads as musicTime 1.0, and 300 * 176400 as 300.0 in the later test.
    ASSERT_TRUE(audioAdvance(176400));
    audioStep(true, 0);
    EXPECT_EQ(playPosition, 176400u);
    EXPECT_EQ(musicTime, 1.0f);
    EXPECT_EQ(getMusicTime(), 1.0f);
    std::vector<int16_t> playing(sampleWindowLength);
    // The PCM at the same position, read straight from the backend, must equal the window the step
    // captured.
    audioReadPcm(176400, playing.data(), sampleWindowLength * 2);
    EXPECT_EQ(std::vector<int16_t>(sampleWindow, sampleWindow + sampleWindowLength), playing);
    EXPECT_EQ(loudness, sumLoudness(playing.data()));
    EXPECT_NE(loudness, 0u);

    const uint32_t phaseOneLoudness = loudness;
    // 23600 more brings the position to exactly 200000.
    ASSERT_TRUE(audioAdvance(200000 - 176400));
    audioStep(false, 0);
    EXPECT_EQ(loudness, phaseOneLoudness) << "only phase one sums";
    EXPECT_EQ(playPosition, 200000u);
}

TEST_F(AudioStep, AfterTheEscapeSeekTheSameFrameReadsTheClosingTime) {
    // Ten seconds in, so the seek happens while the music is playing.
    ASSERT_TRUE(audioAdvance(10 * 176400));
    audioStep(true, 0);
    escapeSeek();
    audioStep(true, 0);
    // One below escapeSeekPosition's 93162305.
    EXPECT_EQ(playPosition, 93162304u) << "the seek lands on the sample frame";
    EXPECT_GE(musicTime, SceneTimes[escapeScene]);
    EXPECT_LT(musicTime, 528.14f);
    // A time at or past the escape scene's start but before 528.14 keeps sceneStep on that scene.
    EXPECT_EQ(sceneStep(escapeScene, musicTime), escapeScene) << "scene 80 ends only once the clock is past it";
}

// A later start plays from there: the first audio step reads it.
TEST(AudioStepLater, TheMusicStartsWhereTheHostSaid) {
    audioSetBackend(steppedAudio());
    ASSERT_TRUE(audioOpen());
    audioStart();
    ASSERT_EQ(openMusicStream(longMusic().data()), audioErrorNone);
    // The start is reset to 0 after startMusic so that it does not carry into later tests.
    setMusicStart(300 * 176400);
    startMusic();
    setMusicStart(0);
    audioStep(true, 0);
    EXPECT_EQ(playPosition, 300u * 176400u);
    EXPECT_EQ(musicTime, 300.0f);
    audioClose();
}

TEST_F(AudioStep, TheMusicEndsWhenThePositionReachesTheLength) {
    // Four short of the end the music still plays; the last four reach streamLength exactly and
    // leave the sample window all zero.
    ASSERT_TRUE(audioAdvance(streamLength - 4));
    audioStep(false, 0);
    EXPECT_FALSE(musicEnded());
    ASSERT_TRUE(audioAdvance(4));
    audioStep(false, 0);
    EXPECT_TRUE(musicEnded());
    EXPECT_EQ(playPosition, streamLength);
    EXPECT_EQ(std::vector<int16_t>(sampleWindow, sampleWindow + sampleWindowLength),
              std::vector<int16_t>(sampleWindowLength, 0));
}

TEST(AudioStepWithoutStream, AFailedStreamEndsTheMusicAtOnce) {
    audioSetBackend(steppedAudio());
    ASSERT_TRUE(audioOpen());
    // A block of 0x55 bytes the size of the music data, which the stream opener refuses with
    // audioErrorFormat.
    const std::vector<uint8_t> notMp3(musicDataLength, 0x55);
    EXPECT_EQ(openMusicStream(notMp3.data()), audioErrorFormat);
    startMusic();
    audioStep(true, 0);
    EXPECT_EQ(playPosition, audioInvalid);
    EXPECT_EQ(streamLength, audioInvalid);
    EXPECT_TRUE(musicEnded());
    audioClose();
}

}  // namespace
