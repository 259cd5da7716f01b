// The display in a web page. The page (web/page.js) owns the elements: the selector is its two
// buttons, the show's screen a 640x480 canvas scaled to the page, captions go to the page title. The
// page queues the user's input as typed events; this side takes them one at a time. What each side
// calls and the numbers they share are the page contract (webpage.h), handed to the page at the start.
//
// The show runs as one unchanged loop on the browser's only thread: presenting a frame and sleeping
// give the browser its turn (Asyncify unwinds and rewinds the loop around the wait). A frame is
// drawn at the browser's next animation frame when presents wait for the refresh, else at once.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "display.h"
#include "webpage.h"

namespace {

struct WebState {
    bool screenOpen = false;
    bool waitForRefresh = false;
    std::vector<uint8_t> rgba;  // the frame as the canvas takes it: R, G, B, A bytes
};

WebState web;

// clang-format off
EM_JS(int, webStart, (const char* contract), {
    if (!Module.page) return 0;
    Module.page.useContract(JSON.parse(UTF8ToString(contract)));
    return Module.page.canvas() ? 1 : 0;
});

EM_JS(void, webOpenSelector, (const char* caption, int windowedDefault), {
    Module.page.openSelector(UTF8ToString(caption), windowedDefault !== 0);
});

EM_JS(void, webFocusSelector, (int windowed), {
    Module.page.focusSelector(windowed !== 0);
});

EM_JS(void, webSetCaption, (const char* text), {
    Module.page.setCaption(UTF8ToString(text));
});

EM_JS(void, webOpenScreen, (int width, int height), {
    Module.page.openScreen(width, height);
});

EM_JS(int, webRefreshRate, (), {
    return Module.page.refreshRate();
});

// Puts the frame on the canvas and lets the browser run: at its next animation frame when asked to
// wait for the refresh (the frame is drawn then), else as soon as it has handled what is pending.
EM_ASYNC_JS(void, webShowFrame, (const uint8_t* rgba, int width, int height, int waitForRefresh), {
    await Module.page.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                                waitForRefresh !== 0);
});

EM_ASYNC_JS(void, webSleep, (double milliseconds), {
    await Module.page.sleep(milliseconds);
});

EM_JS(int, webTakeEvent, (int32_t* fields, int count), {
    const values = Module.page.takeEvent();
    if (!values) return 0;
    for (let i = 0; i < count; ++i) HEAP32[(fields >> 2) + i] = values[i] | 0;
    return 1;
});

EM_JS(void, webMessageBox, (const char* text, const char* caption), {
    Module.page.messageBox(UTF8ToString(text), UTF8ToString(caption));
});

EM_JS(void, webClose, (), {
    Module.page.closeScreen();
});
// clang-format on

const char* start(const ScreenMode*, int, DisplayInfo* info) {
    *info = DisplayInfo{};
    // The page's own click on a button is the gesture a browser wants before it plays sound.
    info->selectorTimesOut = false;
    // The page goes fullscreen by itself (a browser allows it only inside the user's gesture); the
    // picture is the window path's either way.
    info->fullscreen = false;
    return webStart(pageContract().c_str()) != 0 ? nullptr : "the page has no canvas for the show";
}

void openSelector(const char* caption, DisplayChoice defaultChoice) {
    webOpenSelector(caption, defaultChoice == DisplayChoice::windowed ? 1 : 0);
}

void focusSelector(DisplayChoice focus) { webFocusSelector(focus == DisplayChoice::windowed ? 1 : 0); }

void setCaption(const char* text) { webSetCaption(text); }

bool openScreen(const ScreenRequest& request, ScreenFormat* format) {
    if (request.fullscreen) return false;
    *format = ScreenFormat{};
    webOpenScreen(request.mode.width, request.mode.height);
    web.screenOpen = true;
    return true;
}

LockResult lockScreen(ScreenLock*) { return LockResult::refused; }

void unlockScreen() {}

void presentFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    if (!web.screenOpen || width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    web.rgba.resize(count * 4);
    uint8_t* out = web.rgba.data();
    for (size_t i = 0; i < count; ++i, out += 4) {
        const uint32_t p = pixels[i];
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
        out[3] = 255;
    }
    webShowFrame(web.rgba.data(), width, height, web.waitForRefresh ? 1 : 0);
}

int32_t setVsync(bool on) {
    web.waitForRefresh = on;
    return on ? webRefreshRate() : 0;
}

bool pollEvent(DisplayEvent* event) {
    int32_t f[pageFieldCount] = {};
    if (webTakeEvent(f, pageFieldCount) == 0) return false;
    const PageEventType type = static_cast<PageEventType>(f[pageFieldType]);
    DisplayEvent e;
    switch (type) {
        case PageEventType::character:
            e.type = DisplayEventType::character;
            e.character = f[pageFieldCharacter] & 0xFF;
            break;
        case PageEventType::keyDown:
        case PageEventType::keyUp:
            e.type = type == PageEventType::keyDown ? DisplayEventType::keyDown : DisplayEventType::keyUp;
            e.key = f[pageFieldKey];
            e.modifiers = static_cast<uint32_t>(f[pageFieldModifiers]);
            e.repeat = f[pageFieldRepeat] != 0;
            break;
        case PageEventType::mouse:
            e.type = DisplayEventType::mouse;
            e.x = f[pageFieldX];
            e.y = f[pageFieldY];
            e.clientWidth = f[pageFieldClientWidth];
            e.clientHeight = f[pageFieldClientHeight];
            e.buttons = f[pageFieldButtons];
            break;
        case PageEventType::choice:
            e.type = DisplayEventType::choice;
            e.choice = f[pageFieldWindowed] != 0 ? DisplayChoice::windowed : DisplayChoice::fullscreen;
            break;
        case PageEventType::hidden: e.type = DisplayEventType::hidden; break;
        case PageEventType::shown: e.type = DisplayEventType::shown; break;
        default: return false;
    }
    *event = e;
    return true;
}

uint64_t now() { return static_cast<uint64_t>(emscripten_get_now() * 1000.0); }

void sleepUntil(uint64_t microseconds) {
    const uint64_t t = now();
    if (microseconds > t) webSleep(static_cast<double>(microseconds - t) / 1000.0);
}

void messageBox(const char* text, const char* caption) { webMessageBox(text, caption); }

void close() {
    web.screenOpen = false;
    webClose();
}

const Display webTable = {
    .name = "web",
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

const Display& webDisplay() { return webTable; }
