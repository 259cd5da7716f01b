// What the layer's own parts share beyond truecolor.h.
#pragma once

#include "truecolor.h"

const Display& tcDisplay();

// Adds a character to the key queue; a full queue drops it.
void tcQueueKey(uint8_t character);

// Takes the selector or the show's screen away, as a close by the user or tcClose does: a 27 is
// queued, so that to the show a closed window is Escape. Nothing happens when none is up.
void tcCloseWindow();

// Ends the program after a failure the layer cannot go on from: a message box, the same line on
// standard error, exit status -1.
[[noreturn]] void tcFatal(const char* text, const char* caption);
