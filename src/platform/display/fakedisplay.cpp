// The scripted display: answers from `fakeDisplay`'s script, keeps what a viewer would have seen,
// and runs a virtual clock that only pauses move.
#include "fakedisplay.h"

#include <algorithm>

FakeDisplay fakeDisplay;

namespace {

// Every function below reads and writes this one shared object; nothing in this file resets it
// between runs.
FakeDisplay& fake = fakeDisplay;

// Of the wanted modes, those the script offers.
const char* start(const ScreenMode* wanted, int wantedCount, DisplayInfo* info) {
    *info = DisplayInfo{};
    // A scripted failure leaves info at its defaults, with zero modes, and returns the script's
    // message unchanged.
    if (fake.startFailure != nullptr) return fake.startFailure;
    info->selectorTimesOut = !fake.selectorWaits;
    info->fullscreen = !fake.noFullscreen;
    // Wanted order is kept and stops at maxScreenModes; a mode counts as offered only on an exact
    // width, height and depth match.
    for (int i = 0; i < wantedCount && info->modeCount < maxScreenModes; ++i) {
        const ScreenMode& w = wanted[i];
        const bool offered = std::any_of(fake.modes.begin(), fake.modes.end(), [&](const ScreenMode& m) {
            return m.width == w.width && m.height == w.height && m.bitsPerPixel == w.bitsPerPixel;
        });
        if (offered) info->modes[info->modeCount++] = w;
    }
    return nullptr;
}

void openSelector(const char* caption, DisplayChoice defaultChoice) {
    fake.selectorShown = true;
    fake.selectorDefault = defaultChoice;
    fake.open = true;
    fake.captions.emplace_back(caption);
}

void focusSelector(DisplayChoice focus) { fake.focus.push_back(focus); }

void setCaption(const char* text) { fake.captions.emplace_back(text); }

// A frame reaching the screen: it takes its cost, then with vsync waits for the next refresh.
void show() {
    fake.now += fake.showCost;
    if (fake.vsync && fake.vsyncWaits) {
        // Refresh n comes at n / rate seconds, to the microsecond after it.
        const uint64_t rate = static_cast<uint64_t>(fake.refreshRate);
        // Worked at 60 Hz with now 1,000,000: 1,000,000 * 60 / 1,000,000 is 60, so next is 61, and
        // 61,000,059 / 60 rounds the time up to 1,016,667. A show landing exactly on a refresh
        // still waits a whole period.
        const uint64_t next = fake.now * rate / 1000000 + 1;
        fake.now = (next * 1000000 + rate - 1) / rate;
    }
    fake.presentTimes.push_back(fake.now);
}

bool openScreen(const ScreenRequest& request, ScreenFormat* format) {
    // A refusal changes nothing: open and screensOpened stay as they were.
    if (request.fullscreen ? fake.fullscreenRefused : fake.windowRefused) return false;
    fake.open = true;
    fake.screensOpened.push_back(request);
    // The window path gets no surface and leaves format untouched.
    if (!request.fullscreen) return true;
    // A givenMode width of 0 means none was scripted.
    const ScreenMode mode = fake.givenMode.width != 0 ? fake.givenMode : request.mode;
    // The fill byte tells a new surface from one reopened in the same mode, so a test can see
    // whether its contents were kept.
    const bool reopened = fake.surfaceMode.width == mode.width && fake.surfaceMode.height == mode.height &&
                          fake.surfaceMode.bitsPerPixel == mode.bitsPerPixel && !fake.surface.empty();
    fake.surfaceMode = mode;
    // For 640 at 16 bits this is 1280 bytes, plus pitchPadding.
    fake.surfacePitch = mode.width * mode.bitsPerPixel / 8 + fake.pitchPadding;
    fake.surface.assign(static_cast<size_t>(fake.surfacePitch) * static_cast<size_t>(mode.height),
                        reopened ? 0xCD : 0xAB);
    // Any depth other than 16 gets the 32-bit masks.
    const uint32_t* masks = mode.bitsPerPixel == 16 ? fake.masks16 : fake.masks32;
    *format = ScreenFormat{masks[0], masks[1], masks[2]};
    return true;
}

LockResult lockScreen(ScreenLock* lock) {
    LockResult result = LockResult::locked;
    // Scripted results are used once each, in order; after that every lock succeeds.
    if (!fake.lockResults.empty()) {
        result = fake.lockResults.front();
        fake.lockResults.pop_front();
    }
    // A scripted refusal or loss returns before lock or locked is touched.
    if (result != LockResult::locked) return result;
    // Even a scripted success is refused while there is no fullscreen surface, on the window path
    // or before any fullscreen open.
    if (fake.surface.empty()) return LockResult::refused;
    *lock = ScreenLock{fake.surface.data(), fake.surfacePitch, fake.surfaceMode.width, fake.surfaceMode.height,
                       fake.surfaceMode.bitsPerPixel};
    fake.locked = true;
    return LockResult::locked;
}

void unlockScreen() {
    fake.locked = false;
    ++fake.unlocks;
    // Unlocking is the fullscreen path's present, so it moves the clock and records a present time
    // just as presentFrame does.
    show();
}

void presentFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    // Copies width * height pixels, as if the rows had no padding.
    fake.frame.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    fake.frameWidth = width;
    fake.frameHeight = height;
    ++fake.framesShown;
    show();
}

