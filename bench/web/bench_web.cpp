// The heaviest phase-one frame in the browser (bench/driver/heaviest.h): what drawing it costs, side
// by side with four copies of the frame in the same run, and how many frames a second the page
// shows when every animation frame draws it and presents it through the web display, as the show
// does. bench/web/run.mjs runs it in headless Chromium next to the native driver benchmark.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "display.h"
#include "driver.h"
#include "effects.h"
#include "heaviest.h"
#include "shared.h"
#include "timing.h"

namespace {

constexpr int measuredFrames = 600;
constexpr uint64_t presentedMicroseconds = 10000000;

// clang-format off
EM_JS(void, benchReport, (const char* name, double value), {
    Module.page.report(UTF8ToString(name), value);
});
// clang-format on

double millisecondsOf(void (*work)(int), int count) {
    const double start = emscripten_get_now();
    work(count);
    return (emscripten_get_now() - start) / count;
}

std::vector<PackedColor> frame(framePixels);
std::vector<PackedColor> copySource(framePixels, 0x00123456);

void drawFrames(int count) {
    for (int k = 0; k < count; ++k) drawHeaviestFrame(&showState, static_cast<uint32_t>(k + 1));
}

void copyFrames(int count) {
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < 4; ++i) {
            std::memcpy(frame.data(), copySource.data(), framePixels * sizeof(PackedColor));
            __asm__ volatile("" : : : "memory");  // keeps the copies from being folded into one
        }
    }
}

}  // namespace

int main() {
    framebuffer = frame.data();
    initFont();
    initTimeline();
    loadAssets(&showState);
    showState.bgClip = showState.clips[firstBackgroundClip];
    setUpHeaviestScene(&showState);

    drawFrames(60);  // warm up
    benchReport("heaviestFrameMs", millisecondsOf(drawFrames, measuredFrames));
    benchReport("fourFrameCopiesMs", millisecondsOf(copyFrames, measuredFrames));

    const Display& d = webDisplay();
    DisplayInfo info;
    d.start(nullptr, 0, &info);
    ScreenFormat format;
    d.openScreen(ScreenRequest{false, {frameWidth, frameHeight, 32}}, &format);
    benchReport("refreshRate", d.setVsync(true));
    const uint64_t start = d.now();
    uint32_t frames = 0;
    while (d.now() - start < presentedMicroseconds) {
        drawHeaviestFrame(&showState, frames + 1);
        d.presentFrame(framebuffer, frameWidth, frameHeight);
        ++frames;
    }
    benchReport("presentedFps", frames * 1e6 / static_cast<double>(d.now() - start));
    return 0;
}
