// A stepped run: its frame clock, and the run itself between the layer and the headless display:
// frames numbered from the black one of the start-up, each handed over with its slice of music
// before the stepped clock moves on by it, keys taken by the frame they were queued for, and a stop
// that closes the window.
#include "steppedrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "audio.h"
#include "testmp3.h"
#include "truecolor.h"

namespace {

TEST(SteppedRunClock, FramePositionsAreCumulativeWholeSampleFrames) {
    struct Case {
        FrameRate rate;
        uint64_t frame;
        uint32_t position;
    };
    const std::vector<Case> cases = {
        {{60, 1}, 0, 0},       {{60, 1}, 1, 2940},        {{60, 1}, 60, 176400},
        {{30, 1}, 1, 5880},    {{60000, 1001}, 1, 2940},  {{60000, 1001}, 2, 5884},
        {{60000, 1001}, 60000, 176576400},
        {rateOfStep(17640), 3, 52920},  // a tenth of a second a frame
        {rateOfStep(6), 1, 4},  // a step inside a sample frame: whole sample frames, cumulative
        {rateOfStep(6), 2, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(framePosition(c.frame, c.rate), c.position) << c.rate.num << "/" << c.rate.den << " frame " << c.frame;
    }
    // Slices add up to the position: the sound never drifts from the picture.
    const FrameRate ntsc{60000, 1001};
    uint64_t sum = 0;
    for (uint64_t k = 0; k < 10000; ++k) {
        const uint32_t slice = framePosition(k + 1, ntsc) - framePosition(k, ntsc);
        ASSERT_EQ(slice % 4, 0u);
        ASSERT_TRUE(slice == 2940 || slice == 2944) << k;
        sum += slice;
    }
    EXPECT_EQ(sum, framePosition(10000, ntsc));
}

TEST(SteppedRunClock, FramesAtTimesAndTheLastOne) {
    EXPECT_EQ(frameAt(1.0, {60, 1}), 60u);
    EXPECT_EQ(frameAt(0.999, {60, 1}), 59u);
    EXPECT_EQ(frameAt(frameTime(599, {60000, 1001}), {60000, 1001}), 599u);
    // The first frame whose position reaches the end: 10 s of music at 60 fps ends with frame 600,
    // and music a sample frame longer takes one more.
    EXPECT_EQ(lastShowFrame(10 * 176400, {60, 1}), 600u);
    EXPECT_EQ(lastShowFrame(10 * 176400 + 4, {60, 1}), 601u);
    // Lengths at the top of the 32-bit positions end too: the frame that passes them lies beyond
    // 2^32 bytes.
    EXPECT_EQ(lastShowFrame(0xFFFFFFFCu, {60, 1}), 1460874u);
    EXPECT_EQ(lastShowFrame(0xFFFFFFFFu, {60, 1}), 1460874u);
}

TEST(SteppedRunClock, TheFrameHashIsFnv1aOverTheWords) {
    EXPECT_EQ(frameHash(nullptr, 0), 1469598103934665603ull);
    const uint32_t one = 0x00FF8040;
    EXPECT_EQ(frameHash(&one, 1), (1469598103934665603ull ^ one) * 1099511628211ull);
    const uint32_t swapped[2] = {1, 2};
    const uint32_t inOrder[2] = {2, 1};
    EXPECT_NE(frameHash(swapped, 2), frameHash(inOrder, 2)) << "the order of the pixels counts";
}

struct Seen {
    std::vector<uint64_t> frames;  // show frames, in the order handed over
    std::vector<uint32_t> positions;  // the position heard when each was handed over
    std::vector<uint32_t> slices;
    std::vector<PackedColor> firstPixels;
    int startups = 0;
    uint64_t stopAfter = 0;
};

void record(const SteppedFrame& frame, void* context) {
    Seen& seen = *static_cast<Seen*>(context);
    if (frame.startup) {
        ++seen.startups;
        return;
    }
    seen.frames.push_back(frame.index);
    seen.positions.push_back(audioPositionHeard());
    seen.slices.push_back(frame.slice);
    seen.firstPixels.push_back(frame.pixels[0]);
    if (frame.index == seen.stopAfter) steppedRunStop();
}

// Frames the way the show's loop makes them: look for a key, draw, present; the first frame shown is
// the start-up's.
TEST(SteppedRun, NumbersFramesStepsTheClockDeliversKeysAndStops) {
    const std::vector<uint8_t> mp3 = encodeTones(3.0, 96);
    audioSetBackend(steppedAudio());
    ASSERT_TRUE(audioOpen());
    audioStart();
    ASSERT_EQ(audioOpenStream(mp3.data(), static_cast<uint32_t>(mp3.size())), audioErrorNone);
    audioPlayFrom(0);

    Seen seen;
    seen.stopAfter = 4;
    tcState = TcState{};
    tcReleaseFrame();
    framebuffer = nullptr;
    headlessReset();
    tcSetDisplay(steppedRun(headlessDisplay(), {10, 1}, record, &seen));
    steppedRunQueueKey(27, 2);
    steppedRunQueueKey('x', 2);
    steppedRunQueueKey('y', 1);
    tcSetTitle("ombix");
    tcOpen(640, 480);
    tcInitSurfaces();
    std::fill_n(framebuffer, framePixels, PackedColor{0});
    tcPresent();

    std::vector<std::pair<int, int>> keysByFrame;
    for (int frame = 0; frame < 8 && tcWindowClosed() == 0; ++frame) {
        while (tcKeyAvailable() != 0) keysByFrame.emplace_back(frame, tcReadKey());
        std::fill_n(framebuffer, framePixels, static_cast<PackedColor>(frame + 1));
        tcPresent();
    }
    tcClose();
    audioClose();

    EXPECT_EQ(seen.startups, 1);
    EXPECT_EQ(seen.frames, (std::vector<uint64_t>{0, 1, 2, 3, 4})) << "none after the stop";
    EXPECT_EQ(seen.firstPixels, (std::vector<PackedColor>{1, 2, 3, 4, 5}));
    EXPECT_EQ(seen.positions, (std::vector<uint32_t>{0, 17640, 35280, 52920, 70560}))
        << "each frame is handed over before the clock moves on by its slice";
    EXPECT_EQ(seen.slices, std::vector<uint32_t>(5, 17640));
    const std::vector<std::pair<int, int>> keys = {{1, 'y'}, {2, 27}, {2, 'x'}};
    EXPECT_EQ(keysByFrame, keys);
    EXPECT_EQ(tcWindowClosed(), 1) << "the stop closes the window, as the viewer would";
}

}  // namespace
