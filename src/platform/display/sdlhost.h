// What the SDL2 display needs of the system around SDL, one small file per platform: which video
// drivers to try, the window class, and the clock the show is paced on.
#pragma once

#include <cstdint>
#include <string>

// Picks SDL's video drivers for this system and names what they reach ("DISPLAY=:0") for the
// messages; false, with what was found in `servers`, when there is nothing to show a window on.
bool pickVideoDrivers(std::string* servers);
// Names the windows' class on the desktop, before the video starts.
void nameWindowClass(const char* name);
// Microseconds on a clock that never goes back.
uint64_t monotonicMicroseconds();
// Returns once monotonicMicroseconds() has reached `microseconds`: an absolute sleep, so that waking
// late never shifts the moments that follow.
void sleepUntilMicroseconds(uint64_t microseconds);
