// What the music costs the show: decoding as a share of one core in real time, the wait from
// stream creation to the first sample, and the memory a stream holds; beside a memcpy of one frame.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "audio.h"
#include "testmp3.h"

namespace {

constexpr int windowSamples = 480;
constexpr uint32_t musicLength = 6442000;

// About the size of the show's music: a minute of variable-rate tones, repeated to 6.4 MB.
const std::vector<uint8_t>& music() {
    static const std::vector<uint8_t> bytes = [] {
        const std::vector<uint8_t> piece = encodeTones(60.0, 0);
        return repeatStream(piece, static_cast<int>(musicLength / piece.size()) + 1);
    }();
    return bytes;
}

void openStepped() {
    audioSetBackend(steppedAudio());
    audioOpen();
    audioStart();
    audioOpenStream(music().data(), musicLength);
}

void frameMemcpy(benchmark::State& state) {
    std::vector<uint32_t> from(640 * 480, 0x00123456);
    std::vector<uint32_t> to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frameMemcpy);

// One second of the show at 60 frames a second: each frame reads the window now playing, the
// decoder decodes everything in between. The counter is CPU time per second of music.
void decodeOneSecondOfShow(benchmark::State& state) {
    openStepped();
    audioPlayFrom(0);
    const uint32_t length = audioLength();
    int16_t window[windowSamples];
    uint32_t position = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            position += 2940;
            if (position + 2940 >= length) {
                position = 0;
                audioSeek(0);
            } else {
                audioAdvance(2940);
            }
            audioSampleWindow(window, windowSamples);
            benchmark::DoNotOptimize(window);
        }
    }
    state.counters["cpuSecondsPerMusicSecond"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    audioClose();
}
BENCHMARK(decodeOneSecondOfShow)->Unit(benchmark::kMillisecond);

// From handing over the MP3 to the first window of sound: the frame scan and the first decode.
void creationToFirstSample(benchmark::State& state) {
    audioSetBackend(steppedAudio());
    int16_t window[windowSamples];
    size_t held = 0;
    for (auto _ : state) {
        audioOpen();
        audioStart();
        const size_t before = mallinfo2().uordblks;
        const auto begin = std::chrono::steady_clock::now();
        audioOpenStream(music().data(), musicLength);
        audioPlayFrom(0);
        audioSampleWindow(window, windowSamples);
        const auto end = std::chrono::steady_clock::now();
        held = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(window);
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        audioClose();
    }
    state.counters["bytesHeld"] = static_cast<double>(held);
}
BENCHMARK(creationToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
