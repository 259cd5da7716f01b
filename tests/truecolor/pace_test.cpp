// Pacing against the scripted display's virtual clock: each present costs a fixed time, sleeps only
// move the clock, and vsync (where the fake grants it) holds each show until the next refresh.
#include <algorithm>

#include "tctest.h"

namespace {

constexpr uint64_t second = 1'000'000;

// Presents frames for `seconds` of the fake clock after the first one; returns how many were shown.
size_t framesIn(uint64_t seconds) {
    const size_t before = fakeDisplay.presentTimes.size();
    tcPresent();
    const uint64_t end = fakeDisplay.presentTimes.back() + seconds * second;
    while (fakeDisplay.now < end) tcPresent();
    // The last one shown at or past the end belongs to the next second.
    return fakeDisplay.presentTimes.size() - before - 1;
}

void openPaced(int32_t frameRate) {
    tcSetFrameRate(frameRate);
    openWindowed();
}

TEST_F(TcTest, FramesASecondByPacing) {
    struct Case {
        const char* name;
        int32_t frameRate;
        int32_t refreshRate;  // of the fake; 0: no vsync to be had
        uint64_t showCost;
        size_t frames;
        bool vsync;
    };
    const Case cases[] = {
        {"the display's rate without vsync: the limiter at 60", tcFrameRateDisplay, 0, 3000, 60, false},
        {"the display's rate with vsync at 75", tcFrameRateDisplay, 75, 3000, 75, true},
        {"--fps 30", 30, 0, 3000, 30, false},
        {"--fps 30 on a display with vsync", 30, 75, 3000, 30, false},
        {"--fps 1000 with slow frames: as fast as they come", 1000, 0, 4000, 250, false},
        {"uncapped: as fast as they come", tcFrameRateUncapped, 75, 2000, 500, false},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        fakeDisplay.refreshRate = c.refreshRate;
        fakeDisplay.showCost = c.showCost;
        openPaced(c.frameRate);
        EXPECT_EQ(framesIn(10), c.frames * 10);
        EXPECT_EQ(fakeDisplay.vsync, c.vsync);
    }
}

// Frame k of a run is due at start + k / rate exactly: the odd microsecond never adds up.
TEST_F(TcTest, TheLimiterKeepsAbsoluteDeadlines) {
    fakeDisplay.showCost = 7000;
    openPaced(60);
    for (int k = 0; k <= 600; ++k) tcPresent();
    const std::vector<uint64_t>& t = fakeDisplay.presentTimes;
    ASSERT_EQ(t.size(), 601u);
    // Each show ends its present's cost after the sleep to the deadline.
    for (size_t k = 0; k < t.size(); ++k) ASSERT_EQ(t[k] - t[0], k * second / 60) << k;
}

// A stall does not make the limiter hurry through the frames it missed.
TEST_F(TcTest, AfterAStallTheFramesComeAtTheRateAgainNotInABurst) {
    fakeDisplay.showCost = 2000;
    openPaced(60);
    for (int k = 0; k < 10; ++k) tcPresent();
    fakeDisplay.now += second / 2;  // the machine was busy for half a second
    for (int k = 0; k < 10; ++k) tcPresent();
    const std::vector<uint64_t>& t = fakeDisplay.presentTimes;
    for (size_t k = 11; k < t.size(); ++k) EXPECT_GE(t[k] - t[k - 1], second / 60) << k;
}

TEST_F(TcTest, AHiddenWindowGetsAFewFramesASecond) {
    fakeDisplay.showCost = 3000;
    openPaced(tcFrameRateDisplay);
    EXPECT_EQ(framesIn(2), 120u);
    fakeQueueVisibility(false, fakeDisplay.now);
    EXPECT_EQ(framesIn(5), static_cast<size_t>(5 * tcHiddenFrameRate));
    fakeQueueVisibility(true, fakeDisplay.now);
    EXPECT_EQ(framesIn(2), 120u);
}

// A display that grants vsync but does not wait (a virtual server's renderer) is found out within
// the first check, and the limiter keeps 60 frames a second from then on.
TEST_F(TcTest, VsyncThatDoesNotWaitGivesWayToTheLimiter) {
    fakeDisplay.refreshRate = 60;
    fakeDisplay.vsyncWaits = false;
    fakeDisplay.showCost = 1000;
    openPaced(tcFrameRateDisplay);
    EXPECT_TRUE(fakeDisplay.vsync);
    for (int k = 0; k < 100; ++k) tcPresent();
    EXPECT_FALSE(fakeDisplay.vsync);
    EXPECT_EQ(tcState.vsyncRate, 0);
    EXPECT_EQ(framesIn(10), 600u);
}

// Frames drawn for a while, each read for the moment tcTimeToShow says it will be seen: with the
// limiter the show starts at that moment (and ends its cost later), with vsync it is the refresh the
// show waits for; a frame drawn too slowly for its deadline goes up at once.
TEST_F(TcTest, TheTimeToShowIsWhenTheFrameGoesUp) {
    struct Case {
        const char* name;
        int32_t frameRate;
        int32_t refreshRate;
    };
    const Case cases[] = {
        {"the limiter at 60", tcFrameRateDisplay, 0},
        {"--fps 24", 24, 0},
        {"vsync at 60", tcFrameRateDisplay, 60},
        {"vsync at 75", tcFrameRateDisplay, 75},
    };
    constexpr uint64_t cost = 1000;
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        fakeDisplay.refreshRate = c.refreshRate;
        fakeDisplay.showCost = cost;
        openPaced(c.frameRate);
        const bool vsync = c.refreshRate != 0;
        tcPresent();
        for (uint64_t k = 0; k < 120; ++k) {
            // Mostly well within a frame; every tenth frame takes longer than one.
            fakeDisplay.now += k % 10 == 9 ? 50000 : (k * 3137) % 11000;
            const uint64_t seen = fakeDisplay.now + tcTimeToShow();
            tcPresent();
            const uint64_t shown = fakeDisplay.presentTimes.back() - (vsync ? 0 : cost);
            // The refreshes fall on whole microseconds only to within one.
            ASSERT_NEAR(static_cast<double>(shown), static_cast<double>(seen), 1.0) << k;
        }
    }
}

TEST_F(TcTest, UncappedFramesAreSeenWhenPresented) {
    fakeDisplay.refreshRate = 60;
    openPaced(tcFrameRateUncapped);
    for (int k = 0; k < 3; ++k) {
        tcPresent();
        EXPECT_EQ(tcTimeToShow(), 0u);
    }
}

TEST_F(TcTest, VsyncThatWaitsIsKept) {
    fakeDisplay.refreshRate = 60;
    fakeDisplay.showCost = 1000;
    openPaced(tcFrameRateDisplay);
    EXPECT_EQ(framesIn(10), 600u);
    EXPECT_TRUE(fakeDisplay.vsync);
    EXPECT_EQ(tcState.vsyncRate, 60);
}

}  // namespace
