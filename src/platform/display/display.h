// The display services the TrueColor layer stands on: top-level windows with a caption and push
// buttons, a message queue shaped like Win32 window messages, a memory bitmap copied to a window,
// an exclusive display with a mode list and a lockable primary surface, a cursor, a message box,
// pauses and a millisecond clock. Each implementation is one table of functions; the layer is given
// one before it opens.
//
// Implementations: sdlDisplayServices() (real windows), headlessDisplayServices() (no window; every
// presented frame goes to a sink, time is virtual) and the scripted fake of fakedisplay.h.
#pragma once

#include <cstddef>
#include <cstdint>

// A window, button, memory context, bitmap, exclusive display, surface or cursor; 0 is none.
using DisplayHandle = intptr_t;

// Window messages, with the numbers the layer's window procedure switches on.
constexpr uint32_t wmNull = 0x0000;
constexpr uint32_t wmDestroy = 0x0002;
constexpr uint32_t wmPaint = 0x000F;
constexpr uint32_t wmClose = 0x0010;
constexpr uint32_t wmEraseBackground = 0x0014;
constexpr uint32_t wmNcPaint = 0x0085;
constexpr uint32_t wmKeyDown = 0x0100;
constexpr uint32_t wmKeyUp = 0x0101;
constexpr uint32_t wmChar = 0x0102;
constexpr uint32_t wmCommand = 0x0111;
constexpr uint32_t wmMouseMove = 0x0200;
constexpr uint32_t wmLButtonDown = 0x0201;
constexpr uint32_t wmLButtonUp = 0x0202;
constexpr uint32_t wmLButtonDoubleClick = 0x0203;
constexpr uint32_t wmRButtonDown = 0x0204;
constexpr uint32_t wmRButtonUp = 0x0205;
constexpr uint32_t wmRButtonDoubleClick = 0x0206;
constexpr uint32_t wmMButtonDown = 0x0207;
constexpr uint32_t wmMButtonUp = 0x0208;

// Button flags in the wParam of mouse messages.
constexpr uint32_t mkLButton = 0x01;
constexpr uint32_t mkRButton = 0x02;
constexpr uint32_t mkMButton = 0x10;

// Window styles. A window with wsCaption has a title bar and frame; one with wsPopup has neither.
constexpr uint32_t wsPopup = 0x80000000;
constexpr uint32_t wsChild = 0x40000000;
constexpr uint32_t wsVisible = 0x10000000;
constexpr uint32_t wsCaption = 0x00C00000;
constexpr uint32_t wsSysMenu = 0x00080000;
constexpr uint32_t bsDefPushButton = 0x00000001;
constexpr uint32_t csVRedraw = 0x0001;
constexpr uint32_t csHRedraw = 0x0002;

// setWindowPos: where the window goes in the stacking order, and the flag that shows it.
constexpr DisplayHandle hwndTop = 0;
constexpr DisplayHandle hwndTopmost = -1;
constexpr uint32_t swpShowWindow = 0x0040;

// The frame a captioned window adds around its client area: outer size = client size + this. A
// window's client area also grows to hold its buttons.
constexpr int captionFrameWidth = 10;
constexpr int captionFrameHeight = 30;

// Exclusive display results and flags.
constexpr uint32_t ddOk = 0;
constexpr uint32_t ddErrSurfaceLost = 0x887601C2;
constexpr uint32_t ddErrGeneric = 0x80004005;
constexpr uint32_t ddsclFullscreen = 0x01;
constexpr uint32_t ddsclAllowReboot = 0x02;
constexpr uint32_t ddsclExclusive = 0x10;
constexpr uint32_t ddsdCaps = 0x01;
constexpr uint32_t ddscapsPrimarySurface = 0x200;
constexpr uint32_t ddWaitVbBlockBegin = 1;

// Bitmap headers: top-down rows when height is negative; biBitFields takes the three masks.
constexpr uint32_t biBitFields = 3;

struct DisplayMessage {
    DisplayHandle window = 0;
    uint32_t message = wmNull;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct WindowClass {
    uint32_t style = 0;
    int32_t background = 0;  // system colour index + 1
    const char* className = nullptr;
};

struct BitmapInfo {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMeter = 0;
    int32_t yPixelsPerMeter = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
    uint32_t masks[3] = {};  // red, green, blue
};

// One mode of the exclusive display.
struct DisplayModeDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rgbBitCount = 0;
};

// Request record for createSurface, result record of lockSurface.
struct SurfaceDesc {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    int32_t pitch = 0;  // bytes from the start of one row to the next
    void* surface = nullptr;
    uint32_t caps = 0;
    uint32_t rgbBitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
};

struct DisplayServices {
    const char* name;

