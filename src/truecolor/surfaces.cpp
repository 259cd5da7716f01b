// The frame and the screen that shows it: a window that shows the frame as it is, or the whole
// screen in the first supported table mode, whose surface every present converts the frame into.
// When the fullscreen path cannot be had the layer falls back to the window path.
#include <cstdio>
#include <new>

#include "tcinternal.h"

namespace {

bool openWindow() {
    TcState& s = tcState;
    ScreenFormat format;
    const ScreenRequest request{false, {s.fbWidth, s.fbHeight, 32}, s.scale};
    if (!tcDisplay().openScreen(request, &format)) return false;
    s.fullscreen = 0;
    s.windowOpen = 1;
    tcStartPacing();
    return true;
}

void windowPath() {
    if (!openWindow()) tcFatal("PErkele.. something fucked up", "Faxwend TrueColor");
}

// Like the loss of the fullscreen window, falling back queues a 27 on top of what was typed.
void fallBack(const char* line) {
    std::printf("%s", line);
    tcQueueKey(27);
    tcState.fullscreen = 0;
    windowPath();
}

bool allowedDepth(const DisplayMode& mode) { return tcState.depth == 0 || mode.bitsPerPixel == tcState.depth; }

// The first supported table mode of the depth asked for; the row of zeros when there is none.
int32_t chooseMode() {
    const TcState& s = tcState;
    int32_t index = 0;
    while (s.displayModes[index].width != 0 && (s.displayModes[index].supported == 0 || !allowedDepth(s.displayModes[index]))) {
        ++index;
    }
    return index;
}

// The whole screen in table row `index`, with the surface's format and routines; false when the
// display refuses it.
bool openFullscreen(int32_t index) {
    TcState& s = tcState;
    const DisplayMode& mode = s.displayModes[index];
    ScreenFormat format;
    const ScreenRequest request{true, {mode.width, mode.height, mode.bitsPerPixel}, s.scale};
    if (!tcDisplay().openScreen(request, &format)) return false;
    s.modeIndex = index;
    s.fullscreen = 1;
    s.windowOpen = 1;
    s.needsClear = 1;
    s.redMask = format.redMask;
    s.greenMask = format.greenMask;
    s.blueMask = format.blueMask;
    s.redShift = tcMaskShift(s.redMask);
    s.greenShift = tcMaskShift(s.greenMask);
    s.blueShift = tcMaskShift(s.blueMask);
    s.fastPath = (mode.bitsPerPixel == 32 && s.redShift == 8 && s.greenShift == 16 && s.blueShift == 24) ||
                         (mode.bitsPerPixel == 16 && s.redShift == 16 && s.greenShift == 21 && s.blueShift == 27)
                     ? 1
                     : 0;
    tcStartPacing();
    return true;
}

void fullscreenPath() {
    TcState& s = tcState;
    const int32_t index = chooseMode();
    s.modeIndex = index;
    if (s.displayModes[index].width == 0) {
        fallBack("failure at modeset\n");
        return;
    }
    if (!openFullscreen(index)) fallBack("failure at create\n");
}

// The frame the layer made, on a cache line: the effects go over it in 32-byte vectors, and
// malloc's 16-byte alignment would split every other one across two lines.
constexpr std::align_val_t frameAlignment{64};
PackedColor* frameMemory = nullptr;

}  // namespace

void tcInitSurfaces() {
    // One frame for either path, so that the pointer never changes whatever the screen does later.
    if (framebuffer == nullptr) {
        frameMemory = new (frameAlignment, std::nothrow)
            PackedColor[static_cast<size_t>(tcState.fbWidth) * static_cast<size_t>(tcState.fbHeight)];
        if (frameMemory == nullptr) tcFatal("PErkele.. something fucked up", "Faxwend TrueColor");
        framebuffer = frameMemory;
    }
    if (tcState.fullscreen != 1) {
        windowPath();
    } else {
        fullscreenPath();
    }
}

void tcClose() { tcCloseWindow(); }

void tcReleaseFrame() {
    if (frameMemory == nullptr) return;
    if (framebuffer == frameMemory) framebuffer = nullptr;
    ::operator delete[](frameMemory, frameAlignment);
    frameMemory = nullptr;
}

// A switch that cannot be had leaves the show where it was, without a line and without a 27: the
// user asked for it, nothing failed that the show should hear of.
void tcToggleFullscreen() {
    TcState& s = tcState;
    if (s.windowOpen == 0 || s.selectState == -1) return;
    if (s.fullscreen == 1) {
        if (!openWindow()) openFullscreen(s.modeIndex);
        return;
    }
    const int32_t index = chooseMode();
    if (s.displayModes[index].width == 0) return;
    if (!openFullscreen(index)) openWindow();
}

int32_t tcMaskShift(uint32_t mask) {
    int32_t count = 0;
    while ((mask & 0x80000000u) == 0 && count < 32) {
        ++count;
        mask <<= 1;
    }
    return count;
}
