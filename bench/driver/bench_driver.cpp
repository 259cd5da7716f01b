// The cost of one phase-one frame at its heaviest, against four memcpy passes of the frame in the
// same run, and the start-up's parts: line objects, clips, title map and stream creation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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
#include "timing.h"

namespace {

// On a cache line, as the show's frame is.
alignas(64) std::array<PackedColor, framePixels> frame{};
alignas(64) std::array<PackedColor, framePixels> copySource = [] {
    std::array<PackedColor, framePixels> pixels;
    pixels.fill(0x00123456);
    return pixels;
}();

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
    audioSetBackend(steppedAudio());
    audioOpen();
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
    const bool created = openMusicStream(mediaMusic()) == audioErrorNone;
    streamLength = audioLength();
    const double music = secondsSince(t);
    const double total = secondsSince(all);
    std::printf("start-up to \"Starting Video...\": %.3f s (line objects %.3f, clips %.3f, title map %.4f, "
                "stream creation %.4f%s)\n",
                total, objects, clips, titles, music, created ? "" : ", no music in this build");
}

// Where a phase-one frame's time goes across the show: in the middle of every scene from 5 to 74,
// each part of a frame timed over a few frames of music, as a mean per frame and as a multiple of
// one memcpy of the frame timed in the same run; and each line object, animated and drawn, as a
// mean per draw. Each figure is the lowest of three passes, which keeps out most of the noise of
// a busy machine.
void reportFrameParts() {
    ShowState& s = loadedShow();
    enum Part { background, firstObject, titleLayer, tileField, secondObject, bars, frameCopy, partCount };
    const char* names[partCount] = {"background", "first line object", "title layer", "tile field",
                                    "second line object", "scanline bars", "memcpy of a frame"};
    constexpr int firstScene = 5;
    constexpr int lastScene = 74;
    constexpr int framesPerScene = 8;
    std::vector<double> best(partCount, 1e30);
    std::vector<double> bestObject(lineObjectCount, 1e30);
    std::vector<int> draws(lineObjectCount, 0);
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<double> total(partCount, 0.0);
        std::vector<double> object(lineObjectCount, 0.0);
        std::fill(draws.begin(), draws.end(), 0);
        for (int scene = firstScene; scene <= lastScene; ++scene) {
            s.sceneIndex = scene;
            s.bgClip = s.clips[scene % (lastBackgroundClip + 1)];
            musicTime = (SceneTimes[scene - 1] + SceneTimes[scene]) / 2.0f;
            const int first = (scene - 9) % lineObjectCount;
            const int second = (scene + 1) % lineObjectCount;
            for (int k = 0; k < framesPerScene; ++k) {
                auto t = std::chrono::steady_clock::now();
                const auto lap = [&t]() {
                    const auto now = std::chrono::steady_clock::now();
                    const double seconds = std::chrono::duration<double>(now - t).count();
                    t = now;
                    return seconds;
                };
                drawBackground(&s);
                total[background] += lap();
                if (scene > 9) {
                    drawFirstLineObject(&s);
                    const double took = lap();
                    total[firstObject] += took;
                    object[first] += took;
                    draws[first] += 1;
                }
                drawTitleLayer(titleLayerForScene(scene));
                total[titleLayer] += lap();
                drawTileField(k * 23, 20);
                total[tileField] += lap();
                drawSecondLineObject(&s);
                const double took = lap();
                total[secondObject] += took;
                object[second] += took;
                draws[second] += 1;
                drawScanlineBars(scene + 10 + k, 40);
                total[bars] += lap();
                std::memcpy(frame.data(), copySource.data(), framePixels * sizeof(PackedColor));
                benchmark::ClobberMemory();
                total[frameCopy] += lap();
                musicTime += 1.0f / 60.0f;
            }
        }
        for (int part = 0; part < partCount; ++part) best[part] = std::min(best[part], total[part]);
        for (int k = 0; k < lineObjectCount; ++k) bestObject[k] = std::min(bestObject[k], object[k]);
    }
    const double frames = (lastScene - firstScene + 1) * framesPerScene;
    const double copy = best[frameCopy] / frames;
    std::printf("phase-one frame parts in scenes %d to %d, mean per frame and as a multiple of one memcpy of the "
                "frame:\n",
                firstScene, lastScene);
    double sum = 0.0;
    for (int part = 0; part < partCount; ++part) {
        const double mean = best[part] / frames;
        if (part != frameCopy) sum += mean;
        std::printf("  %-20s %8.1f us %6.2fx\n", names[part], mean * 1e6, mean / copy);
    }
    std::printf("  %-20s %8.1f us %6.2fx\n", "all parts", sum * 1e6, sum / copy);
    std::printf("line objects, animated and drawn, mean per draw:");
    for (int k = 0; k < lineObjectCount; ++k) {
        if (draws[k] > 0) std::printf("%s %d: %.1f us", k == 0 ? "" : ",", k, bestObject[k] / draws[k] * 1e6);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    reportStartup();
    reportFrameParts();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
