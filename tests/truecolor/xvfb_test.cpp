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
#include "picturelayout.h"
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

int rootField(const char* field) {
    const std::string value = run(std::string("xwininfo -root | sed -n 's/^ *") + field + ": *//p'");
    return value.empty() ? -1 : std::atoi(value.c_str());
}

void screenshot(const std::string& name) {
    const char* dir = std::getenv("OMBIX_SCREENSHOT_DIR");
    if (dir == nullptr) return;
    run("ffmpeg -loglevel error -y -f x11grab -video_size " + std::to_string(rootField("Width")) + "x" +
        std::to_string(rootField("Height")) + " -i " + std::getenv("DISPLAY") + " -frames:v 1 " + dir + "/" + name +
        ".png");
}

// The window's client area sits in the middle of the screen; the window manager's frame may move it
// by its borders and its title bar.
void expectCentred(const std::string& window) {
    const int left = geometryField(window, "Absolute upper-left X");
    const int top = geometryField(window, "Absolute upper-left Y");
    const int width = geometryField(window, "Width");
    const int height = geometryField(window, "Height");
    EXPECT_NEAR(2 * left + width, rootField("Width"), 2 * 8) << "left " << left << ", width " << width;
    EXPECT_NEAR(2 * top + height, rootField("Height"), 2 * 30) << "top " << top << ", height " << height;
}

// The part of a window that is not black: where the pattern's picture is, its green edge included.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Box pictureBox(const WindowPicture& picture) {
    int left = picture.width;
    int top = picture.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.at(x, y);
            if (((p >> 16) & 0xFF) < 24 && ((p >> 8) & 0xFF) < 24 && (p & 0xFF) < 24) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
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
        expectCentred(window);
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
    expectCentred(window);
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

