// The SDL2 display's host on Linux: X11 or Wayland as the environment names them, and the
// monotonic clock with an absolute sleep on it.
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

#include "sdlhost.h"

namespace {

bool isSet(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

// Only the drivers of the display servers the environment names are tried, in SDL's own order of
// preference: SDL would otherwise probe every driver it has, each printing its own complaint, and
// end on an invisible one that shows the show to nobody. A user who names a driver in
// SDL_VIDEODRIVER gets that one.
bool pickVideoDrivers(std::string* servers) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (isSet(asked)) {
        *servers = std::string("SDL_VIDEODRIVER=") + asked;
        return true;
    }
    std::string drivers;
    for (const auto& [variable, driver] : {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* value = SDL_getenv(variable);
        if (!isSet(value)) continue;
        if (!servers->empty()) *servers += " or ";
        *servers += std::string(variable) + "=" + value;
        // A Wayland display that is not a path lives in XDG_RUNTIME_DIR; without it the Wayland
        // library can only complain.
        if (SDL_strcmp(driver, "wayland") == 0 && value[0] != '/' && !isSet(SDL_getenv("XDG_RUNTIME_DIR"))) {
            *servers += " without XDG_RUNTIME_DIR";
            continue;
        }
        if (!drivers.empty()) drivers += ",";
        drivers += driver;
    }
    if (drivers.empty()) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

// The class also finds the desktop file's icon; SDL reads it when the video starts.
void nameWindowClass(const char* name) {
    setenv("SDL_VIDEO_X11_WMCLASS", name, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", name, 0);
}

uint64_t monotonicMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

void sleepUntilMicroseconds(uint64_t microseconds) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(microseconds / 1000000u);
    t.tv_nsec = static_cast<long>(microseconds % 1000000u) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}
