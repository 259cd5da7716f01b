// The SDL2 display without any display server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "truecolor.h"

namespace {

// Without a display server SDL would fall back to an invisible window on its own; the show must say
// there is no display instead of playing to nobody.
TEST(TcSdl, NoDisplayAtAllEndsWithOneLine) {
    for (const char* driver : {"x11", ""}) {
        SCOPED_TRACE(driver);
        EXPECT_EXIT(
            {
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
                if (driver[0] != '\0') setenv("SDL_VIDEODRIVER", driver, 1);
                else unsetenv("SDL_VIDEODRIVER");
                tcState = TcState{};
                tcSetDisplay(sdlDisplay());
                tcOpen(640, 480);
            },
            // SDL's Wayland probe may print its own line first.
            testing::ExitedWithCode(252), "(^|\n)TC: cannot open a display: [^\n]+\n$");
    }
}

}  // namespace
