// The display path's per-frame costs, each as a ratio to a memcpy of one 640 x 480 frame measured
// in the same run: the four routines that write the frame into a screen surface and, when a
// DISPLAY is set, tcPresent on the window path and on the 32- and 16-bit fullscreen paths.
// On a busy machine, --benchmark_repetitions=5 makes the ratios come from the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "truecolor.h"

namespace {

constexpr size_t frameBytes = framePixels * sizeof(PackedColor);

std::vector<PackedColor> source(framePixels);
std::vector<uint8_t> surface(frameBytes);

void fillFrame(PackedColor* frame) {
    uint32_t seed = 1;
    for (int i = 0; i < framePixels; ++i) {
        seed = seed * 1664525u + 1013904223u;
        frame[i] = seed >> 8;
    }
}

// The routines read the frame and the screen format from the layer's state.
void useRoutineState(uint32_t red, uint32_t green, uint32_t blue) {
    framebuffer = source.data();
    tcState.fbWidth = frameWidth;
    tcState.fbHeight = frameHeight;
    tcState.redMask = red;
    tcState.greenMask = green;
    tcState.blueMask = blue;
    tcState.redShift = tcMaskShift(red);
    tcState.greenShift = tcMaskShift(green);
    tcState.blueShift = tcMaskShift(blue);
}

void memcpyFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(surface.data(), source.data(), frameBytes);
        benchmark::ClobberMemory();
    }
}

void copyRows32(benchmark::State& state) {
    useRoutineState(0xFF0000, 0xFF00, 0xFF);
    for (auto _ : state) {
        tcCopyRows32(surface.data(), frameWidth * 4);
        benchmark::ClobberMemory();
    }
}

void convert32(benchmark::State& state) {
    useRoutineState(0xFF, 0xFF00, 0xFF0000);  // blue first: no dedicated routine
    for (auto _ : state) {
        tcConvert32(surface.data(), frameWidth * 4);
        benchmark::ClobberMemory();
    }
}

void pack565(benchmark::State& state) {
    useRoutineState(0xF800, 0x07E0, 0x001F);
    for (auto _ : state) {
        tcPack565(surface.data(), frameWidth * 2, frameWidth, frameHeight);
        benchmark::ClobberMemory();
    }
}

void convert16(benchmark::State& state) {
    useRoutineState(0x7C00, 0x03E0, 0x001F);  // 5:5:5
    for (auto _ : state) {
        tcConvert16(surface.data(), frameWidth * 2);
        benchmark::ClobberMemory();
    }
}

void present(benchmark::State& state) {
    for (auto _ : state) tcPresent();
}

// Opens the layer on the real display with the path already chosen, so there is no countdown.
void openPath(bool fullscreen, bool sixteenBits) {
    tcState = TcState{};
    tcSetDisplay(sdlDisplay());
    tcSetTitle("ombix bench");
    tcState.selectState = 1;
    tcState.fullscreen = fullscreen ? 1 : 0;
    tcSetDepth(sixteenBits ? 16 : 32);
    tcOpen(frameWidth, frameHeight);
    tcInitSurfaces();
    fillFrame(framebuffer);
}

// Keeps each benchmark's time per frame for the ratios (the median when there are repetitions),
// and shows the usual console lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && !medians.contains(name)) {
                nanoseconds[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                nanoseconds[name] = run.GetAdjustedRealTime();
                medians.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
    std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fillFrame(source.data());

    benchmark::RegisterBenchmark("memcpy", memcpyFrame);
    benchmark::RegisterBenchmark("tcCopyRows32", copyRows32);
    benchmark::RegisterBenchmark("tcConvert32", convert32);
    benchmark::RegisterBenchmark("tcPack565", pack565);
    benchmark::RegisterBenchmark("tcConvert16", convert16);
    const bool display = std::getenv("DISPLAY") != nullptr;
    const char* presents[] = {"tcPresent/window", "tcPresent/fullscreen32", "tcPresent/fullscreen16"};
    if (display) {
        for (const char* name : presents) benchmark::RegisterBenchmark(name, present)->UseRealTime();
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, "^(memcpy|tcCopyRows32|tcConvert32|tcPack565|tcConvert16)$");
    if (display) {
        openPath(false, false);
        benchmark::RunSpecifiedBenchmarks(&reporter, "^tcPresent/window/");
        tcClose();
        openPath(true, false);
        benchmark::RunSpecifiedBenchmarks(&reporter, "^tcPresent/fullscreen32/");
        tcClose();
        openPath(true, true);
        benchmark::RunSpecifiedBenchmarks(&reporter, "^tcPresent/fullscreen16/");
        tcClose();
    } else {
        std::printf("\nNo DISPLAY: tcPresent not measured.\n");
    }

    const double base = reporter.nanoseconds["memcpy"];
    std::printf("\n%-24s %12s %10s %8s\n", "per 640x480 frame", "time (us)", "x memcpy", "target");
    const std::pair<const char*, const char*> rows[] = {
        {"memcpy", ""},          {"tcCopyRows32", "1.2"},  {"tcPack565", "2"},
        {"tcConvert16", "3"},    {"tcConvert32", "3"},     {"tcPresent/window", ""},
        {"tcPresent/fullscreen32", ""}, {"tcPresent/fullscreen16", ""},
    };
    for (const auto& [name, target] : rows) {
        const auto found = reporter.nanoseconds.find(name);
        if (found == reporter.nanoseconds.end()) continue;
        std::printf("%-24s %12.1f %10.2f %8s\n", name, found->second / 1000.0, found->second / base, target);
    }
    benchmark::Shutdown();
    return 0;
}
