// The whole show end to end: the show harness runs the real entry sequence on the headless display
// and the stepped clock, and these tests read its console, its exit status and its per-frame report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "showrun.h"

namespace {

const std::string startupLines =
    "Init:\n\tBass Version Check...\n\tBass Init...\n\tBass Start...\n\tInit Font...\n\tInit TC...\n"
    "\tInit Times...\ni2a:\n\tDone...\nflx:\n\tInit...\n\tDone...\ntitles:\n\tDone...\n"
    "Loading 'ombix.mp3'...\n";

constexpr const char* tenthOfASecond = "17640";

TEST(Show, RunsFromStartToTheEndOfTheMusic) {
    const ShowRun run = runHarness({"--step", tenthOfASecond});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, startupLines + "Starting sound...\nStarting Video...\n");
    EXPECT_TRUE(run.startupBlack) << "the first frame shown is black, before any asset is decoded";
    ASSERT_FALSE(run.frames.empty());
    for (const Frame& f : run.frames) ASSERT_EQ(f.row479, 0) << "row 479 of frame " << f.index;
    EXPECT_EQ(run.frames.front().scene, 0);
    EXPECT_EQ(run.frames.back().scene, 85);
    // The last frame is the first whose audio step read the end of the stream.
    EXPECT_GE(run.frames.back().position, run.frames[run.frames.size() - 2].position);
    EXPECT_GT(run.frames.back().time, 556.0);
    // The scene counter steps at most once a frame and never goes back.
    for (size_t i = 1; i < run.frames.size(); ++i) {
        const int step = run.frames[i].scene - run.frames[i - 1].scene;
        ASSERT_TRUE(step == 0 || step == 1) << "frame " << i;
    }
}

TEST(Show, AudioLibraryFailuresEndOrContinueAsTheConsoleSays) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outPrefix;
    };
    const std::vector<Case> cases = {
        {{"--fake-version", "0x70000"}, 255, "Init:\n\tBass Version Check...\n"},
        {{"--fail-init"}, 254, "Init:\n\tBass Version Check...\n\tBass Init...\n"},
    };
    for (const Case& c : cases) {
        const ShowRun run = runHarness(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0];
        EXPECT_EQ(run.out, c.outPrefix) << c.args[0];
        EXPECT_FALSE(run.startupBlack) << "no window opens before " << c.args[0];
    }
    // A failed stream reports its code, waits for one console key (here the end of the input) and
    // goes on with no stream; with no stream the music counts as ended.
    const ShowRun run = runHarness({"--fail-stream", "6"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, startupLines + "BASS ERROR 6\nStarting sound...\nStarting Video...\n");
}

TEST(Show, EscapeSkipsToTheClosingPhasesThatRunToTheEnd) {
    const ShowRun run = runHarness({"--step", tenthOfASecond, "--key", "100:27"});
    EXPECT_EQ(run.status, 0);
    ASSERT_GT(run.frames.size(), 120u);
    // The key check prints the previous frame's time.
    char line[64];
    std::snprintf(line, sizeof line, "time : %6.6f\n", run.frames[99].time);
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    const Frame& escaped = run.frames[100];
    EXPECT_TRUE(escaped.scene == 80 || escaped.scene == 81);
    EXPECT_GE(escaped.time, 528.1309);
    // Phase two lasts until scene 82, about half a second of music; then phase three to the end.
    EXPECT_GE(run.frames[101].scene, 80);
    EXPECT_GT(run.frames.back().time, 556.0);
    EXPECT_EQ(run.frames.back().scene, 85);
}

TEST(Show, AnotherKeyInPhaseOneOnlyPrintsTheTime) {
    const ShowRun plain = runHarness({"--step", "176400"});
    const ShowRun keyed = runHarness({"--step", "176400", "--key", "20:120"});
    ASSERT_EQ(plain.frames.size(), keyed.frames.size());
    for (size_t i = 0; i < plain.frames.size(); ++i) ASSERT_EQ(plain.frames[i].hash, keyed.frames[i].hash) << i;
    char line[64];
    std::snprintf(line, sizeof line, "time : %6.6f\n", plain.frames[19].time);
    EXPECT_NE(keyed.out.find(line), std::string::npos);
}

TEST(Show, AKeyOrAClosedWindowInTheClosingPhasesEndsTheShow) {
    // Escape at frame 10 leads into phase two, which lasts about five frames at this step.
    const ShowRun key = runHarness({"--step", tenthOfASecond, "--key", "10:27", "--key", "12:32"});
    EXPECT_EQ(key.status, 0);
    ASSERT_FALSE(key.frames.empty());
    EXPECT_EQ(key.frames.back().index, 11u) << "no frame after the key, none of phase three";
    const ShowRun closed = runHarness({"--step", tenthOfASecond, "--key", "10:27", "--close", "40"});
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.frames.back().index, 39u);
    EXPECT_GE(closed.frames.back().scene, 82) << "closed in phase three";
}

TEST(Show, AFreezeEventHoldsTheBackgroundForItsFramesAndTileFlashesCountDown) {
    const ShowRun run = runHarness({"--step", tenthOfASecond});
    // The first freeze entry (105.882 s) adds the next entry's 99 >> 3 = 12 frames.
    size_t at = 0;
    while (at < run.frames.size() && run.frames[at].time <= 105.882) ++at;
    ASSERT_LT(at + 13, run.frames.size());
    EXPECT_EQ(run.frames[at - 1].freeze, 0);
    for (int held = 0; held <= 12; ++held) EXPECT_EQ(run.frames[at + held].freeze, 12 - held) << held;
    // The tile entry at 80.2 s passes, then the three earlier entries behind it on the next three
    // frames: +1, +2, +7, +5, and every frame that draws the field counts one down.
    at = 0;
    while (at < run.frames.size() && run.frames[at].time <= 80.2) ++at;
    int tiles = run.frames[at - 1].tile;
    for (int added : {1, 2, 7, 5}) {
        tiles += added;
        if (tiles > 0) tiles -= 1;
        EXPECT_EQ(run.frames[at].tile, tiles) << "frame " << at;
        ++at;
    }
}

TEST(Show, TheSameClockStepsGiveTheSameFrames) {
    const ShowRun a = runHarness({"--step", "88200"});
    const ShowRun b = runHarness({"--step", "88200"});
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) ASSERT_EQ(a.frames[i].hash, b.frames[i].hash) << i;
}

}  // namespace
