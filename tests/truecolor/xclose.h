// Kept apart from the tests: Xlib's names (Display, None, True) collide with the layer's and gtest's.
#pragma once

#include <string>

// Asks the X window `window` (decimal id) to close the way a window manager does when its close box
// is clicked: a WM_DELETE_WINDOW message sent straight to it, so no busy window manager drops it.
void askToClose(const std::string& window);
