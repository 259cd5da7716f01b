// The display with no window: for capture and CI. The selector is answered with "Windowed mode" at
// the first look for an event, frames are shown to nobody, and time only moves when someone pauses.
#include "display.h"

namespace {

struct HeadlessState {
    bool selectorOpen = false;
    uint64_t clock = 0;  // microseconds
};

HeadlessState headless;

const char* start(const ScreenMode*, int, DisplayInfo* info) {
    *info = DisplayInfo{};
    info->fullscreen = false;
    return nullptr;
}

void openSelector(const char*, DisplayChoice) { headless.selectorOpen = true; }

void focusSelector(DisplayChoice) {}

void setCaption(const char*) {}

bool openScreen(const ScreenRequest& request, ScreenFormat* format) {
    if (request.fullscreen) return false;
    *format = ScreenFormat{};
    headless.selectorOpen = false;
    return true;
}

LockResult lockScreen(ScreenLock*) { return LockResult::refused; }

void unlockScreen() {}

void presentFrame(const uint32_t*, int32_t, int32_t) {}

int32_t setVsync(bool) { return 0; }

bool pollEvent(DisplayEvent* event) {
    if (headless.selectorOpen) {
        headless.selectorOpen = false;
        *event = DisplayEvent{};
        event->type = DisplayEventType::choice;
        event->choice = DisplayChoice::windowed;
        return true;
    }
    return false;
}

uint64_t now() { return headless.clock; }

void sleepUntil(uint64_t microseconds) {
    if (microseconds > headless.clock) headless.clock = microseconds;
}

// The layer writes the box's line to standard error itself; there is nobody to dismiss a box.
void messageBox(const char*, const char*) {}

void close() { headless.selectorOpen = false; }

const Display headlessTable = {
    .name = "headless",
    .start = start,
    .openSelector = openSelector,
    .focusSelector = focusSelector,
    .setCaption = setCaption,
    .openScreen = openScreen,
    .lockScreen = lockScreen,
    .unlockScreen = unlockScreen,
    .presentFrame = presentFrame,
    .setVsync = setVsync,
    .pollEvent = pollEvent,
    .now = now,
    .sleepUntil = sleepUntil,
    .messageBox = messageBox,
    .close = close,
};

}  // namespace

const Display& headlessDisplay() { return headlessTable; }

void headlessReset() { headless = HeadlessState{}; }
