#include <gtest/gtest.h>

#include <vector>

#include "syncprobe.h"
#include "timing.h"

namespace {

TEST(Onsets, FindsTheFirstLoudSampleAfterQuiet) {
    struct Case {
        const char* name;
        std::vector<int16_t> sound;
        std::vector<size_t> onsets;
    };
    const int16_t hi = 9000;
    const Case cases[] = {
        {"silence", {0, 0, 0, 0, 0, 0}, {}},
        {"below the threshold", {0, 7999, -7999, 0, 0, 0}, {}},
        {"at the very start", {hi, 0, 0, 0, 0, 0}, {0}},
        {"negative half counts", {0, 0, -hi, hi, 0, 0}, {2}},
        // A burst that dips below the threshold for less than the quiet stretch is one click.
        {"one burst with dips", {0, hi, 0, 0, hi, 0, 0, 0, 0}, {1}},
        {"two clicks apart", {0, hi, 0, 0, 0, 0, hi, 0}, {1, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findOnsets(c.sound.data(), c.sound.size(), 1, 8000, 3), c.onsets) << c.name;
    }
}

TEST(Onsets, ReadsOneChannelOfInterleavedSound) {
    // The right channel is loud throughout; only the left one's click counts.
    const std::vector<int16_t> stereo = {0, 9000, 0, 9000, 9000, 9000, 0, 9000};
    EXPECT_EQ(findOnsets(stereo.data(), 4, 2, 8000, 1), (std::vector<size_t>{2}));
}

TEST(Onsets, TheClickTrackHasEveryClickWhereItWasPut) {
    const std::vector<int16_t> track = clickTrack(6, 0.5, 0.4);
    const std::vector<size_t> onsets = findOnsets(track.data(), track.size() / 2, 2, 8000, 4410);
    ASSERT_EQ(onsets.size(), 6u);
    EXPECT_EQ(onsets[0], static_cast<size_t>(0.5 * musicSampleRate));
    const double gaps[] = {0.4, 0.5, 0.6, 0.7, 0.4};
    for (size_t k = 1; k < onsets.size(); ++k) {
        EXPECT_NEAR(static_cast<double>(onsets[k] - onsets[k - 1]) / musicSampleRate, gaps[k - 1], 1.5 / musicSampleRate)
            << k;
    }
}

TEST(Matching, PairsClicksWithWhatWasHeard) {
    struct Case {
        const char* name;
        std::vector<int64_t> heard;
        std::vector<int> pairs;
    };
    // Clicks unevenly spaced on the track's clock (as the probe's are, so that one lost click does
    // not fit as well one place over); the recording's clock starts elsewhere.
    const std::vector<int64_t> clicks = {0, 100, 230, 300};
    const Case cases[] = {
        {"all heard", {5000, 5102, 5229, 5301}, {0, 1, 2, 3}},
        {"first lost", {5100, 5230, 5300}, {-1, 0, 1, 2}},
        {"a stray sound first", {4000, 5000, 5100, 5230, 5300}, {1, 2, 3, 4}},
        {"one in the middle lost", {5000, 5100, 5300}, {0, 1, -1, 2}},
        {"a sound too early to be the click", {5000, 5100, 5200, 5300}, {0, 1, -1, 3}},
        // Stalls delay everything after them: each click is sought from the one before.
        {"delayed step by step", {5000, 5130, 5290, 5390}, {0, 1, 2, 3}},
        {"a click heard in two pieces", {5000, 5100, 5140, 5230, 5300}, {0, 1, 3, 4}},
        {"nothing heard", {}, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(matchOnsets(clicks, c.heard, 10, 50), c.pairs) << c.name;
}

TEST(Summary, MeanSpreadAndTheSignedWorst) {
    const OffsetSummary s = summarize({2.0, 4.0, -7.0, 5.0});
    EXPECT_EQ(s.count, 4);
    EXPECT_DOUBLE_EQ(s.mean, 1.0);
    EXPECT_NEAR(s.spread, 4.7434, 1e-4);
    EXPECT_DOUBLE_EQ(s.worst, -7.0);
    EXPECT_EQ(summaryLine(s), "offset: mean 1.0 ms, spread 4.7 ms, worst -7.0 ms");
    EXPECT_EQ(summarize({}).count, 0);
}

}  // namespace
