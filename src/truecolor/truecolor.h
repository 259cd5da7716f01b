// The TrueColor layer ("TC"): the fullscreen/windowed selector with its countdown, the frame and the
// screen that shows it, presentation with conversion to the screen's pixel format, and the input:
// the key queue, the key-down flags and the mouse. It reaches the screen only through the display
// of display.h, which the host picks with tcSetDisplay before tcOpen: the program takes SDL2's, the
// capture the headless one (also the layer's own choice when the host makes none).
//
// Life: tcSetTitle, optionally tcSetWindowed or tcChooseMode, tcSetDepth, tcSetScale and
// tcSetFrameRate, tcOpen, tcInitSurfaces (which sets `framebuffer` of shared.h), then per frame draw
// into `framebuffer` and tcPresent, and at the end tcClose. Once the user closes the show's window, tcWindowClosed says so
// and nothing more is shown.
#pragma once

#include <cstdint>

#include "display.h"
#include "shared.h"

// One row of the fullscreen mode table.
struct DisplayMode {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;  // 16 or 32
    int32_t supported;  // the display offers this mode, and it holds the frame
};

constexpr int displayModeRows = 10;  // then a row of zeros ends every walk
constexpr int keyQueueSize = 200;

// Pacing of tcPresent (tcSetFrameRate): a number of frames a second, or one of these.
constexpr int32_t tcFrameRateUncapped = 0;  // no limiter at all: as many frames as the machine makes
constexpr int32_t tcFrameRateDisplay = -1;  // the display's refresh (vsync), else tcFallbackFrameRate
constexpr int32_t tcFallbackFrameRate = 60;
constexpr int32_t tcHiddenFrameRate = 4;  // while the show's window is minimised or hidden

// All of the layer's state, one instance. Assigning TcState{} brings back the state before any call.
struct TcState {
    const char* titleText = "(truecolor shit)";
    int32_t fullscreen = 1;  // 1: fullscreen path; 0: window path
    int32_t selectState = -1;  // -1 choosing, 1 a button was chosen, 5 timed out
    int32_t depth = 0;  // bits per pixel the fullscreen path may use: 16, 32, or 0 for the table's order
    PictureScale scale = PictureScale::sharp;  // how the screen brings the picture to its size
    int32_t windowOpen = 0;  // the selector or the show's screen is up
    int32_t needsClear = 1;  // clear the whole screen at the next fullscreen present
    int32_t fbWidth = 0;
    int32_t fbHeight = 0;
    int32_t modeIndex = 0;
    uint8_t keyDownTable[256] = {};
    uint8_t keyQueue[keyQueueSize] = {};  // read last in, first out
    int32_t keyCount = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t mouseButtons = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    int32_t redShift = 0;
    int32_t greenShift = 0;
    int32_t blueShift = 0;
    int32_t fastPath = 0;  // the screen format has a dedicated routine
    int32_t selectorFocus = 1;  // the selector button the keyboard is on: 1 "Fullscreen mode", 0 "Windowed mode"
    int32_t windowClosed = 0;  // the user closed the show's window
    int32_t hidden = 0;  // the show's window is minimised or hidden
    int32_t frameRate = tcFrameRateUncapped;  // as tcSetFrameRate was given
    int32_t vsyncRate = 0;  // while presents wait for the display's refresh: its rate
    int32_t paceRate = 0;  // the rate the limiter keeps; 0 before its first frame
    uint64_t paceStart = 0;  // the display clock (microseconds) at the limiter's first frame
    uint64_t paceFrames = 0;  // frames the limiter let through since paceStart
    uint64_t vsyncCheckStart = 0;  // the display clock when the current vsync check began
    int32_t vsyncCheckFrames = 0;  // frames shown in it
    uint64_t shownAt = 0;  // the display clock when the last present returned
    // In order of preference; for 800 x 600 the 16-bit row comes first.
    DisplayMode displayModes[displayModeRows + 1] = {
        {320, 200, 32, 0}, {320, 200, 16, 0}, {320, 240, 32, 0}, {320, 240, 16, 0}, {512, 384, 32, 0},
        {512, 384, 16, 0}, {640, 480, 32, 0}, {640, 480, 16, 0}, {800, 600, 16, 0}, {800, 600, 32, 0},
        {0, 0, 0, 0},
    };
};

extern TcState tcState;

// The display the layer uses from the next tcOpen on; the headless one until this is called.
void tcSetDisplay(const Display& display);

// Window and mode selection.
void tcSetTitle(const char* text);  // not copied: must outlive the layer
void tcSetWindowed(int32_t flag);  // nonzero: the selector's default becomes "Windowed mode"
// The choice made without the selector (nonzero: the window path); tcOpen then shows none.
void tcChooseMode(int32_t windowed);
void tcSetDepth(int32_t bitsPerPixel);  // 16 or 32: the fullscreen path takes only modes of that depth
void tcSetScale(PictureScale scale);  // how the screen or a resized window scales the picture
// How often tcPresent shows a frame: tcFrameRateDisplay, tcFrameRateUncapped (the default) or a
// number of frames a second, kept by a limiter on the display's clock. Before tcInitSurfaces.
void tcSetFrameRate(int32_t framesPerSecond);
// Microseconds from now until the frame being drawn will be seen, as the pacing has it: with vsync
// the next refresh, with the limiter its deadline; 0 when it is shown as soon as it is presented
// (uncapped, late, before the first frame). The show reads its music for that moment.
uint64_t tcTimeToShow();
void tcOpen(int32_t width, int32_t height);

// Surfaces.
void tcInitSurfaces();
void tcClose();
// Frees the frame tcInitSurfaces made. The show keeps it to the end of the process; a test that
// starts the layer over releases it first.
void tcReleaseFrame();
int32_t tcMaskShift(uint32_t mask);

// Presentation, and the routines that write the whole frame to a surface row by row, `pitch`
// bytes from the start of one row to the next.
void tcPresent();
void tcCopyRows32(void* destination, int32_t pitch);  // 8:8:8 32-bit screens, top byte carried
void tcConvert32(void* destination, int32_t pitch);  // any other 32-bit screen, through the masks
void tcPack565(void* destination, int32_t pitch, int32_t width, int32_t height);  // 5:6:5, even width
void tcConvert16(void* destination, int32_t pitch);  // any other 16-bit screen, through the masks
void tcCopyRow(void* destination, const void* source, int32_t byteCount);

// Switches the show's screen between the window and fullscreen (Alt+Enter and F11 do it too);
// nothing happens when the display has no fullscreen mode for the frame.
void tcToggleFullscreen();

// Input.
void tcPumpEvent();  // takes at most one event, never waiting
// Waits for a character; the last one queued comes first. Once the window is closed and the queue
// empty, 27: nothing more can come.
int32_t tcReadKey();
int32_t tcKeyAvailable();
int32_t tcWindowClosed();  // 1 once the user closed the show's window
int32_t tcMouseX();
int32_t tcMouseY();
int32_t tcMouseButtons();
int32_t tcKeyDown(int32_t keyCode);
