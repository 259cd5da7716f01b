// The scripted display: answers from `fakeDisplay`'s script, keeps what a viewer would have seen,
// and runs a virtual clock that only pauses move.
#include "fakedisplay.h"

#include <algorithm>

FakeDisplay fakeDisplay;

namespace {

FakeDisplay& fake = fakeDisplay;

const char* start(DisplayInfo* info) {
    *info = DisplayInfo{};
    if (fake.startFailure != nullptr) return fake.startFailure;
    info->selectorTimesOut = !fake.selectorWaits;
    info->fullscreen = !fake.noFullscreen;
    for (const ScreenMode& m : fake.modes) {
        if (info->modeCount < maxScreenModes) info->modes[info->modeCount++] = m;
    }
    return nullptr;
}

void openSelector(const char* caption, DisplayChoice defaultChoice) {
    fake.selectorShown = true;
    fake.selectorDefault = defaultChoice;
    fake.open = true;
    fake.captions.emplace_back(caption);
}

void setCaption(const char* text) { fake.captions.emplace_back(text); }

bool openScreen(const ScreenRequest& request, ScreenFormat* format) {
    if (request.fullscreen ? fake.fullscreenRefused : fake.windowRefused) return false;
    fake.open = true;
    fake.screensOpened.push_back(request);
    if (!request.fullscreen) return true;
    const ScreenMode mode = fake.givenMode.width != 0 ? fake.givenMode : request.mode;
    const bool reopened = fake.surfaceMode.width == mode.width && fake.surfaceMode.height == mode.height &&
                          fake.surfaceMode.bitsPerPixel == mode.bitsPerPixel && !fake.surface.empty();
    fake.surfaceMode = mode;
    fake.surfacePitch = mode.width * mode.bitsPerPixel / 8 + fake.pitchPadding;
    fake.surface.assign(static_cast<size_t>(fake.surfacePitch) * static_cast<size_t>(mode.height),
                        reopened ? 0xCD : 0xAB);
    const uint32_t* masks = mode.bitsPerPixel == 16 ? fake.masks16 : fake.masks32;
    *format = ScreenFormat{masks[0], masks[1], masks[2]};
    return true;
}

LockResult lockScreen(ScreenLock* lock) {
    LockResult result = LockResult::locked;
    if (!fake.lockResults.empty()) {
        result = fake.lockResults.front();
        fake.lockResults.pop_front();
    }
    if (result != LockResult::locked) return result;
    if (fake.surface.empty()) return LockResult::refused;
    *lock = ScreenLock{fake.surface.data(), fake.surfacePitch, fake.surfaceMode.width, fake.surfaceMode.height,
                       fake.surfaceMode.bitsPerPixel};
    fake.locked = true;
    return LockResult::locked;
}

void unlockScreen() {
    fake.locked = false;
    ++fake.unlocks;
}

void presentFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    fake.frame.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    fake.frameWidth = width;
    fake.frameHeight = height;
    ++fake.framesShown;
}

bool pollEvent(DisplayEvent* event) {
    if (fake.events.empty() || fake.events.front().atTime > fake.now) return false;
    *event = fake.events.front().event;
    fake.events.pop_front();
    return true;
}

uint32_t now() { return fake.now; }

void sleepFor(uint32_t milliseconds) { fake.now += milliseconds; }

void messageBox(const char* text, const char* caption) {
    fake.messageBoxes.push_back(std::string(caption) + ": " + text);
}

void close() {
    fake.open = false;
    ++fake.closes;
}

const Display scriptedTable = {
    .name = "scripted",
    .start = start,
    .openSelector = openSelector,
    .setCaption = setCaption,
    .openScreen = openScreen,
    .lockScreen = lockScreen,
    .unlockScreen = unlockScreen,
    .presentFrame = presentFrame,
    .pollEvent = pollEvent,
    .now = now,
    .sleep = sleepFor,
    .messageBox = messageBox,
    .close = close,
};

}  // namespace

const Display& scriptedDisplay() { return scriptedTable; }

void fakeQueue(DisplayEvent event, uint32_t atTime) { fake.events.push_back({atTime, event}); }

void fakeQueueCharacter(int character, uint32_t atTime) {
    DisplayEvent e;
    e.type = DisplayEventType::character;
    e.character = character;
    fakeQueue(e, atTime);
}

void fakeQueueChoice(DisplayChoice choice, uint32_t atTime) {
    DisplayEvent e;
    e.type = DisplayEventType::choice;
    e.choice = choice;
    fakeQueue(e, atTime);
}

void fakeQueueClose(uint32_t atTime) {
    DisplayEvent e;
    e.type = DisplayEventType::close;
    fakeQueue(e, atTime);
}
