// The whole show end to end: the show harness runs the real entry sequence on the headless display
// and the stepped clock, and these tests read its console, its exit status and its per-frame report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "showrun.h"
#include "timing.h"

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

TEST(Show, AudioLibraryFailuresEndWithTheirStatusBeforeAWindow) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outPrefix;
        std::string err;  // the reason the check gives, on standard error
    };
    const std::vector<Case> cases = {
        {{"--fail-check"}, 255, "Init:\n\tBass Version Check...\n", "audio: the test asked the check to fail\n"},
        {{"--fail-open"}, 254, "Init:\n\tBass Version Check...\n\tBass Init...\n", ""},
    };
    for (const Case& c : cases) {
        const ShowRun run = runHarness(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0];
        EXPECT_EQ(run.out, c.outPrefix) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
        EXPECT_FALSE(run.startupBlack) << "no window opens before " << c.args[0];
    }
}

// The show takes its time from the music and draws from every clip: without them it ends with a
// line on standard error, a status that is not success, and the display and the audio closed, having
// shown nothing but the start-up's black frame.
TEST(Show, MissingMusicOrClipsEndTheShowWithAMessage) {
    const std::string noMusicLine =
        "audio: the music cannot be played, and the show takes its time from it: it stops here\n";
    const std::string flxLines = "Init:\n\tBass Version Check...\n\tBass Init...\n\tBass Start...\n\tInit Font...\n"
                                 "\tInit TC...\n\tInit Times...\ni2a:\n\tDone...\nflx:\n\tInit...\n";
    struct Case {
        const char* harness;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::vector<std::string> errLines;
    };
    const std::vector<Case> cases = {
        // The stream fails, the code is printed and the console key read meets the end of the input.
        {"show_harness", {"--fail-stream", "4"}, 251, startupLines + "BASS ERROR 4\n", {noMusicLine}},
        {"show_harness_placeholder-music", {}, 251, startupLines + "BASS ERROR 4\n", {noMusicLine}},
        {"show_harness_wide-clip",
         {},
         1,
         flxLines,
         {"flx: a clip of 400 x 240 does not fit a 320 x 240 slot and is refused\n",
          "flx: clip 2 could not be decoded; the show cannot be drawn without it\n"}},
        {"show_harness_empty-title",
         {},
         1,
         flxLines,
         {"flx: clip 5 could not be decoded; the show cannot be drawn without it\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.harness);
        const ShowRun run = runHarness(c.args, c.harness);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        for (const std::string& line : c.errLines) EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
        EXPECT_TRUE(run.startupBlack);
        EXPECT_TRUE(run.frames.empty());
        EXPECT_EQ(run.displayClosed, 1);
        EXPECT_EQ(run.audioClosed, 1);
    }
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

TEST(Show, AKeyInTheClosingPhasesEndsTheShow) {
    // Escape at frame 10 leads into phase two, which lasts about five frames at this step.
    const ShowRun key = runHarness({"--step", tenthOfASecond, "--key", "10:27", "--key", "12:32"});
    EXPECT_EQ(key.status, 0);
    ASSERT_FALSE(key.frames.empty());
    EXPECT_EQ(key.frames.back().index, 11u) << "no frame after the key, none of phase three";
    EXPECT_EQ(key.endScene, key.frames.back().scene);
}

// A closed window ends the program at the next key check, in any phase: no further frame is drawn,
// no phase that follows runs, and the display and the audio are closed. It is not Escape: no time
// line, no seek.
TEST(Show, ClosingTheWindowEndsTheShowWithinAFrameInEveryPhase) {
    struct Case {
        const char* phase;
        std::vector<std::string> args;
        unsigned lastFrame;
        int lowestScene;
        int highestScene;
        size_t timeLines;
    };
    const std::vector<Case> cases = {
        {"one", {"--close", "50"}, 49, 0, 74, 0},
        {"two", {"--key", "10:27", "--close", "12"}, 11, 80, 81, 1},
        {"three", {"--key", "10:27", "--close", "40"}, 39, 82, 85, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("phase ") + c.phase);
        std::vector<std::string> args = {"--step", tenthOfASecond};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ShowRun run = runHarness(args);
        EXPECT_EQ(run.status, 0);
        ASSERT_FALSE(run.frames.empty());
        EXPECT_EQ(run.frames.back().index, c.lastFrame);
        EXPECT_GE(run.endScene, c.lowestScene);
        EXPECT_LE(run.endScene, c.highestScene);
        EXPECT_EQ(run.endScene, run.frames.back().scene) << "nothing ran after the last frame shown";
        EXPECT_EQ(run.displayClosed, 1);
        EXPECT_EQ(run.audioClosed, 1);
        size_t timeLines = 0;
        for (size_t at = run.out.find("time : "); at != std::string::npos; at = run.out.find("time : ", at + 1)) {
            ++timeLines;
        }
        EXPECT_EQ(timeLines, c.timeLines);
    }
}

// The music runs on the headless display's virtual clock and every frame costs 8 ms of it: the
// pacing alone decides how many frames a second of music gets.
TEST(Show, FramesASecondOfMusicByPacing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        double framesPerSecond;
    };
    const std::vector<Case> cases = {
        {"the display's rate (no vsync on this display)", {"--display-rate"}, 60.0},
        {"--fps 30", {"--fps", "30"}, 30.0},
        {"uncapped: one frame per 8 ms", {"--fps", "0"}, 125.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--frame-cost", "8000", "--until", "7"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ShowRun run = runHarness(args);
        EXPECT_EQ(run.status, 0);
        size_t frames = 0;
        for (const Frame& f : run.frames) {
            if (f.time >= 2.0 && f.time < 7.0) ++frames;
        }
        EXPECT_NEAR(static_cast<double>(frames) / 5.0, c.framesPerSecond, 0.2);
    }
}

// A later start: the first frame reads the start's time, the scenes catch up one per frame, and the
// freezes and tile flashes of the music before it are skipped.
TEST(Show, ALaterStartCatchesUpTheScenesOnePerFrame) {
    const ShowRun run = runHarness({"--start", "300", "--step", "2940", "--until", "302"});
    EXPECT_EQ(run.status, 0);
    ASSERT_GT(run.frames.size(), 100u);
    EXPECT_GE(run.frames.front().time, 300.0);
    EXPECT_LT(run.frames.front().time, 300.02);
    initTimeline();
    int due = 0;
    while (SceneTimes[due] < 300.0f) ++due;
    ASSERT_GT(due, 20);
    for (const Frame& f : run.frames) {
        if (f.index <= static_cast<unsigned>(due) + 5) {
            ASSERT_EQ(f.scene, std::min(static_cast<int>(f.index) + 1, due)) << "frame " << f.index;
        }
        ASSERT_EQ(f.freeze, 0) << "frame " << f.index;
        ASSERT_EQ(f.tile, 0) << "frame " << f.index;
    }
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
