// The layer on the headless display: the selector answered at once with the window path, time that
// moves only by pauses. (A stepped run hands its frames over and scripts its keys: steppedrun.h.)
#include <gtest/gtest.h>

#include "truecolor.h"

namespace {

TEST(TcHeadless, AnswersTheSelectorWithTheWindowPathOnAVirtualClock) {
    tcState = TcState{};
    tcReleaseFrame();
    framebuffer = nullptr;
    headlessReset();
    tcSetDisplay(headlessDisplay());
    tcSetTitle("ombix");
    tcOpen(640, 480);
    tcInitSurfaces();
    EXPECT_EQ(tcState.selectState, 1);
    EXPECT_EQ(tcState.fullscreen, 0);
    ASSERT_NE(framebuffer, nullptr);
    const Display& d = headlessDisplay();
    const uint64_t before = d.now();
    tcPresent();
    EXPECT_EQ(tcKeyAvailable(), 0) << "no input of its own";
    EXPECT_EQ(d.now(), before) << "an uncapped present takes no time";
    d.sleepUntil(before + 250000);
    EXPECT_EQ(d.now(), before + 250000);
    d.sleepUntil(before);
    EXPECT_EQ(d.now(), before + 250000) << "the clock never goes back";
    tcClose();
}

}  // namespace
