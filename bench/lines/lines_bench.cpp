// The per-frame cost of one large line object (wave, spin and glow drawing with the scenes'
// parameters) against a memcpy of one 640x480 frame measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "lines.h"
#include "timing.h"

namespace {

// LargeObject builds curves 0 to 120, so 121 curves of 200 points each, 24,200 points, are waved
// and spun each frame.
constexpr int polylineCount = 120;
constexpr int pointsPerPolyline = 200;
constexpr uint8_t thickness = 9;
constexpr int timeSteps = 600;  // ten seconds of music at 60 frames a second, then again

// A large flat outline drawing: 120 wobbly closed curves filling most of -1..1.
struct LargeObject {
    // Each Polyline keeps data() pointers into points and restPoints, so neither vector may grow
    // or reallocate after the constructor has filled them.
    std::unique_ptr<LineObject> object = std::make_unique<LineObject>();
    std::vector<Polyline> polylines{polylineCount + 1};
    std::vector<std::vector<Point3>> points;
    std::vector<std::vector<Point3>> restPoints;

    LargeObject() {
        for (int i = 0; i <= polylineCount; ++i) {
            std::vector<Point3> curve;
            // The radius rises from 0.15 at i = 0 to 0.9 at i = 120, and the sine wobbles it by up
            // to 15% in five lobes, so the outermost curve peaks at 0.9 and stays inside -1..1.
            const double radius = 0.15 + 0.75 * i / polylineCount;
            for (int j = 0; j < pointsPerPolyline; ++j) {
                // Dividing by 199 rather than 200 makes the last point land on 2π, the same spot
                // as the first, which closes each curve.
                const double a = 2.0 * std::numbers::pi * j / (pointsPerPolyline - 1);
                const double r = radius * (0.85 + 0.15 * std::sin(5.0 * a + i));
                curve.push_back({static_cast<float>(r * std::cos(a)),
                                 static_cast<float>(r * std::sin(a)), 0.004f});
            }
            points.push_back(curve);
            restPoints.push_back(curve);
        }
        // Counted as the loader counts: the last record stays in place, uncounted.
        object->polylineCount = polylineCount;
        for (int i = 0; i <= polylineCount; ++i) {
            // The same index i feeds both vectors, so each polyline pairs a curve with its own
            // rest copy.
            polylines[i] = Polyline{pointsPerPolyline, points[i].data(), restPoints[i].data()};
            object->polylines[i] = &polylines[i];
        }
    }
};

// Frames 0, 599 and 600 give 30.0 s, about 39.98 s and 30.0 s again, so long runs replay the same
// ten seconds of motion.
float frameTime(int64_t frame) { return 30.0f + static_cast<float>(frame % timeSteps) / 60.0f; }

void animateAndDraw(LineObject* object, bool draw) {
    const double t = musicTime;
    waveLineObject(object, 12.0f, 23.4f, 13.1f);
    // The last argument follows sin(t / 20) * 0.5, so it stays within ±0.5; at t = 30 it is about
    // 0.499.
    spinLineObject(object, 10.0f, 12.0f, 12.0f, static_cast<float>(std::sin(t / 20.0) * 0.5));
    if (draw) {
        drawLineObject(object, 0x00BFBFFF, thickness);
    }
}

void largeObjectFrame(benchmark::State& state) {
    std::vector<PackedColor> frame(framePixels, 0x00101020);
    // The global framebuffer points at this local vector while the loop draws, and it is cleared
    // to nullptr afterwards so that it does not outlive the vector.
    framebuffer = frame.data();
    LargeObject large;
    int64_t n = 0;
    for (auto _ : state) {
        musicTime = frameTime(n++);
        animateAndDraw(large.object.get(), true);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    framebuffer = nullptr;
}
BENCHMARK(largeObjectFrame)->Name("LargeObjectWaveSpinDraw");

// Same wave and spin with no drawing and no framebuffer, so the gap between the two benchmarks is
// the cost of drawing alone.
void largeObjectAnimation(benchmark::State& state) {
    LargeObject large;
    int64_t n = 0;
    for (auto _ : state) {
        musicTime = frameTime(n++);
        animateAndDraw(large.object.get(), false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(largeObjectAnimation)->Name("LargeObjectWaveSpinOnly");

void frameMemcpy(benchmark::State& state) {
    std::vector<PackedColor> source(framePixels, 0x00123456);
    std::vector<PackedColor> destination(framePixels);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), framePixels * sizeof(PackedColor));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frameMemcpy)->Name("FrameMemcpy");

// Prints as usual and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // Converts from the run's unit to nanoseconds: 2.5 in milliseconds becomes 2.5 ×
                // 1e9 / 1e3 = 2.5e6 ns. Only iteration runs are kept, so a later repetition
                // overwrites an earlier one under the same name.
                nanoseconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() *
                    benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto memcpyTime = reporter.nanoseconds.find("FrameMemcpy");
    // When a filter leaves FrameMemcpy out, there is no base to divide by, and no ratios are
    // printed.
    if (memcpyTime == reporter.nanoseconds.end()) {
        return 0;
    }
    for (const auto& [name, ns] : reporter.nanoseconds) {
        if (name != "FrameMemcpy") {
            // For example, 6,000,000 ns against a 200,000 ns memcpy prints 30.00 x.
            std::printf("%s: %.0f ns per frame = %.2f x a 640x480 frame memcpy (%.0f ns)\n",
                        name.c_str(), ns, ns / memcpyTime->second, memcpyTime->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
