// What the layer's own parts share beyond truecolor.h.
#pragma once

#include "truecolor.h"

const Display& tcDisplay();

// Adds a character to the key queue; a full queue drops it.
void tcQueueKey(uint8_t character);

// Takes the selector or the show's screen away, as tcClose does: a 27 is queued, which nobody
// reads. Nothing happens when none is up.
void tcCloseWindow();

// Pacing: tcStartPacing whenever the show's screen has been opened (it asks the display for vsync
// when the host wants the display's rate), tcPace right before each frame is shown (it waits for
// the frame's moment).
void tcStartPacing();
void tcPace();
// Right after each frame is shown: when, for tcTimeToShow.
void tcNoteShown();

// Ends the program after a failure the layer cannot go on from: a message box, the same line on
// standard error, exit status -1.
[[noreturn]] void tcFatal(const char* text, const char* caption);
