// Display services with no window: for capture and CI. Windows are only records, the selector is
// answered with "Windowed mode" at the first look at the queue, every copy to a live window hands
// the bitmap to the sink, and time only moves when someone pauses.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "display.h"

namespace {

struct HeadlessWindow {
    DisplayHandle handle = 0;
    DisplayHandle parent = 0;
    std::string text;
    uint32_t style = 0;
    int outerWidth = 0;
    int outerHeight = 0;
};

struct HeadlessBitmap {
    DisplayHandle handle = 0;
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> pixels;
};

struct HeadlessContext {
    DisplayHandle handle = 0;
    DisplayHandle bitmap = 0;
};

struct ScriptedInput {
    uint64_t frameNumber = 0;
    bool close = false;
    int character = 0;
};

struct HeadlessState {
    DisplayHandle nextHandle = 1;
    std::vector<HeadlessWindow> windows;
    std::vector<HeadlessBitmap> bitmaps;
    std::vector<HeadlessContext> contexts;
    std::deque<ScriptedInput> script;
    HeadlessFrameSink sink = nullptr;
    void* sinkContext = nullptr;
    uint64_t frameCount = 0;
    uint32_t clock = 0;
    DisplayHandle cursor = 1;
};

HeadlessState headless;

HeadlessWindow* findWindow(DisplayHandle handle) {
    for (HeadlessWindow& w : headless.windows) {
        if (w.handle == handle) return &w;
    }
    return nullptr;
}

HeadlessWindow* mainWindow() {
    for (HeadlessWindow& w : headless.windows) {
        if (w.parent == 0) return &w;
    }
    return nullptr;
}

HeadlessBitmap* findBitmap(DisplayHandle handle) {
    for (HeadlessBitmap& b : headless.bitmaps) {
        if (b.handle == handle) return &b;
    }
    return nullptr;
}

HeadlessContext* findContext(DisplayHandle handle) {
    for (HeadlessContext& c : headless.contexts) {
        if (c.handle == handle) return &c;
    }
    return nullptr;
}

const char* start() { return nullptr; }

DisplayHandle getModuleHandle() { return 1; }

void registerClass(const WindowClass&) {}

DisplayHandle createWindow(const char*, const char* text, uint32_t style, int, int, int width, int height,
                           DisplayHandle parent, DisplayHandle) {
    if (parent != 0 && findWindow(parent) == nullptr) return 0;
    HeadlessWindow w;
    w.handle = headless.nextHandle++;
    w.parent = parent;
    w.text = text != nullptr ? text : "";
    w.style = style;
    w.outerWidth = width;
    w.outerHeight = height;
    headless.windows.push_back(w);
    return w.handle;
}

void ignoreWindow(DisplayHandle) {}

void setWindowText(DisplayHandle window, const char* text) {
    if (HeadlessWindow* w = findWindow(window)) w->text = text != nullptr ? text : "";
}

void setWindowPos(DisplayHandle window, DisplayHandle, int, int, int width, int height, uint32_t) {
    if (HeadlessWindow* w = findWindow(window)) {
        w->outerWidth = width;
        w->outerHeight = height;
    }
}

void setWindowStyle(DisplayHandle window, uint32_t style) {
    if (HeadlessWindow* w = findWindow(window)) w->style = style;
}

void destroyWindow(DisplayHandle window) {
    std::erase_if(headless.windows,
                  [window](const HeadlessWindow& w) { return w.handle == window || w.parent == window; });
}

bool isWindow(DisplayHandle window) { return findWindow(window) != nullptr; }

void getClientSize(DisplayHandle window, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (const HeadlessWindow* w = findWindow(window)) {
        const bool framed = (w->style & wsCaption) != 0;
        *width = std::max(0, w->outerWidth - (framed ? captionFrameWidth : 0));
        *height = std::max(0, w->outerHeight - (framed ? captionFrameHeight : 0));
    }
}

bool peekMessage(DisplayMessage* message) {
    for (const HeadlessWindow& w : headless.windows) {
        if (w.parent != 0 && w.text == "Windowed mode") {
            *message = {w.parent, wmCommand, 0, w.handle};
            return true;
        }
    }
    if (headless.script.empty() || headless.script.front().frameNumber > headless.frameCount) return false;
    const ScriptedInput input = headless.script.front();
    headless.script.pop_front();
    const HeadlessWindow* w = mainWindow();
    const DisplayHandle target = w != nullptr ? w->handle : 0;
    if (input.close) {
        *message = {target, wmClose, 0, 0};
    } else {
        *message = {target, wmChar, static_cast<uintptr_t>(input.character & 0xFF), 1};
    }
    return true;
}

void translateMessage(const DisplayMessage&) {}

intptr_t defWindowProc(DisplayHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

DisplayHandle setCursor(DisplayHandle cursor) {
    const DisplayHandle before = headless.cursor;
    headless.cursor = cursor;
    return before;
}

void messageBox(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

DisplayHandle createMemoryContext(DisplayHandle) {
    HeadlessContext c;
    c.handle = headless.nextHandle++;
    headless.contexts.push_back(c);
    return c.handle;
}

// Only the frame format the layer uses: 32-bit top-down rows, 0x00RRGGBB.
DisplayHandle createDibSection(DisplayHandle memoryContext, const BitmapInfo& info, void** bits) {
    *bits = nullptr;
    if (findContext(memoryContext) == nullptr || info.bitCount != 32 || info.width <= 0 || info.height >= 0) {
        return 0;
    }
    HeadlessBitmap b;
    b.handle = headless.nextHandle++;
    b.width = info.width;
    b.height = -info.height;
    b.pixels.reset(new uint32_t[static_cast<size_t>(b.width) * static_cast<size_t>(b.height)]());
    *bits = b.pixels.get();
    headless.bitmaps.push_back(std::move(b));
    return headless.bitmaps.back().handle;
}

void selectObject(DisplayHandle memoryContext, DisplayHandle bitmap) {
    if (HeadlessContext* c = findContext(memoryContext)) c->bitmap = bitmap;
}

void blitToWindow(DisplayHandle window, DisplayHandle memoryContext, int, int) {
    const HeadlessContext* c = findContext(memoryContext);
    const HeadlessBitmap* b = c != nullptr ? findBitmap(c->bitmap) : nullptr;
    if (findWindow(window) == nullptr || b == nullptr) return;
    if (headless.sink != nullptr) {
        headless.sink(b->pixels.get(), b->width, b->height, headless.frameCount, headless.sinkContext);
    }
    ++headless.frameCount;
}

void sleepFor(uint32_t milliseconds) { headless.clock += milliseconds; }

uint32_t clockTime() { return headless.clock; }

uint32_t createDisplay(DisplayHandle* display) {
    *display = 0;
    return ddErrGeneric;
}

bool enumDisplayModes(DisplayHandle, int, DisplayModeDesc*) { return false; }
void setCooperativeLevel(DisplayHandle, DisplayHandle, uint32_t) {}
void setDisplayMode(DisplayHandle, int, int, int) {}
void waitForVerticalBlank(DisplayHandle, uint32_t) {}

uint32_t createSurface(DisplayHandle, const SurfaceDesc&, DisplayHandle* surface) {
    *surface = 0;
    return ddErrGeneric;
}

uint32_t lockSurface(DisplayHandle, SurfaceDesc*) { return ddErrGeneric; }
uint32_t restoreSurface(DisplayHandle) { return ddErrGeneric; }
void unlockSurface(DisplayHandle) {}
void releaseSurface(DisplayHandle) {}

const DisplayServices headlessServices = {
    .name = "headless",
    .start = start,
    .getModuleHandle = getModuleHandle,
    .registerClass = registerClass,
    .createWindow = createWindow,
    .showWindow = ignoreWindow,
    .setForegroundWindow = ignoreWindow,
    .updateWindow = ignoreWindow,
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

void queueInput(const ScriptedInput& input) {
    // Stable by frame: inputs for the same frame keep the order they were queued in.
    auto at = headless.script.begin();
    while (at != headless.script.end() && at->frameNumber <= input.frameNumber) ++at;
    headless.script.insert(at, input);
}

}  // namespace

const DisplayServices& headlessDisplayServices() { return headlessServices; }

void headlessSetFrameSink(HeadlessFrameSink sink, void* context) {
    headless.sink = sink;
    headless.sinkContext = context;
}

void headlessQueueKey(int character, uint64_t frameNumber) { queueInput({frameNumber, false, character}); }

void headlessQueueClose(uint64_t frameNumber) { queueInput({frameNumber, true, 0}); }

uint64_t headlessFrameCount() { return headless.frameCount; }

void headlessReset() { headless = HeadlessState{}; }