    // Readies the service; null when it can be used, else a one-line reason. Safe to call again.
    // getModuleHandle and registerClass may come before it; everything else comes after.
    const char* (*start)();
    DisplayHandle (*getModuleHandle)();
    void (*registerClass)(const WindowClass& windowClass);

    // Windows. A top-level window is created at x, y with the given outer size; a window whose
    // parent is set and whose class is "BUTTON" is a push button in its parent's client area,
    // pressing it sends wmCommand to the parent with the button as lParam. Nothing here calls the
    // layer's window procedure: messages only ever come out of peekMessage.
    DisplayHandle (*createWindow)(const char* className, const char* text, uint32_t style, int x, int y,
                                  int width, int height, DisplayHandle parent, DisplayHandle instance);
    void (*showWindow)(DisplayHandle window);
    void (*setForegroundWindow)(DisplayHandle window);
    void (*updateWindow)(DisplayHandle window);  // paints the window now if it needs painting
    void (*setWindowText)(DisplayHandle window, const char* text);
    void (*setWindowPos)(DisplayHandle window, DisplayHandle insertAfter, int x, int y, int width, int height,
                         uint32_t flags);
    void (*setWindowStyle)(DisplayHandle window, uint32_t style);
    void (*destroyWindow)(DisplayHandle window);
    bool (*isWindow)(DisplayHandle window);
    void (*getClientSize)(DisplayHandle window, int* width, int* height);

    // Messages: at most one taken per call, never waiting. translateMessage makes the character
    // message that follows a key press of Escape, Enter, Backspace or Tab; printable text arrives as
    // wmChar of its own.
    bool (*peekMessage)(DisplayMessage* message);
    void (*translateMessage)(const DisplayMessage& message);
    intptr_t (*defWindowProc)(DisplayHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    DisplayHandle (*setCursor)(DisplayHandle cursor);  // 0 hides it; returns the one shown before
    void (*messageBox)(const char* text, const char* caption);  // returns when dismissed

    // The window path: a memory context holding a bitmap whose pixels the caller owns the pointer
    // to, copied 1:1 from its top-left to a window's client area.
    DisplayHandle (*createMemoryContext)(DisplayHandle window);
    DisplayHandle (*createDibSection)(DisplayHandle memoryContext, const BitmapInfo& info, void** bits);
    void (*selectObject)(DisplayHandle memoryContext, DisplayHandle bitmap);
    void (*blitToWindow)(DisplayHandle window, DisplayHandle memoryContext, int width, int height);

    void (*sleep)(uint32_t milliseconds);
    uint32_t (*getTime)();  // milliseconds; only differences mean anything

    // The exclusive display. enumDisplayModes fills the index-th mode and returns false past the last.
    uint32_t (*createDisplay)(DisplayHandle* display);
    bool (*enumDisplayModes)(DisplayHandle display, int index, DisplayModeDesc* mode);
    void (*setCooperativeLevel)(DisplayHandle display, DisplayHandle window, uint32_t flags);
    void (*setDisplayMode)(DisplayHandle display, int width, int height, int bitsPerPixel);
    void (*waitForVerticalBlank)(DisplayHandle display, uint32_t flags);
    uint32_t (*createSurface)(DisplayHandle display, const SurfaceDesc& request, DisplayHandle* surface);
    uint32_t (*lockSurface)(DisplayHandle surface, SurfaceDesc* desc);  // never waits
    uint32_t (*restoreSurface)(DisplayHandle surface);
    void (*unlockSurface)(DisplayHandle surface);  // the screen shows what was written
    void (*releaseSurface)(DisplayHandle surface);
};

// Real windows through SDL2. The exclusive display is virtual: a fullscreen-desktop window whose
// modes are the classic sizes that fit on the desktop at 16 and 32 bits, its primary surface a
// streaming texture shown scaled to the screen, letterboxed in black.
const DisplayServices& sdlDisplayServices();

// No window at all. The selector is answered at once with "Windowed mode"; each copy to the window
// hands the frame to the sink; pauses only move a virtual clock; there is no exclusive display.
const DisplayServices& headlessDisplayServices();

// Called for each frame the window shows: its pixels (0x00RRGGBB, rows width pixels apart), and
// how many frames came before it.
using HeadlessFrameSink = void (*)(const uint32_t* pixels, int width, int height, uint64_t frameNumber,
                                   void* context);
void headlessSetFrameSink(HeadlessFrameSink sink, void* context);
// Once `frameNumber` frames have been shown, the next message taken is a wmChar with the
// character (the key press itself is not reported); a close makes the user's close of the window.
// Several for the same frame come in the order they were queued.
void headlessQueueKey(int character, uint64_t frameNumber);
void headlessQueueClose(uint64_t frameNumber);
uint64_t headlessFrameCount();
// Forgets windows, queued input, the sink and the clock.
void headlessReset();
