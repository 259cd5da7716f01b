// The SDL2 display without a display server it can reach.
#include <gtest/gtest.h>

#include <cstdlib>

#include "exitstatus.h"
#include "truecolor.h"

namespace {

// Without a display server SDL would fall back to an invisible window on its own; the show must say
// there is no display instead of playing to nobody, name the one it could not reach, and print
// nothing before that line (SDL's probes of other drivers complain on standard error).
TEST(TcSdl, NoDisplayEndsWithOneLineThatNamesIt) {
    struct Case {
        const char* name;
        const char* display;
        const char* wayland;
        const char* runtimeDir;
        const char* driver;
        const char* line;
    };
    const std::string runtime = testing::TempDir();
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr,
         "^TC: cannot open a display: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set\n$"},
        {"an X server that is not there", ":99", nullptr, nullptr, nullptr,
         "^TC: cannot open a display: no display server answers at DISPLAY=:99\n$"},
        {"both, neither there", ":98", "nowhere-0", runtime.c_str(), nullptr,
         "^TC: cannot open a display: no display server answers at DISPLAY=:98 or WAYLAND_DISPLAY=nowhere-0\n$"},
        {"Wayland without its runtime folder", nullptr, "wayland-0", nullptr, nullptr,
         "^TC: cannot open a display: no display found: WAYLAND_DISPLAY=wayland-0 without XDG_RUNTIME_DIR\n$"},
        {"a driver named by the user", nullptr, nullptr, nullptr, "x11",
         "^TC: cannot open a display: SDL_VIDEODRIVER=x11 \\(SDL says: [^\n]+\\)\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                auto put = [](const char* variable, const char* value) {
                    if (value != nullptr) setenv(variable, value, 1);
                    else unsetenv(variable);
                };
                put("DISPLAY", c.display);
                put("WAYLAND_DISPLAY", c.wayland);
                put("SDL_VIDEODRIVER", c.driver);
                put("XDG_RUNTIME_DIR", c.runtimeDir);
                tcState = TcState{};
                tcSetDisplay(sdlDisplay());
                tcOpen(640, 480);
            },
            testing::ExitedWithCode(reportedStatus(-4)), c.line);
    }
}

}  // namespace
