// The layer on real SDL2 windows, run by with-xvfb.sh on a private X server with openbox. A helper
// thread plays the user with xdotool and Xlib while the main thread runs the layer. With
// OMBIX_SCREENSHOT_DIR set, the selector and the window path are also saved as pictures there.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "labelfont.h"
#include "truecolor.h"
#include "xwindow.h"

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

void pauseFor(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The X window of the layer's main window, once one is mapped with a caption matching `name`.
std::string waitForWindow(const std::string& name) {
    for (int tries = 0; tries < 100; ++tries) {
        const std::string id = run("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null | head -n1");
        if (!id.empty()) return id;
        pauseFor(100);
    }
    return "";
}

int geometryField(const std::string& window, const char* field) {
    const std::string value = run("xwininfo -id " + window + " | sed -n 's/^ *" + field + ": *//p'");
    return value.empty() ? -1 : std::atoi(value.c_str());
}

void screenshot(const char* name) {
    const char* dir = std::getenv("OMBIX_SCREENSHOT_DIR");
    if (dir == nullptr) return;
    run(std::string("ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i ") + std::getenv("DISPLAY") +
        " -frames:v 1 " + dir + "/" + name + ".png");
}

// Corners, colour bars and a grey ramp, so that orientation, colour order and scaling show.
void drawPattern() {
    const PackedColor bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            PackedColor c = y < 320 ? bars[x / 80] : static_cast<PackedColor>((x * 255 / 639) * 0x010101);
            if (x < 40 && y < 40) c = 0xFF0000;
            if (x >= 600 && y >= 440) c = 0x0000FF;
            if (x == 0 || y == 0 || x == frameWidth - 1 || y == frameHeight - 1) c = 0x00FF00;
            framebuffer[x + frameWidth * y] = c;
        }
    }
}

constexpr int32_t windowClosed = -1;

// Presents until a character arrives (returned) or the window is closed (windowClosed); -1000 when
// neither came within 30 s: the X tools can be slow on a loaded machine or under the sanitizers.
int32_t presentUntilKey() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (tcKeyAvailable() != 0) return tcReadKey();
        if (tcWindowClosed() != 0) return windowClosed;
        tcPresent();
        pauseFor(10);
    }
    return -1000;
}

class Xvfb : public ::testing::Test {
protected:
    void SetUp() override {
        tcState = TcState{};
        tcSetDisplay(sdlDisplay());
        tcSetTitle("ombix");
    }
    void TearDown() override {
        if (helper.joinable()) helper.join();
    }
    // Opens the layer with the helper clicking the selector button at x within the selector.
    std::string openByClicking(int x) {
        std::string window;
        helper = std::thread([&] {
            window = waitForWindow("Select mode");
            pauseFor(300);
            screenshot("selector");
            run("xdotool mousemove --window " + window + " " + std::to_string(x) + " 10 click 1");
        });
        tcOpen(640, 480);
        helper.join();
        return window;
    }
    std::thread helper;
};

TEST_F(Xvfb, CountdownCaptionsThenTheDefault) {
    tcSetWindowed(1);
    std::atomic<bool> done = false;
    std::vector<std::string> captions;
    helper = std::thread([&] {
        const std::string window = waitForWindow("ombix");
        while (!done) {
            const std::string caption = run("xdotool getwindowname " + window + " 2>/dev/null");
            if (captions.empty() || captions.back() != caption) captions.push_back(caption);
            pauseFor(100);
        }
    });
    tcOpen(640, 480);
    done = true;
    helper.join();
    std::vector<std::string> counted;
    for (const std::string& caption : captions) {
        if (caption.find("Select mode") != std::string::npos) counted.push_back(caption);
    }
    std::vector<std::string> expected;
    for (int seconds = 6; seconds >= 1; --seconds) {
        expected.push_back("ombix : Select mode : " + std::to_string(seconds) + " seconds left");
    }
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(tcState.selectState, 5);
    EXPECT_EQ(tcState.fullscreen, 0);
    tcInitSurfaces();
    tcClose();
}

