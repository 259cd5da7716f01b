// What the Xvfb tests ask of the X server directly. Kept apart from the tests: Xlib's names
// (Display, None, True) collide with the layer's and gtest's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Asks the X window `window` (decimal id) to close the way a window manager does when its close box
// is clicked: a WM_DELETE_WINDOW message sent straight to it, so no busy window manager drops it.
void askToClose(const std::string& window);

// What the window `window` (decimal id) shows: width x height pixels 0xRRGGBB, row by row; empty
// when it cannot be read (not mapped, gone).
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
WindowPicture readWindow(const std::string& window);
