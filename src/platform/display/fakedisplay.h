// Scripted display services for tests: a test fills `fakeDisplay` with what the platform will
// answer (messages, modes, surface results), runs the layer against fakeDisplayServices(), then
// reads back every call made, the captions set and the surface memory written.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "display.h"

struct FakeMessage {
    uint32_t atTime = 0;  // taken only once the fake clock has reached this
    DisplayMessage message;  // a window of 0 means the main window at the time it is taken
    // When set: a press of the live button with this text (wmCommand to its parent).
    const char* pressButton = nullptr;
};

struct FakeWindow {
    DisplayHandle handle = 0;
    DisplayHandle parent = 0;
    std::string className;
    std::string text;
    uint32_t style = 0;
    int x = 0;
    int y = 0;
    int width = 0;  // outer size
    int height = 0;
    DisplayHandle insertAfter = hwndTop;
    bool alive = true;
};

struct FakeDisplay {
    // Script.
    const char* startError = nullptr;
    std::deque<FakeMessage> messages;
    bool noExclusiveDisplay = false;  // createDisplay fails
    std::vector<DisplayModeDesc> modes;
    uint32_t masks16[3] = {0xF800, 0x07E0, 0x001F};
    uint32_t masks32[3] = {0xFF0000, 0xFF00, 0xFF};
    int pitchPadding = 0;  // bytes added to each surface row
    bool modeChangeIgnored = false;  // setDisplayMode leaves the display as it was
    std::deque<uint32_t> createResults;  // successive createSurface results; ddOk once used up
    std::deque<uint32_t> lockResults;  // successive lockSurface results; ddOk once used up
    uint32_t restoreResult = ddOk;
    bool dibFails = false;
    int clientWidth = -1;  // when set, the client size of every window
    int clientHeight = -1;

    // Observed.
    uint32_t now = 1000;
    std::vector<std::string> calls;
    std::vector<std::string> captions;  // every text given to a top-level window, in order
    std::vector<FakeWindow> windows;
    DisplayModeDesc displayMode = {640, 480, 32};  // the display as it is now
    std::vector<uint8_t> surface;  // primary surface memory, filled with 0xAB when made, 0xCD on restore
    int surfacePitch = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    int surfaceBits = 0;
    bool locked = false;
    std::vector<uint32_t> dib;  // the window path's bitmap
    int blits = 0;
    DisplayHandle cursor = 77;
};

extern FakeDisplay fakeDisplay;

const DisplayServices& fakeDisplayServices();

// How many recorded calls begin with `prefix`.
int fakeCallCount(const std::string& prefix);
// The first live window with this text, or null.
FakeWindow* fakeWindowWithText(const std::string& text);
