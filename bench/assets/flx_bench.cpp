// Decoding a 50-frame 320x240 clip with busy deltas, against merely writing the slot memory that
// decoding fills, both against a memcpy of one 640x480 frame.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "assets.h"
#include "flcwriter.h"

namespace {

constexpr int clipFrames = 50;
constexpr size_t clipSlotBytes = (clipFrames + 1) * static_cast<size_t>(flxSlotPixels) * 4;

// Most lines of every frame change, in short bursts with gaps of every length.
std::vector<uint8_t> busyClip() {
    FlcAnimation a;
    std::mt19937 rng(5);
    for (auto& level : a.palette) {
        level = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t> f(flxSlotPixels);
    for (auto& v : f) {
        v = static_cast<uint8_t>(rng());
    }
    for (int k = 0; k < clipFrames; ++k) {
        for (int y = 0; y < flxSlotHeight; ++y) {
            if (rng() % 8 == 0) {
                continue;
            }
            for (int x = static_cast<int>(rng() % 5); x < flxSlotWidth;
                 x += 2 + static_cast<int>(rng() % 12)) {
                const int n = 1 + static_cast<int>(rng() % 6);
                const uint8_t v = static_cast<uint8_t>(rng());
                for (int i = x; i < std::min(flxSlotWidth, x + n); ++i) {
                    f[y * flxSlotWidth + i] = v;
                }
                x += n;
            }
        }
        a.frames.push_back(f);
    }
    std::vector<uint8_t> file;
    std::string error;
    if (!flcEncode(a, 0, &file, &error)) {
        std::fprintf(stderr, "cannot encode the clip: %s\n", error.c_str());
        std::exit(1);
    }
    return file;
}

const std::vector<uint8_t>& clip() {
    static const std::vector<uint8_t> file = busyClip();
    return file;
}

void frameMemcpy(benchmark::State& state) {
    std::vector<PackedColor> from(framePixels, 0x123456), to(framePixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), framePixels * sizeof(PackedColor));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frameMemcpy)->Repetitions(5)->ReportAggregatesOnly(true);

// The show loads each clip once, into fresh memory: with `fresh` every allocation of slot size is
// new pages from the system, as at start-up; without, the allocator hands back the memory of the
// previous round, already mapped, which leaves only the writing itself to compare.
void useFreshPages(bool fresh) {
    mallopt(M_MMAP_THRESHOLD, fresh ? 1 << 20 : 32 << 20);  // 32 MB is the most glibc takes
    mallopt(M_TRIM_THRESHOLD, fresh ? 128 << 10 : 1 << 30);
}

// Slot memory got and written once, as the decoder gets and fills it.
void writeSlots(benchmark::State& state) {
    useFreshPages(state.range(0) != 0);
    for (auto _ : state) {
        auto* slots = static_cast<PackedColor*>(std::malloc(clipSlotBytes));
        std::memset(slots, 0x40, clipSlotBytes);
        benchmark::DoNotOptimize(slots);
        benchmark::ClobberMemory();
        std::free(slots);
    }
}
BENCHMARK(writeSlots)
    ->ArgName("fresh")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void decodeClip(benchmark::State& state) {
    useFreshPages(state.range(0) != 0);
    const std::vector<uint8_t>& file = clip();
    for (auto _ : state) {
        FlxClip* decoded = flxLoadSized(file.data(), file.size());
        benchmark::DoNotOptimize(decoded->slots);
        flxRelease(decoded);
    }
    state.counters["clipBytes"] = static_cast<double>(file.size());
}
BENCHMARK(decodeClip)
    ->ArgName("fresh")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Prints the ratios of the medians once every benchmark has run: the machine may be shared, and
// the median shrugs off the rounds another process disturbed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const std::string& args = run.run_name.args;
                seconds[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double memcpyTime = seconds["frameMemcpy"];
        for (const char* fresh : {"1", "0"}) {
            const double writeTime = seconds[std::string("writeSlots/fresh:") + fresh];
            const double decodeTime = seconds[std::string("decodeClip/fresh:") + fresh];
            const char* pages = fresh[0] == '1' ? "fresh pages" : "reused pages";
            std::printf("%s: writeSlots = %.1f frame memcpys, decodeClip = %.1f; decodeClip / "
                        "writeSlots = %.2f (target at most 3)\n",
                        pages, writeTime / memcpyTime, decodeTime / memcpyTime, decodeTime / writeTime);
        }
    }

private:
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
