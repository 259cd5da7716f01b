// The window procedure and the one-message pump step: typed characters go to a last-in-first-out
// queue, key presses to a down flag per virtual key, the mouse to frame coordinates; the selector's
// buttons report here too, and painting is swallowed while the fullscreen surface exists.
#include "tcinternal.h"

namespace {

// A full queue drops what does not fit.
void appendKey(uint8_t character) {
    TcState& s = tcState;
    if (s.keyCount < 0 || s.keyCount >= keyQueueSize) return;
    s.keyQueue[s.keyCount] = character;
    ++s.keyCount;
}

void updateMouse(uintptr_t wParam, intptr_t lParam) {
    const DisplayServices& ds = tcServices();
    TcState& s = tcState;
    s.savedCursor = ds.setCursor(0);
    int clientWidth = 0;
    int clientHeight = 0;
    ds.getClientSize(s.mainWindow, &clientWidth, &clientHeight);
    // A window with no client area has no position to map to.
    if (clientWidth <= 0 || clientHeight <= 0) return;

    const auto bits = static_cast<uint32_t>(lParam);
    int32_t x = static_cast<int32_t>(bits & 0xFFFF) * s.fbWidth / clientWidth;
    if (x > s.fbWidth - 1) x = s.fbWidth - 1;
    s.mouseX = x;
    int32_t y = static_cast<int32_t>(bits >> 16) * s.fbHeight / clientHeight;
    if (y > s.fbHeight - 1) y = s.fbHeight - 1;
    s.mouseY = y;

    s.mouseButtons = 0;
    if ((wParam & mkLButton) != 0) s.mouseButtons += 1;
    if ((wParam & mkRButton) != 0) s.mouseButtons += 2;
    if ((wParam & mkMButton) != 0) s.mouseButtons += 4;
}

}  // namespace

intptr_t tcDefaultProc(DisplayHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const intptr_t result = tcServices().defWindowProc(window, message, wParam, lParam);
    // Closing a window destroys it; the main window's procedure must see that happen.
    if (message == wmClose) {
        if (window == tcState.mainWindow) {
            tcDestroyMainWindow();
        } else {
            tcServices().destroyWindow(window);
        }
    }
    return result;
}

void tcDestroyMainWindow() {
    const DisplayServices& ds = tcServices();
    const DisplayHandle window = tcState.mainWindow;
    if (!ds.isWindow(window)) return;
    tcWindowProc(window, wmDestroy, 0, 0);
    ds.destroyWindow(window);
}

intptr_t tcWindowProc(DisplayHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    TcState& s = tcState;
    switch (message) {
        case wmMouseMove:
        case wmLButtonDown:
        case wmLButtonUp:
        case wmRButtonDown:
        case wmRButtonUp:
        case wmMButtonDown:
        case wmMButtonUp:
            updateMouse(wParam, lParam);
            return 0;
        case wmCommand:
            if (lParam == s.fullscreenButton) {
                s.fullscreen = 1;
                s.selectState = 1;
            } else if (lParam == s.windowedButton) {
                s.fullscreen = 0;
                s.selectState = 1;
            }
            break;
        case wmKeyDown:
            if (wParam < sizeof s.keyDownTable) s.keyDownTable[wParam] = 1;
            break;
        case wmKeyUp:
            if (wParam < sizeof s.keyDownTable) s.keyDownTable[wParam] = 0;
            break;
        case wmChar:
            appendKey(static_cast<uint8_t>(wParam));
            return 0;
        case wmDestroy:
            appendKey(27);
            return 0;
        case wmPaint:
        case wmEraseBackground:
        case wmNcPaint:
            if (s.selectState == 2) return 0;
            break;
        default:
            break;
    }
    return tcDefaultProc(window, message, wParam, lParam);
}

void tcPumpMessage() {
    const DisplayServices& ds = tcServices();
    DisplayMessage message;
    if (!ds.peekMessage(&message)) return;
    ds.translateMessage(message);
    // A message for no window has nowhere to go.
    if (message.window != 0) tcWindowProc(message.window, message.message, message.wParam, message.lParam);
}

int32_t tcReadKey() {
    TcState& s = tcState;
    while (s.keyCount == 0) tcPumpMessage();
    --s.keyCount;
    return static_cast<int8_t>(s.keyQueue[s.keyCount]);
}

int32_t tcKeyAvailable() {
    tcPumpMessage();
    return tcState.keyCount != 0 ? 1 : 0;
}

int32_t tcMouseX() { return tcState.mouseX; }

int32_t tcMouseY() { return tcState.mouseY; }

int32_t tcMouseButtons() { return tcState.mouseButtons; }

int32_t tcKeyDown(int32_t virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return tcState.keyDownTable[virtualKey];
}
