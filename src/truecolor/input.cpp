// The display's events turned into the layer's input: typed characters go to a last-in-first-out
// queue, key presses to a down flag per key code, the mouse to frame coordinates. The user's close
// of the window, its hiding and showing, and the fullscreen keys come here too.
#include "tcinternal.h"

namespace {

// The position is taken as an unsigned 16-bit client coordinate, so one left of or above the
// client area reads as a large number and ends at the right or bottom edge.
void updateMouse(const DisplayEvent& e) {
    TcState& s = tcState;
    // A window with no client area has no position to map to.
    if (e.clientWidth <= 0 || e.clientHeight <= 0) return;
    int32_t x = static_cast<int32_t>(static_cast<uint16_t>(e.x)) * s.fbWidth / e.clientWidth;
    if (x > s.fbWidth - 1) x = s.fbWidth - 1;
    s.mouseX = x;
    int32_t y = static_cast<int32_t>(static_cast<uint16_t>(e.y)) * s.fbHeight / e.clientHeight;
    if (y > s.fbHeight - 1) y = s.fbHeight - 1;
    s.mouseY = y;
    s.mouseButtons = e.buttons & (mouseLeft | mouseRight | mouseMiddle);
}

void setKeyDown(int32_t key, uint8_t down) {
    if (key >= 0 && key < static_cast<int32_t>(sizeof tcState.keyDownTable)) tcState.keyDownTable[key] = down;
}

// Alt+Enter and F11 switch between the window and fullscreen, once per press however long the key
// is held; they type nothing.
bool isFullscreenKey(const DisplayEvent& e) {
    return !e.repeat && (e.key == keyF11 || (e.key == keyReturn && (e.modifiers & modifierAlt) != 0));
}

// The user closed the show's window: the show ends. Unlike Escape this queues nothing.
void windowClosedByUser() {
    TcState& s = tcState;
    if (s.windowOpen == 0) return;
    s.windowOpen = 0;
    s.windowClosed = 1;
    tcDisplay().close();
}

}  // namespace

void tcQueueKey(uint8_t character) {
    TcState& s = tcState;
    if (s.keyCount < 0 || s.keyCount >= keyQueueSize) return;
    s.keyQueue[s.keyCount] = character;
    ++s.keyCount;
}

void tcCloseWindow() {
    TcState& s = tcState;
    if (s.windowOpen == 0) return;
    s.windowOpen = 0;
    tcQueueKey(27);
    tcDisplay().close();
}


void tcPumpEvent() {
    TcState& s = tcState;
    DisplayEvent e;
    if (!tcDisplay().pollEvent(&e)) return;
    switch (e.type) {
        case DisplayEventType::character:
            tcQueueKey(static_cast<uint8_t>(e.character));
            break;
        case DisplayEventType::keyDown:
            setKeyDown(e.key, 1);
            if (isFullscreenKey(e) && s.windowOpen != 0) tcToggleFullscreen();
            break;
        case DisplayEventType::keyUp:
            setKeyDown(e.key, 0);
            break;
        case DisplayEventType::mouse:
            updateMouse(e);
            break;
        case DisplayEventType::close:
            windowClosedByUser();
            break;
        case DisplayEventType::hidden:
            s.hidden = 1;
            break;
        case DisplayEventType::shown:
            s.hidden = 0;
            break;
        case DisplayEventType::choice:  // the selector takes its own events (select.cpp)
        case DisplayEventType::none:
            break;
    }
}

int32_t tcReadKey() {
    TcState& s = tcState;
    while (s.keyCount == 0) {
        if (s.windowClosed != 0) return 27;
        tcPumpEvent();
    }
    --s.keyCount;
    return static_cast<int8_t>(s.keyQueue[s.keyCount]);
}

int32_t tcKeyAvailable() {
    tcPumpEvent();
    return tcState.keyCount != 0 ? 1 : 0;
}

int32_t tcWindowClosed() { return tcState.windowClosed; }

int32_t tcMouseX() { return tcState.mouseX; }

int32_t tcMouseY() { return tcState.mouseY; }

int32_t tcMouseButtons() { return tcState.mouseButtons; }

int32_t tcKeyDown(int32_t keyCode) {
    if (keyCode < 0 || keyCode > 255) return 0;
    return tcState.keyDownTable[keyCode];
}
