// Each full-frame effect against a memcpy of one frame, measured in the same run; the ratios are
// printed after the table. drawTitleLayer, drawScanlineBars and decayFilter should stay within 2x
// the memcpy.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "effects.h"
#include "timing.h"

namespace {

// On a cache line, as the show's frame is.
struct Frames {
    alignas(64) std::array<PackedColor, framePixels> source;
    alignas(64) std::array<PackedColor, framePixels> target;

    Frames() {
        uint32_t seed = 12345;
        for (PackedColor& p : source) {
            seed = seed * 1664525u + 1013904223u;
            p = seed >> 8;
        }
        target = source;
        framebuffer = target.data();
    }
};

Frames& frames() {
    static Frames f;
    return f;
}

// A layer with every kind of block: black (0..10), darkened (11..255), one cell of each value.
void fillMixedLayer(int32_t layer) {
    for (int i = 0; i < titleLayerBytes; ++i) {
        titleMap[layer * titleLayerBytes + i] = static_cast<uint8_t>((i * 37) & 0xFF);
    }
}

// Music-like samples: loud and quiet rows mixed, so both bars and floor rows are drawn.
void fillSamples() {
    for (int i = 0; i < sampleWindowLength; ++i) {
        sampleWindow[i] = static_cast<int16_t>(((i * 7919) % 20000) - 10000);
    }
}

void memcpyFrame(benchmark::State& state) {
    Frames& f = frames();
    for (auto _ : state) {
        std::memcpy(f.target.data(), f.source.data(), framePixels * sizeof(PackedColor));
        benchmark::ClobberMemory();
    }
}

void titleLayer(benchmark::State& state) {
    frames();
    fillMixedLayer(5);
    for (auto _ : state) {
        drawTitleLayer(5);
        benchmark::ClobberMemory();
    }
}

void scanlineBars(benchmark::State& state) {
    frames();
    fillSamples();
    int32_t frame = 0;
    for (auto _ : state) {
        drawScanlineBars(40 + frame % 15, 60);
        ++frame;
        benchmark::ClobberMemory();
    }
}

void tileField(benchmark::State& state) {
    frames();
    int32_t t = 0;
    for (auto _ : state) {
        drawTileField(t, t % 64);
        t += 7;
        benchmark::ClobberMemory();
    }
}

void decay(benchmark::State& state) {
    Frames& f = frames();
    for (auto _ : state) {
        decayFilter(0, 2, frameWidth, frameHeight - 1, 10);
        benchmark::ClobberMemory();
    }
    f.target = f.source;
}

// The effects draw in place, so their frame keeps changing between iterations; that costs them
// nothing, since their work does not depend on the picture.
BENCHMARK(memcpyFrame)->Name("memcpy 640x480 frame");
BENCHMARK(titleLayer)->Name("drawTitleLayer mixed layer");
BENCHMARK(scanlineBars)->Name("drawScanlineBars");
BENCHMARK(tileField)->Name("drawTileField");
BENCHMARK(decay)->Name("decayFilter full frame");

// Collects each benchmark's real time per iteration to print the ratios at the end; with
// --benchmark_repetitions the median of the repetitions is used.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
                medians_.insert(run.run_name.str());
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 &&
                       medians_.count(run.run_name.str()) == 0) {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
    }

    void printRatios() const {
        const auto base = times_.find("memcpy 640x480 frame");
        if (base == times_.end() || base->second <= 0.0) {
            return;
        }
        std::printf("\nTime per frame relative to memcpy of one 640x480 frame:\n");
        for (const auto& [name, time] : times_) {
            std::printf("  %-32s %6.2fx\n", name.c_str(), time / base->second);
        }
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
