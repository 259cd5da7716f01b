#include <gtest/gtest.h>

#include <vector>

#include "playerlink.h"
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

TEST(PlayerClock, PutsThePlayersTimesOnOurs) {
    struct Case {
        const char* name;
        ClockPair before;
        ClockPair after;
        int64_t theirs;
        int64_t ours;
    };
    const Case cases[] = {
        {"the same rate, another base", {1000, 500, 0}, {9000, 500, 0}, 4000, 4500},
        {"before the first pair", {1000, 500, 0}, {9000, 500, 0}, 0, 500},
        // 100 ns more over 8,000 ns: a player's clock that runs slow is followed between the pairs.
        {"another rate", {1000, 500, 0}, {9000, 600, 0}, 5000, 5550},
        {"both pairs at once", {1000, 500, 0}, {1000, 700, 0}, 2000, 2500},
    };
    for (const Case& c : cases) EXPECT_EQ(onOurClock(c.before, c.after, c.theirs), c.ours) << c.name;
}

// A player program that talks the protocol, played by a shell: its clock stands at 1 ms.
std::vector<std::string> shellPlayer(const std::string& onPlay) {
    return {"/bin/sh", "-c",
            "while read -r word track; do case $word in clock) echo 'clock 1000000';; play) " + onPlay +
                ";; esac; done",
            "player"};
}

TEST(PlayerLink, TakesTheClicksAndFlashesAPlayerReports) {
    std::vector<uint32_t> clicks;
    std::vector<Flash> flashes;
    std::string clocks;
    std::string why;
    // CR LF line ends, as wine's C runtime writes them.
    const std::string played =
        "printf 'click 0 4000\\r\\nclick 1 8000\\r\\nflash 1 8100 3000000 2000000\\r\\nplayed\\r\\n'";
    ASSERT_TRUE(playElsewhere(shellPlayer(played), {"--fps", "60"}, {1, 2, 3}, &clicks, &flashes, &clocks, &why))
        << why;
    EXPECT_EQ(clicks, (std::vector<uint32_t>{4000, 8000}));
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_FALSE(flashes[0].shown);
    EXPECT_TRUE(flashes[1].shown);
    EXPECT_EQ(flashes[1].position, 8100u);
    // On our clock now, the 1 ms by which the present came after the frame's time kept.
    EXPECT_EQ(flashes[1].shownAt - flashes[1].dueAt, 1000000);
    EXPECT_NE(clocks.find("the player's clock"), std::string::npos);
}

TEST(PlayerLink, SaysWhyAPlayerFailed) {
    struct Case {
        const char* name;
        std::vector<std::string> command;
        const char* why;
    };
    const Case cases[] = {
        {"it says it failed", shellPlayer("echo 'failed no sound card'"), "the player: no sound card"},
        {"it says something else", shellPlayer("echo 'flash 7 1 2 3'"), "the player said 'flash 7 1 2 3'"},
        {"it ends while playing", shellPlayer("exit 0"), "the player ended before it had played"},
        {"it does not start", {"/nonexistent/player"}, "the player does not tell its clock"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> clicks;
        std::vector<Flash> flashes;
        std::string clocks;
        std::string why;
        EXPECT_FALSE(playElsewhere(c.command, {}, {1, 2, 3}, &clicks, &flashes, &clocks, &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

}  // namespace