int32_t setVsync(bool on) {
    // Vsync is granted only when the script set a refresh rate, which also keeps show from
    // dividing by zero.
    fake.vsync = on && fake.refreshRate > 0;
    return fake.vsync ? fake.refreshRate : 0;
}

bool pollEvent(DisplayEvent* event) {
    // Events are taken in queue order: when the front one is not yet due, later ones wait, even if
    // they are due.
    if (fake.events.empty() || fake.events.front().atTime > fake.now) return false;
    // A close due now goes before the input due with it.
    auto next = fake.events.begin();
    // Only events already due are searched for a close, so a close queued for later cannot jump
    // ahead.
    for (auto at = next; at != fake.events.end() && at->atTime <= fake.now; ++at) {
        if (at->event.type == DisplayEventType::close) {
            next = at;
            break;
        }
    }
    *event = next->event;
    fake.events.erase(next);
    return true;
}

uint64_t now() { return fake.now; }

void sleepUntil(uint64_t microseconds) {
    // The clock never moves backwards; only this and show advance it.
    if (microseconds > fake.now) fake.now = microseconds;
}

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

const Display& scriptedDisplay() { return scriptedTable; }

// Appended in call order, not sorted by time; see pollEvent.
void fakeQueue(DisplayEvent event, uint64_t atTime) { fake.events.push_back({atTime, event}); }

void fakeQueueCharacter(int character, uint64_t atTime) {
    DisplayEvent e;
    e.type = DisplayEventType::character;
    e.character = character;
    fakeQueue(e, atTime);
}

void fakeQueueKey(int32_t key, uint32_t modifiers, uint64_t atTime) {
    DisplayEvent e;
    e.type = DisplayEventType::keyDown;
    e.key = key;
    e.modifiers = modifiers;
    fakeQueue(e, atTime);
    e.type = DisplayEventType::keyUp;
    // The key's release is queued at the same time, with the same modifiers, right behind its
    // press.
    fakeQueue(e, atTime);
}

void fakeQueueChoice(DisplayChoice choice, uint64_t atTime) {
    DisplayEvent e;
    e.type = DisplayEventType::choice;
    e.choice = choice;
    fakeQueue(e, atTime);
}

void fakeQueueClose(uint64_t atTime) {
    DisplayEvent e;
    e.type = DisplayEventType::close;
    fakeQueue(e, atTime);
}

void fakeQueueVisibility(bool shown, uint64_t atTime) {
    DisplayEvent e;
    e.type = shown ? DisplayEventType::shown : DisplayEventType::hidden;
    fakeQueue(e, atTime);
}
