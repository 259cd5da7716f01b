// The display the TrueColor layer shows the show on: a selector with two buttons, the show's screen
// (a window that shows 32-bit frames, or the whole screen with a lockable surface in one mode), the
// input as typed events, a microsecond clock with a sleep to a moment on it, a message box. Each
// implementation is one table of operations; the layer is given one before it opens.
//
// Implementations: sdlDisplay() (real windows), webDisplay() (a web page), headlessDisplay() (no
// window, virtual time) and the scripted fake of fakedisplay.h. None needs a thread of its own:
// everything happens inside these calls, on the caller's thread.
#pragma once

#include <cstdint>

enum class DisplayChoice { fullscreen, windowed };

// Key codes of keyDown and keyUp: the codes of the classic desktop the show comes from, each a byte
// (the index of the layer's key-down table). Every back end's key table is built from these names.
constexpr int32_t keyBackspace = 8;
constexpr int32_t keyTab = 9;
constexpr int32_t keyReturn = 13;
constexpr int32_t keyShift = 16;
constexpr int32_t keyControl = 17;
constexpr int32_t keyAlt = 18;
constexpr int32_t keyPause = 19;
constexpr int32_t keyCapsLock = 20;
constexpr int32_t keyEscape = 27;
constexpr int32_t keySpace = 32;
constexpr int32_t keyPageUp = 33;
constexpr int32_t keyPageDown = 34;
constexpr int32_t keyEnd = 35;
constexpr int32_t keyHome = 36;
constexpr int32_t keyLeft = 37;
constexpr int32_t keyUp = 38;
constexpr int32_t keyRight = 39;
constexpr int32_t keyDown = 40;
constexpr int32_t keyPrintScreen = 44;
constexpr int32_t keyInsert = 45;
constexpr int32_t keyDelete = 46;
constexpr int32_t key0 = '0';  // the digits 0 to 9 follow each other
constexpr int32_t keyA = 'A';  // the letters A to Z follow each other
constexpr int32_t keyLeftSystem = 91;
constexpr int32_t keyRightSystem = 92;
constexpr int32_t keyMenu = 93;
constexpr int32_t keyNumpad0 = 96;  // the keypad's digits 0 to 9 follow each other
constexpr int32_t keyNumpadMultiply = 106;
constexpr int32_t keyNumpadAdd = 107;
constexpr int32_t keyNumpadSubtract = 109;
constexpr int32_t keyNumpadDecimal = 110;
constexpr int32_t keyNumpadDivide = 111;
constexpr int32_t keyF1 = 112;  // F1 to F12 follow each other
constexpr int32_t keyF11 = keyF1 + 10;
constexpr int32_t keyNumLock = 144;
constexpr int32_t keyScrollLock = 145;
constexpr int32_t keySemicolon = 186;
constexpr int32_t keyEquals = 187;
constexpr int32_t keyComma = 188;
constexpr int32_t keyMinus = 189;
constexpr int32_t keyPeriod = 190;
constexpr int32_t keySlash = 191;
constexpr int32_t keyBackquote = 192;
constexpr int32_t keyLeftBracket = 219;
constexpr int32_t keyBackslash = 220;
constexpr int32_t keyRightBracket = 221;
constexpr int32_t keyQuote = 222;

// The control character a key types though it makes no text (Backspace, Tab, Return, Escape type
// their own code), 0 for the others. With Alt held they type nothing: Alt+Enter is a command.
constexpr int32_t controlCharacterOf(int32_t key) {
    return key == keyBackspace || key == keyTab || key == keyReturn || key == keyEscape ? key : 0;
}

// Modifiers held with a key.
constexpr uint32_t modifierShift = 1;
constexpr uint32_t modifierControl = 2;
constexpr uint32_t modifierAlt = 4;

// Mouse buttons, as the layer reports them.
constexpr int32_t mouseLeft = 1;
constexpr int32_t mouseRight = 2;
constexpr int32_t mouseMiddle = 4;

enum class DisplayEventType {
    none,
    character,  // a typed character, `character` 0..255
    keyDown,    // `key` and `modifiers`
    keyUp,
    mouse,      // moved, or a button went down or up: `x`, `y`, `clientWidth`, `clientHeight`, `buttons`
    choice,     // a selector button was chosen: `choice`
    close,      // the user closed the selector or the show's window
    hidden,     // the show's window was minimised or hidden: nobody sees what it shows
    shown,      // it is seen again
};

struct DisplayEvent {
    DisplayEventType type = DisplayEventType::none;
    int32_t character = 0;
    int32_t key = 0;
    uint32_t modifiers = 0;
    bool repeat = false;  // keyDown: made by the key being held, not by a press
    int32_t x = 0;  // client pixels from the top-left; outside the client area when the pointer is
    int32_t y = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t buttons = 0;  // mouseLeft + mouseRight + mouseMiddle, as held now
    DisplayChoice choice = DisplayChoice::fullscreen;
};

