// The cost of one phase-one frame at its heaviest, against four memcpy passes of the frame in the
// same run, and the start-up's parts: line objects, clips, title map and stream creation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio.h"
#include "audiostep.h"
#include "driver.h"
#include "effects.h"
#include "heaviest.h"
#include "lines.h"
#include "media.h"
#include "musicclock.h"
#include "timeline.h"

namespace {

std::vector<PackedColor> frame(framePixels);
std::vector<PackedColor> copySource(framePixels, 0x00123456);

ShowState& loadedShow() {
    static bool loaded = false;
    if (!loaded) {
        framebuffer = frame.data();
        initFont();
        initTimeline();
        loadAssets(&showState);
        showState.bgClip = showState.clips[0];
        loaded = true;
    }
    return showState;
}

void fourFrameCopies(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            std::memcpy(frame.data(), copySource.data(), framePixels * sizeof(PackedColor));
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(fourFrameCopies);

void phaseOneFrameHeaviest(benchmark::State& state) {
    ShowState& s = loadedShow();
    setUpHeaviestScene(&s);
    uint32_t frameNumber = 1;
    for (auto _ : state) {
        drawHeaviestFrame(&s, frameNumber);
        frameNumber += 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(phaseOneFrameHeaviest);

void backgroundOnly(benchmark::State& state) {
    ShowState& s = loadedShow();
    s.sceneIndex = 40;
    for (auto _ : state) {
        drawBackground(&s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(backgroundOnly);

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Start-up from the end of the selector to "Starting Video...", part by part, in one run.
void reportStartup() {
    framebuffer = frame.data();
    audioSelectBackend(AudioBackend::stepped);
    audioInit(audioDefaultDevice, audioRate, 16, nullptr);
    audioStart();
    ShowState s{};
    const auto all = std::chrono::steady_clock::now();
    auto t = all;
    initTimeline();
    for (int k = 0; k < lineObjectCount; ++k) s.lineObjects[k] = i2aLoad(mediaLineObject(k), mediaLineObjectBudgets[k]);
    const double objects = secondsSince(t);
    t = std::chrono::steady_clock::now();
    for (int k = 0; k < mediaClipCount; ++k) s.clips[k] = flxLoad(mediaClip(k));
    const double clips = secondsSince(t);
    t = std::chrono::steady_clock::now();
    buildTitleMap(s.clips[titleClipIndex]);
    const double titles = secondsSince(t);
    t = std::chrono::steady_clock::now();
    const bool created = createMusicStream(mediaMusic());
    streamLength = audioStreamGetLength(stream);
    const double music = secondsSince(t);
    const double total = secondsSince(all);
    std::printf("start-up to \"Starting Video...\": %.3f s (line objects %.3f, clips %.3f, title map %.4f, "
                "stream creation %.4f%s)\n",
                total, objects, clips, titles, music, created ? "" : ", no music in this build");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    reportStartup();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
