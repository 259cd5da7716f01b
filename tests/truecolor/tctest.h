// Shared set-up for the layer's tests against the scripted display.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakedisplay.h"
#include "truecolor.h"

class TcTest : public ::testing::Test {
protected:
    void SetUp() override {
        tcState = TcState{};
        fakeDisplay = FakeDisplay{};
        framebuffer = nullptr;
        tcSetDisplayServices(fakeDisplayServices());
    }
};

// A press of the selector button with this text, taken once the fake clock reaches `atTime`.
inline void pressButton(const char* text, uint32_t atTime = 0) {
    fakeDisplay.messages.push_back({atTime, {}, text});
}

inline void queueMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0, uint32_t atTime = 0) {
    fakeDisplay.messages.push_back({atTime, {0, message, wParam, lParam}, nullptr});
}

inline std::vector<DisplayModeDesc> modes(std::initializer_list<DisplayModeDesc> list) { return list; }

// The layer opened through the fullscreen button with these modes on offer.
inline void openFullscreen(std::vector<DisplayModeDesc> offered) {
    fakeDisplay.modes = std::move(offered);
    pressButton("Fullscreen mode");
    tcOpen(640, 480);
    tcInitSurfaces();
}

inline void openWindowed() {
    pressButton("Windowed mode");
    tcOpen(640, 480);
    tcInitSurfaces();
}

// The recorded calls that begin with any of the prefixes, in order.
inline std::vector<std::string> callsLike(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const std::string& call : fakeDisplay.calls) {
        for (const char* prefix : prefixes) {
            if (call.starts_with(prefix)) {
                out.push_back(call);
                break;
            }
        }
    }
    return out;
}