// One mode the whole screen can be had in.
struct ScreenMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // 16 or 32
};

constexpr int maxScreenModes = 16;

// What a display can do, known once it has started.
struct DisplayInfo {
    bool selectorTimesOut = true;  // false: the selector waits for a choice, however long it takes
    bool fullscreen = true;  // false: only the window path exists
    ScreenMode modes[maxScreenModes] = {};  // of the modes asked about, those it can give the whole screen in
    int modeCount = 0;
};

// How the picture is brought to the size of the screen or of a resized window, its 4:3 kept and
// centred in black: sharp (enlarged by a whole multiple with pixels copied, then filtered to its
// size, so that every pixel is as large as its neighbours), integer (the largest whole multiple that
// fits, pixels copied) or smooth (filtered straight to its size).
enum class PictureScale { sharp, integer, smooth };

// The show's screen: a window whose client area is width x height (frames of that size are shown,
// scaled when the window is resized), or the whole screen in the mode width x height x bits.
struct ScreenRequest {
    bool fullscreen = false;
    ScreenMode mode;
    PictureScale scale = PictureScale::sharp;
};

// The pixel format of a fullscreen surface: its colour masks within a pixel of the mode's depth.
struct ScreenFormat {
    uint32_t redMask = 0xFF0000;
    uint32_t greenMask = 0xFF00;
    uint32_t blueMask = 0xFF;
};

enum class LockResult {
    locked,  // `ScreenLock` says where to write
    lost,  // the surface's memory is gone; opening the screen again brings it back, contents undefined
    refused,  // not now; the next try may work
};

struct ScreenLock {
    void* pixels = nullptr;  // the first pixel of the top row
    int32_t pitch = 0;  // bytes from the start of one row to the next
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

struct Display {
    const char* name;

    // Connects; null when the display can be used, else a one-line reason. `info` says what it can
    // do, and in which of the `wanted` modes (the layer's mode table) it can give the whole screen.
    const char* (*start)(const ScreenMode* wanted, int wantedCount, DisplayInfo* info);
    // Shows the selector: the caption, and the buttons "Fullscreen mode" and "Windowed mode", the one
    // given drawn as the default and holding the keyboard focus. A press comes back as a choice
    // event, closing it as a close event; keys come as they are, for the layer to act on.
    void (*openSelector)(const char* caption, DisplayChoice defaultChoice);
    // Draws the keyboard focus on the selector's button for this choice.
    void (*focusSelector)(DisplayChoice focus);
    // The caption of the selector or of the show's window, whichever is up.
    void (*setCaption)(const char* text);
    // Replaces the selector, or a screen opened before, by the show's screen; false when it cannot be
    // had. A fullscreen screen's surface is in `format`; the cursor is hidden over the show's screen.
    bool (*openScreen)(const ScreenRequest& request, ScreenFormat* format);
    // The fullscreen surface, for writing; never waits.
    LockResult (*lockScreen)(ScreenLock* lock);
    // Ends the lock; the screen then shows what was written.
    void (*unlockScreen)();
    // Shows a frame in the window: width x height pixels 0x00RRGGBB, rows width pixels apart.
    void (*presentFrame)(const uint32_t* pixels, int32_t width, int32_t height);
    // From now on the shows of the open screen wait for the display's refresh (on) or not. Returns
    // the refresh rate in frames a second once shows were seen to wait for it; 0 when they do not
    // (vsync off, or a display without a refresh to wait for).
    int32_t (*setVsync)(bool on);
    // Takes the next event into `event`; false when there is none. Never waits. A close is taken
    // before any input that came ahead of it.
    bool (*pollEvent)(DisplayEvent* event);
    uint64_t (*now)();  // microseconds on a clock that never goes back; only differences mean anything
    void (*sleepUntil)(uint64_t microseconds);  // returns once now() has reached that moment
    void (*messageBox)(const char* text, const char* caption);  // returns when dismissed
    // Takes the selector or the show's screen away and shows the cursor again.
    void (*close)();
};

// Real windows through SDL2. The selector is a small window with the two buttons, centred on the
// screen; the window path a resizable window, centred, whose picture keeps 4:3; fullscreen is the
// desktop, the surface scaled to fill it with 4:3 kept, centred in black: every wanted mode that
// fits the desktop, at 16 and 32 bits. Both scale as the request says.
const Display& sdlDisplay();

// No window at all. The selector is answered at once with "Windowed mode"; frames are shown to
// nobody (a stepped run, steppedrun.h, hands them to its host); pauses only move a virtual clock;
// there is no fullscreen, no vsync and no input.
const Display& headlessDisplay();
// Forgets the selector and the clock.
void headlessReset();

// The display in a web page (only in the browser build): the page's two buttons are the selector,
// which waits for a click (the gesture a browser wants before it plays sound); the show's screen is
// a canvas, drawn at the browser's animation frames while presents wait for the refresh; captions
// go to the page title. There is no fullscreen mode: the page itself takes the whole screen.
const Display& webDisplay();