namespace {

// Every way into fullscreen, at both depths, shows the picture: the window is mapped over the whole
// screen and the picture fills its height, 4:3 kept, with the pattern's red corner where it belongs.
enum class Way { selectorDefault, selectorClick, chosenBeforehand, altEnter, f11 };

struct WayIn {
    const char* name;
    Way way;
    int32_t depth;
};

std::string nameOf(const testing::TestParamInfo<WayIn>& info) { return info.param.name; }

class XvfbFullscreen : public Xvfb, public testing::WithParamInterface<WayIn> {};

TEST_P(XvfbFullscreen, ShowsThePicture) {
    const WayIn& in = GetParam();
    tcSetDepth(in.depth);
    std::string window;
    switch (in.way) {
        case Way::selectorDefault:
            tcOpen(640, 480);
            EXPECT_EQ(tcState.selectState, 5) << "timed out";
            break;
        case Way::selectorClick: window = openByClicking(150); break;
        case Way::chosenBeforehand: tcChooseMode(0); tcOpen(640, 480); break;
        case Way::altEnter:
        case Way::f11: tcChooseMode(1); tcOpen(640, 480); break;
    }
    tcInitSurfaces();
    drawPattern();
    if (in.way == Way::altEnter || in.way == Way::f11) {
        window = waitForWindow("^ombix$");
        ASSERT_FALSE(window.empty());
        helper = std::thread([&] {
            run("for i in 1 2 3 4 5 6 7 8 9 10; do xdotool windowactivate --sync " + window +
                " && break; sleep 0.3; done; xdotool key --clearmodifiers " +
                (in.way == Way::f11 ? "F11" : "alt+Return"));
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (tcState.fullscreen == 0 && std::chrono::steady_clock::now() < deadline) {
            tcPresent();
            pauseFor(10);
        }
        helper.join();
    }
    ASSERT_EQ(tcState.fullscreen, 1);
    EXPECT_EQ(tcState.modeIndex, in.depth == 32 ? 6 : 7);
    for (int frame = 0; frame < 30; ++frame) {
        tcPresent();
        pauseFor(10);
    }
    if (window.empty()) window = waitForWindow("^ombix$");
    ASSERT_FALSE(window.empty()) << "no window mapped";
    const WindowPicture picture = readWindow(window);
    screenshot(std::string("fullscreen-") + in.name);
    ASSERT_EQ(picture.width, rootField("Width"));
    ASSERT_EQ(picture.height, rootField("Height"));
    const Box box = pictureBox(picture);
    // 1280x1024 holds the picture twice over, 32 rows of black above and below.
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 32);
    EXPECT_EQ(box.width, 1280);
    EXPECT_EQ(box.height, 960);
    EXPECT_EQ(picture.at(box.x + 40, box.y + 40), 0xFF0000u);
    EXPECT_EQ(picture.at(box.x + box.width - 40, box.y + box.height - 40), 0x0000FFu);
    tcClose();
}

INSTANTIATE_TEST_SUITE_P(Ways, XvfbFullscreen,
                         testing::Values(WayIn{"SelectorDefault32", Way::selectorDefault, 32},
                                         WayIn{"SelectorDefault16", Way::selectorDefault, 16},
                                         WayIn{"SelectorClick32", Way::selectorClick, 32},
                                         WayIn{"SelectorClick16", Way::selectorClick, 16},
                                         WayIn{"ChosenBeforehand32", Way::chosenBeforehand, 32},
                                         WayIn{"ChosenBeforehand16", Way::chosenBeforehand, 16},
                                         WayIn{"AltEnter32", Way::altEnter, 32},
                                         WayIn{"AltEnter16", Way::altEnter, 16},
                                         WayIn{"F11_32", Way::f11, 32}, WayIn{"F11_16", Way::f11, 16}),
                         nameOf);

// Each way of scaling on the screen the test runs on: where the picture goes, and that sharp and
// smooth fill the side that limits it. The sizes found are printed, for the record.
class XvfbScale : public Xvfb, public testing::WithParamInterface<PictureScale> {};

TEST_P(XvfbScale, ThePictureFillsTheScreenAsTheScaleSays) {
    const PictureScale scale = GetParam();
    tcSetScale(scale);
    tcChooseMode(0);
    tcOpen(640, 480);
    tcInitSurfaces();
    drawPattern();
    for (int frame = 0; frame < 30; ++frame) {
        tcPresent();
        pauseFor(10);
    }
    const std::string window = waitForWindow("^ombix$");
    ASSERT_FALSE(window.empty()) << "no window mapped";
    const WindowPicture picture = readWindow(window);
    const char* const names[] = {"sharp", "integer", "smooth"};
    const char* name = names[static_cast<int>(scale)];
    screenshot(std::string("scale-") + name);
    const int screenWidth = rootField("Width");
    const int screenHeight = rootField("Height");
    ASSERT_EQ(picture.width, screenWidth);
    ASSERT_EQ(picture.height, screenHeight);
    const Box box = pictureBox(picture);
    std::printf("scale %s on %dx%d: picture %dx%d at %d,%d (%.0f%% of the screen)\n", name, screenWidth,
                screenHeight, box.width, box.height, box.x, box.y,
                100.0 * box.width * box.height / (static_cast<double>(screenWidth) * screenHeight));
    const PictureLayout want = layoutPicture(scale, screenWidth, screenHeight, 640, 480);
    EXPECT_EQ(box.x, want.x);
    EXPECT_EQ(box.y, want.y);
    EXPECT_EQ(box.width, want.width);
    EXPECT_EQ(box.height, want.height);
    if (scale != PictureScale::integer) {
        EXPECT_TRUE(box.width == screenWidth || box.height == screenHeight);
    }
    // The middle of each colour bar keeps its colour, whatever the filtering.
    const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    for (int bar = 0; bar < 8; ++bar) {
        EXPECT_EQ(picture.at(box.x + (bar * 80 + 40) * box.width / 640, box.y + box.height / 3), bars[bar])
            << "bar " << bar;
    }
    tcClose();
}

std::string scaleName(const testing::TestParamInfo<PictureScale>& info) {
    const char* const names[] = {"Sharp", "Integer", "Smooth"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Scales, XvfbScale,
                         testing::Values(PictureScale::sharp, PictureScale::integer, PictureScale::smooth),
                         scaleName);

}  // namespace
