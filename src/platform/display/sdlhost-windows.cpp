// The SDL2 display's host on Windows: SDL's one desktop driver, the performance counter as the
// clock, and a waitable timer to sleep on it (winpthreads' clock_nanosleep cannot be trusted here).
#include <windows.h>

#include <SDL.h>

#include "sdlhost.h"

namespace {

// Windows 10 1803 and later wake a high-resolution timer to the tenth of a millisecond; older
// systems (and wine) refuse the flag, and the plain timer follows the 1 ms tick SDL asks for.
constexpr DWORD highResolutionTimer = 0x00000002;

HANDLE sleepTimer() {
    static const HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, highResolutionTimer, TIMER_ALL_ACCESS);
        return made != nullptr ? made : CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }();
    return timer;
}

}  // namespace

// A user who names a driver in SDL_VIDEODRIVER gets that one, as elsewhere; otherwise SDL's own.
bool pickVideoDrivers(std::string* servers) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    *servers = asked != nullptr && asked[0] != '\0' ? std::string("SDL_VIDEODRIVER=") + asked : "the Windows desktop";
    return true;
}

// The taskbar groups by program, not by a class name.
void nameWindowClass(const char*) {}

uint64_t monotonicMicroseconds() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const uint64_t ticks = static_cast<uint64_t>(count.QuadPart);
    return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

// The timer takes a relative time in 100 ns units; it may wake early, so the clock decides.
void sleepUntilMicroseconds(uint64_t microseconds) {
    const HANDLE timer = sleepTimer();
    for (uint64_t at = monotonicMicroseconds(); at < microseconds; at = monotonicMicroseconds()) {
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>((microseconds - at) * 10u);
        if (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            Sleep(static_cast<DWORD>((microseconds - at + 999u) / 1000u));
            continue;
        }
        WaitForSingleObject(timer, INFINITE);
    }
}
