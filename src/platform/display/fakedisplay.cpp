// The scripted display: answers from `fakeDisplay`'s script, records every call that changes
// something as one line of text, and keeps a virtual clock that only pauses move.
#include "fakedisplay.h"

#include <algorithm>
#include <cstdio>

FakeDisplay fakeDisplay;

namespace {

FakeDisplay& fake = fakeDisplay;

template <typename... Args>
void record(const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    fake.calls.emplace_back(line);
}

FakeWindow* findWindow(DisplayHandle handle) {
    for (FakeWindow& w : fake.windows) {
        if (w.handle == handle && w.alive) return &w;
    }
    return nullptr;
}

FakeWindow* mainWindow() {
    for (FakeWindow& w : fake.windows) {
        if (w.alive && w.parent == 0) return &w;
    }
    return nullptr;
}

const char* start() {
    record("start");
    return fake.startError;
}

DisplayHandle getModuleHandle() { return 0x400000; }

void registerClass(const WindowClass& windowClass) {
    record("registerClass %s style=%u background=%d", windowClass.className, windowClass.style,
           windowClass.background);
}

DisplayHandle createWindow(const char* className, const char* text, uint32_t style, int x, int y, int width,
                           int height, DisplayHandle parent, DisplayHandle) {
    FakeWindow w;
    w.handle = static_cast<DisplayHandle>(fake.windows.size() + 1);
    w.parent = parent;
    w.className = className;
    w.text = text;
    w.style = style;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    fake.windows.push_back(w);
    record("createWindow %s '%s' style=0x%08x %d,%d %dx%d parent=%d", className, text, style, x, y, width,
           height, static_cast<int>(parent));
    if (parent == 0) fake.captions.emplace_back(text);
    return w.handle;
}

void showWindow(DisplayHandle window) { record("showWindow %d", static_cast<int>(window)); }

void setForegroundWindow(DisplayHandle window) { record("setForegroundWindow %d", static_cast<int>(window)); }

void updateWindow(DisplayHandle window) { record("updateWindow %d", static_cast<int>(window)); }

void setWindowText(DisplayHandle window, const char* text) {
    record("setWindowText %d '%s'", static_cast<int>(window), text);
    if (FakeWindow* w = findWindow(window)) {
        w->text = text;
        if (w->parent == 0) fake.captions.emplace_back(text);
    }
}

void setWindowPos(DisplayHandle window, DisplayHandle insertAfter, int x, int y, int width, int height,
                  uint32_t flags) {
    record("setWindowPos %d after=%d %d,%d %dx%d flags=0x%x", static_cast<int>(window),
           static_cast<int>(insertAfter), x, y, width, height, flags);
    if (FakeWindow* w = findWindow(window)) {
        w->insertAfter = insertAfter;
        w->x = x;
        w->y = y;
        w->width = width;
        w->height = height;
    }
}

void setWindowStyle(DisplayHandle window, uint32_t style) {
    record("setWindowStyle %d 0x%08x", static_cast<int>(window), style);
    if (FakeWindow* w = findWindow(window)) w->style = style;
}

void destroyWindow(DisplayHandle window) {
    record("destroyWindow %d", static_cast<int>(window));
    for (FakeWindow& w : fake.windows) {
        if (w.handle == window || w.parent == window) w.alive = false;
    }
}

bool isWindow(DisplayHandle window) { return findWindow(window) != nullptr; }

void getClientSize(DisplayHandle window, int* width, int* height) {
    *width = 0;
    *height = 0;
    const FakeWindow* w = findWindow(window);
    if (w == nullptr) return;
    const bool framed = (w->style & wsCaption) != 0;
    *width = fake.clientWidth >= 0 ? fake.clientWidth : std::max(0, w->width - (framed ? captionFrameWidth : 0));
    *height =
        fake.clientHeight >= 0 ? fake.clientHeight : std::max(0, w->height - (framed ? captionFrameHeight : 0));
}

bool peekMessage(DisplayMessage* message) {
    if (fake.messages.empty() || fake.messages.front().atTime > fake.now) return false;
    FakeMessage next = fake.messages.front();
    fake.messages.pop_front();
    if (next.pressButton != nullptr) {
        const FakeWindow* button = fakeWindowWithText(next.pressButton);
        if (button == nullptr) {
            *message = DisplayMessage{};
            return true;
        }
        next.message = {button->parent, wmCommand, 0, button->handle};
    } else if (next.message.window == 0) {
        const FakeWindow* w = mainWindow();
        next.message.window = w != nullptr ? w->handle : 0;
    }
    *message = next.message;
    return true;
}

void translateMessage(const DisplayMessage&) {}

intptr_t defWindowProc(DisplayHandle, uint32_t message, uintptr_t, intptr_t) {
    record("defWindowProc 0x%04x", message);
    return 0;
}

DisplayHandle setCursor(DisplayHandle cursor) {
    record("setCursor %d", static_cast<int>(cursor));
    const DisplayHandle before = fake.cursor;
    fake.cursor = cursor;
    return before;
}

// Also on standard error, so that a test of a box followed by the end of the program can see it.
void messageBox(const char* text, const char* caption) {
    record("messageBox '%s' '%s'", text, caption);
    std::fprintf(stderr, "messageBox '%s' '%s'\n", text, caption);
}

DisplayHandle createMemoryContext(DisplayHandle window) {
    record("createMemoryContext %d", static_cast<int>(window));
    return 0x500;
}

DisplayHandle createDibSection(DisplayHandle, const BitmapInfo& info, void** bits) {
    record("createDibSection size=%u %dx%d planes=%d bits=%d compression=%u masks=%06x,%06x,%06x", info.headerSize,
           info.width, info.height, info.planes, info.bitCount, info.compression, info.masks[0], info.masks[1],
           info.masks[2]);
    if (fake.dibFails) {
        *bits = nullptr;
        return 0;
    }
    fake.dib.assign(static_cast<size_t>(info.width) * static_cast<size_t>(-info.height), 0);
    *bits = fake.dib.data();
    return 0x600;
}

void selectObject(DisplayHandle memoryContext, DisplayHandle bitmap) {
    record("selectObject %d %d", static_cast<int>(memoryContext), static_cast<int>(bitmap));
}

void blitToWindow(DisplayHandle window, DisplayHandle memoryContext, int width, int height) {
    record("blit %d %d %dx%d", static_cast<int>(window), static_cast<int>(memoryContext), width, height);
    ++fake.blits;
}

void sleepFor(uint32_t milliseconds) {
    record("sleep %u", milliseconds);
    fake.now += milliseconds;
}

uint32_t clockTime() { return fake.now; }

uint32_t createDisplay(DisplayHandle* display) {
    record("createDisplay");
    *display = fake.noExclusiveDisplay ? 0 : 0x700;
    return fake.noExclusiveDisplay ? ddErrGeneric : ddOk;
}

bool enumDisplayModes(DisplayHandle, int index, DisplayModeDesc* mode) {
    if (index < 0 || index >= static_cast<int>(fake.modes.size())) return false;
    *mode = fake.modes[static_cast<size_t>(index)];
    return true;
}

void setCooperativeLevel(DisplayHandle, DisplayHandle window, uint32_t flags) {
    record("setCooperativeLevel %d 0x%x", static_cast<int>(window), flags);
}

void setDisplayMode(DisplayHandle, int width, int height, int bitsPerPixel) {
    record("setDisplayMode %dx%dx%d", width, height, bitsPerPixel);
    if (!fake.modeChangeIgnored) {
        fake.displayMode = {static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                            static_cast<uint32_t>(bitsPerPixel)};
    }
}

void waitForVerticalBlank(DisplayHandle, uint32_t flags) { record("waitForVerticalBlank %u", flags); }

uint32_t createSurface(DisplayHandle, const SurfaceDesc& request, DisplayHandle* surface) {
    record("createSurface size=%u flags=%u caps=0x%x", request.size, request.flags, request.caps);
    uint32_t result = ddOk;
    if (!fake.createResults.empty()) {
        result = fake.createResults.front();
        fake.createResults.pop_front();
    }
    if (result != ddOk) {
        *surface = 0;
        return result;
    }
    fake.surfaceWidth = static_cast<int>(fake.displayMode.width);
    fake.surfaceHeight = static_cast<int>(fake.displayMode.height);
    fake.surfaceBits = static_cast<int>(fake.displayMode.rgbBitCount);
    fake.surfacePitch = fake.surfaceWidth * fake.surfaceBits / 8 + fake.pitchPadding;
    fake.surface.assign(static_cast<size_t>(fake.surfacePitch) * static_cast<size_t>(fake.surfaceHeight), 0xAB);
    *surface = 0x800;
    return ddOk;
}

uint32_t lockSurface(DisplayHandle, SurfaceDesc* desc) {
    record("lock");
    uint32_t result = ddOk;
    if (!fake.lockResults.empty()) {
        result = fake.lockResults.front();
        fake.lockResults.pop_front();
    }
    if (result != ddOk) return result;
    const uint32_t* masks = fake.surfaceBits == 16 ? fake.masks16 : fake.masks32;
    desc->width = static_cast<uint32_t>(fake.surfaceWidth);
    desc->height = static_cast<uint32_t>(fake.surfaceHeight);
    desc->pitch = fake.surfacePitch;
    desc->surface = fake.surface.data();
    desc->rgbBitCount = static_cast<uint32_t>(fake.surfaceBits);
    desc->redMask = masks[0];
    desc->greenMask = masks[1];
    desc->blueMask = masks[2];
    fake.locked = true;
    return ddOk;
}

uint32_t restoreSurface(DisplayHandle) {
    record("restore");
    std::fill(fake.surface.begin(), fake.surface.end(), 0xCD);
    return fake.restoreResult;
}

void unlockSurface(DisplayHandle) {
    record("unlock");
    fake.locked = false;
}

void releaseSurface(DisplayHandle) { record("release"); }

const DisplayServices fakeServices = {
    .name = "fake",
    .start = start,
    .getModuleHandle = getModuleHandle,
    .registerClass = registerClass,
    .createWindow = createWindow,
    .showWindow = showWindow,
    .setForegroundWindow = setForegroundWindow,
    .updateWindow = updateWindow,
    .setWindowText = setWindowText,
    .setWindowPos = setWindowPos,
    .setWindowStyle = setWindowStyle,
    .destroyWindow = destroyWindow,
    .isWindow = isWindow,
    .getClientSize = getClientSize,
    .peekMessage = peekMessage,
    .translateMessage = translateMessage,
    .defWindowProc = defWindowProc,
    .setCursor = setCursor,
    .messageBox = messageBox,
    .createMemoryContext = createMemoryContext,
    .createDibSection = createDibSection,
    .selectObject = selectObject,
    .blitToWindow = blitToWindow,
    .sleep = sleepFor,
    .getTime = clockTime,
    .createDisplay = createDisplay,
    .enumDisplayModes = enumDisplayModes,
    .setCooperativeLevel = setCooperativeLevel,
    .setDisplayMode = setDisplayMode,
    .waitForVerticalBlank = waitForVerticalBlank,
    .createSurface = createSurface,
    .lockSurface = lockSurface,
    .restoreSurface = restoreSurface,
    .unlockSurface = unlockSurface,
    .releaseSurface = releaseSurface,
};

}  // namespace

const DisplayServices& fakeDisplayServices() { return fakeServices; }

int fakeCallCount(const std::string& prefix) {
    return static_cast<int>(std::count_if(fake.calls.begin(), fake.calls.end(),
                                          [&](const std::string& call) { return call.starts_with(prefix); }));
}

FakeWindow* fakeWindowWithText(const std::string& text) {
    for (FakeWindow& w : fake.windows) {
        if (w.alive && w.text == text) return &w;
    }
    return nullptr;
}
