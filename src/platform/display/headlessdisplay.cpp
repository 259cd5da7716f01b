// The display with no window: for capture and CI. The selector is answered with "Windowed mode" at
// the first look for an event, every frame the window shows goes to the sink, and time only moves
// when someone pauses.
#include <deque>

#include "display.h"

namespace {

struct ScriptedInput {
    uint64_t frameNumber = 0;
    bool close = false;
    int character = 0;
};

struct HeadlessState {
    bool selectorOpen = false;
    bool screenOpen = false;
    std::deque<ScriptedInput> script;
    HeadlessFrameSink sink = nullptr;
    void* sinkContext = nullptr;
    uint64_t frameCount = 0;
    uint64_t clock = 0;  // microseconds
};

HeadlessState headless;

const char* start(DisplayInfo* info) {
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
    headless.screenOpen = true;
    return true;
}

LockResult lockScreen(ScreenLock*) { return LockResult::refused; }

void unlockScreen() {}

void presentFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    if (!headless.screenOpen) return;
    if (headless.sink != nullptr) headless.sink(pixels, width, height, headless.frameCount, headless.sinkContext);
    ++headless.frameCount;
}

int32_t setVsync(bool) { return 0; }

bool pollEvent(DisplayEvent* event) {
    if (headless.selectorOpen) {
        headless.selectorOpen = false;
        *event = DisplayEvent{};
        event->type = DisplayEventType::choice;
        event->choice = DisplayChoice::windowed;
        return true;
    }
    if (headless.script.empty() || headless.script.front().frameNumber > headless.frameCount) return false;
    // A close due now goes before the input due with it.
    auto next = headless.script.begin();
    for (auto at = next; at != headless.script.end() && at->frameNumber <= headless.frameCount; ++at) {
        if (at->close) {
            next = at;
            break;
        }
    }
    const ScriptedInput input = *next;
    headless.script.erase(next);
    *event = DisplayEvent{};
    if (input.close) {
        event->type = DisplayEventType::close;
    } else {
        event->type = DisplayEventType::character;
        event->character = input.character & 0xFF;
    }
    return true;
}

uint64_t now() { return headless.clock; }

void sleepUntil(uint64_t microseconds) {
    if (microseconds > headless.clock) headless.clock = microseconds;
}

// The layer writes the box's line to standard error itself; there is nobody to dismiss a box.
void messageBox(const char*, const char*) {}

void close() {
    headless.selectorOpen = false;
    headless.screenOpen = false;
}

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

void queueInput(const ScriptedInput& input) {
    // Stable by frame: inputs for the same frame keep the order they were queued in.
    auto at = headless.script.begin();
    while (at != headless.script.end() && at->frameNumber <= input.frameNumber) ++at;
    headless.script.insert(at, input);
}

}  // namespace

const Display& headlessDisplay() { return headlessTable; }

void headlessSetFrameSink(HeadlessFrameSink sink, void* context) {
    headless.sink = sink;
    headless.sinkContext = context;
}

void headlessQueueKey(int character, uint64_t frameNumber) { queueInput({frameNumber, false, character}); }

void headlessQueueClose(uint64_t frameNumber) { queueInput({frameNumber, true, 0}); }

uint64_t headlessFrameCount() { return headless.frameCount; }

void headlessReset() { headless = HeadlessState{}; }
