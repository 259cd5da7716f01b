// Window and mode selection: the main window, the fullscreen/windowed choice with its countdown,
// the window's final size and style, and the marking of the display modes the screen offers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tcinternal.h"

namespace {

constexpr uint32_t selectorStyle = wsCaption | wsSysMenu;
constexpr uint32_t buttonStyle = wsChild | wsVisible;
constexpr int selectorWidth = 606;
constexpr int selectorHeight = 45;
constexpr int buttonWidth = 300;
constexpr int buttonHeight = 20;
constexpr uint32_t countdownMilliseconds = 5500;

// The selector counts down until a button is pressed or the time is up. Closing it instead ends
// the program: nothing was shown yet, so there is nothing to go on with.
void countDown() {
    const DisplayServices& ds = tcServices();
    TcState& s = tcState;
    const uint32_t t0 = ds.getTime();
    while (s.selectState == -1) {
        tcPumpMessage();
        if (!ds.isWindow(s.mainWindow)) {
            std::fflush(stdout);
            std::exit(0);
        }
        const int32_t seconds = static_cast<int32_t>(6u - (ds.getTime() - t0) / 1000u);
        // A title too long for the 64-byte caption is cut short.
        char caption[64];
        std::snprintf(caption, sizeof caption, "%s : Select mode : %i seconds left", s.titleText, seconds);
        ds.setWindowText(s.mainWindow, caption);
        if (ds.getTime() - t0 > countdownMilliseconds) s.selectState = 5;
        ds.sleep(40);
    }
}

}  // namespace

void tcSetTitle(const char* text) { tcState.titleText = text; }

void tcSetWindowed(int32_t flag) { tcState.fullscreen = flag != 0 ? 0 : 1; }

void tcOpen(int32_t width, int32_t height) {
    const DisplayServices& ds = tcServices();
    TcState& s = tcState;
    s.fbWidth = width;
    s.fbHeight = height;
    std::memset(s.keyDownTable, 0, sizeof s.keyDownTable);
    s.appInstance = ds.getModuleHandle();

    s.windowClass = WindowClass{csHRedraw | csVRedraw, 5, "glowpane"};
    ds.registerClass(s.windowClass);

    // The services start once the class is known (it names the windows on the desktop). Without a
    // display there is nothing to show the show on.
    if (const char* reason = ds.start()) {
        std::fflush(stdout);
        std::fprintf(stderr, "TC: cannot open a display: %s\n", reason);
        std::exit(-4);
    }

    s.mainWindow = ds.createWindow("glowpane", s.titleText, selectorStyle, 0, 0, selectorWidth, selectorHeight, 0,
                                   s.appInstance);
    ds.showWindow(s.mainWindow);
    ds.setForegroundWindow(s.mainWindow);
    ds.updateWindow(s.mainWindow);
    ds.sleep(100);

    const uint32_t fullscreenDefault = s.fullscreen == 1 ? bsDefPushButton : 0;
    const uint32_t windowedDefault = s.fullscreen == 1 ? 0 : bsDefPushButton;
    s.fullscreenButton = ds.createWindow("BUTTON", "Fullscreen mode", buttonStyle | fullscreenDefault, 0, 0,
                                         buttonWidth, buttonHeight, s.mainWindow, s.appInstance);
    s.windowedButton = ds.createWindow("BUTTON", "Windowed mode", buttonStyle | windowedDefault, buttonWidth, 0,
                                       buttonWidth, buttonHeight, s.mainWindow, s.appInstance);

    if (s.selectState == -1) countDown();

    ds.setWindowText(s.mainWindow, s.titleText);
    ds.destroyWindow(s.fullscreenButton);
    ds.destroyWindow(s.windowedButton);

    if ((s.fullscreen & 1) != 0) {
        ds.setWindowPos(s.mainWindow, hwndTopmost, 0, 0, s.fbWidth, s.fbHeight, swpShowWindow);
    } else {
        ds.setWindowPos(s.mainWindow, hwndTop, 0, 0, s.fbWidth + 10, s.fbHeight + 30, swpShowWindow);
    }
    ds.updateWindow(s.mainWindow);

    if (s.fullscreen != 1) return;

    ds.setWindowStyle(s.mainWindow, wsPopup);
    if (ds.createDisplay(&s.directDraw) != ddOk) {
        s.fullscreen = 0;
        return;
    }
    DisplayModeDesc mode;
    for (int index = 0; ds.enumDisplayModes(s.directDraw, index, &mode); ++index) {
        if (tcModeCallback(&mode, nullptr) != 1) break;
    }
}

int32_t tcModeCallback(const DisplayModeDesc* mode, void*) {
    TcState& s = tcState;
    for (DisplayMode* row = s.displayModes; row->width != 0; ++row) {
        if (mode->width == static_cast<uint32_t>(row->width) && mode->height == static_cast<uint32_t>(row->height) &&
            mode->rgbBitCount == static_cast<uint32_t>(row->bitsPerPixel) &&
            mode->width >= static_cast<uint32_t>(s.fbWidth) && mode->height >= static_cast<uint32_t>(s.fbHeight)) {
            row->supported = 1;
        }
    }
    return 1;
}
