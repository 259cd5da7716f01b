// The scripted display for tests: a test fills `fakeDisplay` with what the display will do (its
// events, modes, surface format, the failures to make happen), runs the layer against
// scriptedDisplay(), then reads back what a viewer would have seen: the captions, the selector, the
// screen that was opened, the surface memory and the frames shown.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "display.h"

struct FakeEvent {
    uint64_t atTime = 0;  // taken only once the fake clock (microseconds) has reached this
    DisplayEvent event;
};

struct FakeDisplay {
    // Script.
    const char* startFailure = nullptr;
    bool selectorWaits = false;  // the selector does not time out
    bool noFullscreen = false;  // only the window path exists
    std::vector<ScreenMode> modes;
    uint32_t masks16[3] = {0xF800, 0x07E0, 0x001F};
    uint32_t masks32[3] = {0xFF0000, 0xFF00, 0xFF};
    int pitchPadding = 0;  // bytes added to each surface row
    bool windowRefused = false;  // the window path cannot be opened
    bool fullscreenRefused = false;  // no fullscreen mode can be opened
    ScreenMode givenMode;  // when set, the surface comes in this mode whatever was asked
    std::deque<LockResult> lockResults;  // successive lock results; locked once used up
    std::deque<FakeEvent> events;
    int32_t refreshRate = 0;  // nonzero: vsync can be had at this rate
    bool vsyncWaits = true;  // false: vsync is granted but shows do not wait (a virtual server)
    uint64_t showCost = 0;  // microseconds each present takes (the fake clock moves on by it)

    // Observed.
    uint64_t now = 1000000;  // the clock, in microseconds
    std::vector<DisplayChoice> focus;  // every focus drawn on the selector
    bool vsync = false;
    std::vector<uint64_t> presentTimes;  // the clock at each frame shown, window or fullscreen
    std::vector<std::string> captions;  // every caption set, the selector's first
    bool selectorShown = false;
    DisplayChoice selectorDefault = DisplayChoice::fullscreen;
    bool open = false;  // the selector or a screen is up
    std::vector<ScreenRequest> screensOpened;  // every openScreen that succeeded, in order
    std::vector<uint8_t> surface;  // fullscreen surface memory: 0xAB when made, 0xCD when brought back
    int surfacePitch = 0;
    ScreenMode surfaceMode;
    bool locked = false;
    int unlocks = 0;
    std::vector<uint32_t> frame;  // the window path's last frame shown
    int frameWidth = 0;
    int frameHeight = 0;
    int framesShown = 0;
    std::vector<std::string> messageBoxes;  // "caption: text"
    int closes = 0;
};

extern FakeDisplay fakeDisplay;

const Display& scriptedDisplay();

// Queues an event taken once the fake clock reaches `atTime` (microseconds).
void fakeQueue(DisplayEvent event, uint64_t atTime = 0);
void fakeQueueCharacter(int character, uint64_t atTime = 0);
void fakeQueueKey(int32_t key, uint32_t modifiers = 0, uint64_t atTime = 0);  // down, then up
void fakeQueueChoice(DisplayChoice choice, uint64_t atTime = 0);
void fakeQueueClose(uint64_t atTime = 0);
void fakeQueueVisibility(bool shown, uint64_t atTime = 0);
