// The layer on the headless display: no selector wait, frames to the sink, scripted keys and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "truecolor.h"

namespace {

struct Sunk {
    std::vector<uint64_t> frameNumbers;
    std::vector<PackedColor> firstPixels;
    int width = 0;
    int height = 0;
};

void sink(const uint32_t* pixels, int width, int height, uint64_t frameNumber, void* context) {
    auto* sunk = static_cast<Sunk*>(context);
    sunk->frameNumbers.push_back(frameNumber);
    sunk->firstPixels.push_back(pixels[0]);
    sunk->width = width;
    sunk->height = height;
}

class TcHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        tcState = TcState{};
        framebuffer = nullptr;
        headlessReset();
        headlessSetFrameSink(sink, &sunk);
        tcSetDisplay(headlessDisplay());
        tcSetTitle("ombix");
        tcOpen(640, 480);
        tcInitSurfaces();
    }
    Sunk sunk;
};

TEST_F(TcHeadless, AnswersTheSelectorWithTheWindowPathAndSinksEveryFrame) {
    EXPECT_EQ(tcState.selectState, 1);
    EXPECT_EQ(tcState.fullscreen, 0);
    EXPECT_EQ(sunk.frameNumbers.size(), 0u);  // nothing is shown before the first present
    ASSERT_NE(framebuffer, nullptr);
    for (PackedColor colour : {0x00102030u, 0x00405060u, 0x00708090u}) {
        std::fill_n(framebuffer, framePixels, colour);
        tcPresent();
    }
    EXPECT_EQ(sunk.frameNumbers, (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(sunk.firstPixels, (std::vector<PackedColor>{0x00102030u, 0x00405060u, 0x00708090u}));
    EXPECT_EQ(sunk.width, 640);
    EXPECT_EQ(sunk.height, 480);
    EXPECT_EQ(headlessFrameCount(), 3u);
}

// Frames the way the show's loop makes them: look for a key, draw, present.
TEST_F(TcHeadless, ScriptedKeysAndCloseArriveBeforeTheirFrame) {
    headlessQueueClose(5);
    headlessQueueKey(27, 2);
    headlessQueueKey('x', 2);
    std::vector<std::pair<int, int>> keysByFrame;
    for (int frame = 0; frame < 8; ++frame) {
        while (tcKeyAvailable() != 0) keysByFrame.emplace_back(frame, tcReadKey());
        tcPresent();
    }
    const std::vector<std::pair<int, int>> expected = {{2, 27}, {2, 'x'}};
    EXPECT_EQ(keysByFrame, expected);
    EXPECT_EQ(tcWindowClosed(), 1);
    EXPECT_EQ(sunk.frameNumbers.size(), 5u);  // nothing is shown once the window is closed
}

}  // namespace
