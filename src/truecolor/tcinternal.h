// What the layer's own parts share beyond truecolor.h.
#pragma once

#include "truecolor.h"

const DisplayServices& tcServices();

// Destroys the main window as the platform would: the window procedure sees wmDestroy first.
void tcDestroyMainWindow();

// The default handling of a message the window procedure passes on.
intptr_t tcDefaultProc(DisplayHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Whether the locked primary surface (in tcState.surfaceDesc) is at least the chosen mode, in its
// depth, and the mode at least the frame: a display that did not switch must not be written past.
bool tcSurfaceFitsMode();

// Zeroes the chosen mode's rows of the locked primary surface.
void tcClearScreen();

// Ends the program after a failure the layer cannot go on from.
[[noreturn]] void tcFatal(const char* text, const char* caption);