// The labels are our own letters, whatever fonts the machine has: inside each button, away from
// its frame and focus, the dark pixels are exactly the label's dots, centred on the button.
TEST_F(Xvfb, TheSelectorLabelsAreOurOwnLetters) {
    WindowPicture picture;
    helper = std::thread([&] {
        const std::string window = waitForWindow("Select mode");
        pauseFor(300);
        picture = readWindow(window);
        run("xdotool mousemove --window " + window + " 450 10 click 1");
    });
    tcOpen(640, 480);
    helper.join();
    constexpr int buttonWidth = 300;
    constexpr int buttonHeight = 20;
    ASSERT_EQ(picture.width, 2 * buttonWidth);
    ASSERT_EQ(picture.height, buttonHeight);
    const char* const labels[2] = {"Fullscreen mode", "Windowed mode"};
    for (int button = 0; button < 2; ++button) {
        SCOPED_TRACE(labels[button]);
        std::vector<LabelDot> dots;
        int width = 0;
        ASSERT_TRUE(setLabel(labels[button], &dots, &width));
        std::sort(dots.begin(), dots.end(),
                  [](const LabelDot& a, const LabelDot& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        std::vector<LabelDot> dark;  // row by row, as the dots now are
        int left = picture.width;
        int top = picture.height;
        int right = -1;
        int bottom = -1;
        for (int y = 4; y < buttonHeight - 4; ++y) {
            for (int x = button * buttonWidth + 5; x < (button + 1) * buttonWidth - 5; ++x) {
                if (picture.at(x, y) != 0) continue;
                dark.push_back({x, y});
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_EQ(dark.size(), dots.size());
        for (size_t i = 0; i < dots.size(); ++i) {
            EXPECT_EQ(dark[i].x - left, dots[i].x) << "dot " << i;
            EXPECT_EQ(dark[i].y - top, dots[i].y) << "dot " << i;
        }
        EXPECT_EQ(right - left + 1, width);
        EXPECT_LE(std::abs((left + right + 1) - (2 * button + 1) * buttonWidth), 1);
        EXPECT_LE(std::abs((top + bottom + 1) - buttonHeight), 1);
    }
    tcInitSurfaces();
    tcClose();
}

TEST_F(Xvfb, ClickingWindowedGivesACaptionedWindowWithA640x480ClientArea) {
    const std::string window = openByClicking(450);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(tcState.selectState, 1);
    EXPECT_EQ(tcState.fullscreen, 0);
    tcInitSurfaces();
    drawPattern();
    for (int frame = 0; frame < 20; ++frame) {
        tcPresent();
        pauseFor(10);
    }
    EXPECT_EQ(run("xdotool getwindowname " + window), "ombix");
    EXPECT_NE(run("xprop -id " + window + " WM_CLASS").find("\"ombix\""), std::string::npos);
    EXPECT_EQ(geometryField(window, "Width"), 640);
    EXPECT_EQ(geometryField(window, "Height"), 480);
    screenshot("window");
    tcClose();
}

TEST_F(Xvfb, ClickingFullscreenTakesTheScreenInThe32BitMode) {
    const std::string window = openByClicking(150);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(tcState.fullscreen, 1);
    tcInitSurfaces();
    EXPECT_EQ(tcState.modeIndex, 6);
    EXPECT_EQ(tcState.fastPath, 1);
    drawPattern();
    for (int frame = 0; frame < 20; ++frame) {
        tcPresent();
        pauseFor(10);
    }
    EXPECT_EQ(geometryField(window, "Width"), 1280);
    EXPECT_EQ(geometryField(window, "Height"), 1024);
    screenshot("fullscreen");
    tcClose();
}

TEST_F(Xvfb, TypedKeysMouseAndAClosedWindowReachTheLayer) {
    const std::string window = openByClicking(450);
    ASSERT_FALSE(window.empty());
    tcInitSurfaces();
    drawPattern();

    helper = std::thread([&] {
        pauseFor(300);
        // Activation can fail while the window manager is still busy with the new window.
        run("for i in 1 2 3 4 5 6 7 8 9 10; do xdotool windowactivate --sync " + window +
            " && break; sleep 0.3; done; xdotool mousemove --window " + window + " 320 240");
        pauseFor(200);
        run("xdotool key --clearmodifiers a");
    });
    EXPECT_EQ(presentUntilKey(), 'a');
    helper.join();
    EXPECT_EQ(tcMouseX(), 320);
    EXPECT_EQ(tcMouseY(), 240);

    helper = std::thread([&] { run("xdotool key --clearmodifiers Escape"); });
    EXPECT_EQ(presentUntilKey(), 27);
    helper.join();

    // Closing the window is not Escape: no key comes, the window is gone.
    helper = std::thread([&] { askToClose(window); });
    EXPECT_EQ(presentUntilKey(), windowClosed);
    helper.join();
    EXPECT_EQ(run("xdotool search --onlyvisible --name '^ombix$' 2>/dev/null"), "");
    EXPECT_EQ(tcState.keyCount, 0);
}

// Right moves the focus to "Windowed mode" and Return chooses it; what was typed stays in the
// selector. With OMBIX_SCREENSHOT_DIR the focus is saved as a picture.
TEST_F(Xvfb, TheSelectorByKeyboard) {
    std::string window;
    helper = std::thread([&] {
        window = waitForWindow("Select mode");
        pauseFor(300);
        run("for i in 1 2 3 4 5 6 7 8 9 10; do xdotool windowactivate --sync " + window +
            " && break; sleep 0.3; done; xdotool key --clearmodifiers Right");
        pauseFor(300);
        screenshot("selector-focus");
        run("xdotool key --clearmodifiers Return");
    });
    tcOpen(640, 480);
    helper.join();
    EXPECT_EQ(tcState.selectState, 1) << "chosen, not timed out";
    EXPECT_EQ(tcState.fullscreen, 0);
    tcInitSurfaces();
    drawPattern();
    for (int frame = 0; frame < 20; ++frame) {
        tcPresent();
        pauseFor(10);
    }
    EXPECT_EQ(tcState.keyCount, 0);
    tcClose();
}

// Alt+Enter takes the window to the whole screen and back, typing nothing.
TEST_F(Xvfb, AltEnterSwitchesBetweenWindowAndFullscreen) {
    const std::string window = openByClicking(450);
    ASSERT_FALSE(window.empty());
    tcInitSurfaces();
    drawPattern();
    std::vector<int> widths;
    for (int press = 0; press < 2; ++press) {
        helper = std::thread([&] {
            run("for i in 1 2 3 4 5 6 7 8 9 10; do xdotool windowactivate --sync " + window +
                " && break; sleep 0.3; done; xdotool key --clearmodifiers alt+Return");
        });
        const int32_t fullscreenBefore = tcState.fullscreen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (tcState.fullscreen == fullscreenBefore && std::chrono::steady_clock::now() < deadline) {
            tcPresent();
            pauseFor(10);
        }
        helper.join();
        for (int frame = 0; frame < 30; ++frame) {
            tcPresent();
            pauseFor(10);
        }
        widths.push_back(geometryField(window, "Width"));
        if (press == 0) screenshot("alt-enter-fullscreen");
    }
    EXPECT_EQ(widths, (std::vector<int>{1280, 640}));
    EXPECT_EQ(tcState.fullscreen, 0);
    EXPECT_EQ(tcState.keyCount, 0);
    tcClose();
}

TEST_F(Xvfb, ResizedWindowScalesThePictureAndTheMouse) {
    const std::string window = openByClicking(450);
    ASSERT_FALSE(window.empty());
    tcInitSurfaces();
    drawPattern();
    helper = std::thread([&] {
        run("timeout 20 xdotool windowsize --sync " + window + " 1280 960");
        pauseFor(300);
        run("xdotool mousemove --window " + window + " 640 480");
        pauseFor(200);
        run("xdotool key --clearmodifiers x");
    });
    EXPECT_EQ(presentUntilKey(), 'x');
    helper.join();
    EXPECT_EQ(geometryField(window, "Width"), 1280);
    EXPECT_EQ(geometryField(window, "Height"), 960);
    EXPECT_EQ(tcMouseX(), 320);
    EXPECT_EQ(tcMouseY(), 240);
    screenshot("resized");
    tcClose();
}

TEST_F(Xvfb, ClosingTheSelectorEndsTheProgramWithStatusZero) {
    // A fresh process of its own, not a fork sharing an X connection an earlier case may have made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Asked again until the program is gone, in case the first comes before SDL listens.
            helper = std::thread([] {
                const std::string window = waitForWindow("Select mode");
                for (int tries = 0; tries < 15 && !window.empty(); ++tries) {
                    askToClose(window);
                    pauseFor(300);
                }
            });
            helper.detach();
            tcOpen(640, 480);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
