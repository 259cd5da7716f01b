/*
 * Scores how sharply chosen moments of a decoded 16-bit stereo stream stand out. spectralFlux
 * turns the PCM into one onset value per fluxHop samples. measureSalience then compares, for each
 * time, the largest flux near it with the median flux of the seconds around it. randomMoments
 * supplies a fixed set of ordinary times to compare against, and measureCutSalience scores the cue
 * times and those ordinary times on the same flux.
 */
#include <algorithm>
#include <cmath>
#include <complex>

#include "detmath.h"
#include "soundtrack.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double peakReach = 0.030;
constexpr double backgroundReach = 2.0;

// Index of the first frame at or after t, frame k sitting at sample k * fluxHop; the epsilon keeps
// a time that lands exactly on a frame from being rounded up past it, and lastFrameTo applies it
// the other way.
int64_t firstFrameFrom(double t) {
    return static_cast<int64_t>(std::ceil(t * soundRate / fluxHop - 1e-9));
}

int64_t lastFrameTo(double t) {
    return static_cast<int64_t>(std::floor(t * soundRate / fluxHop + 1e-9));
}

}  // namespace

std::vector<float> spectralFlux(const int16_t* interleaved, int64_t frames) {
    std::vector<double> window(fluxWindow);
    for (int i = 0; i < fluxWindow; ++i) window[static_cast<size_t>(i)] = 0.5 - 0.5 * detCos(2.0 * pi * (i + 0.5) / fluxWindow);
    // Frames 0 .. frames / fluxHop all have their centre inside the sound; windows hanging past
    // either end read zeros.
    const int64_t count = frames / fluxHop + 1;
    std::vector<float> flux(static_cast<size_t>(count), 0.0f);
    std::vector<std::complex<double>> buffer(fluxWindow);
    // Only bins below half the window are kept. Bin 0 is never written, so it stays zero and adds
    // nothing to the rise.
    std::vector<double> before(fluxWindow / 2, 0.0);
    std::vector<double> now(fluxWindow / 2, 0.0);
    for (int64_t k = 0; k < count; ++k) {
        const int64_t first = k * fluxHop - fluxWindow / 2;
        for (int i = 0; i < fluxWindow; ++i) {
            const int64_t s = first + i;
            const double v = s >= 0 && s < frames ? 0.5 * (static_cast<double>(interleaved[s * 2]) + interleaved[s * 2 + 1]) : 0.0;
            buffer[static_cast<size_t>(i)] = {v * window[static_cast<size_t>(i)], 0.0};
        }
        fft(&buffer);
        double rise = 0.0;
        for (int b = 1; b < fluxWindow / 2; ++b) {
            now[static_cast<size_t>(b)] = detLog1p(std::sqrt(std::norm(buffer[static_cast<size_t>(b)])));
            rise += std::max(0.0, now[static_cast<size_t>(b)] - before[static_cast<size_t>(b)]);
        }
        // The first frame has nothing before it to rise from.
        flux[static_cast<size_t>(k)] = k == 0 ? 0.0f : static_cast<float>(rise);
        std::swap(before, now);
    }
    return flux;
}

// Both windows are clamped to the flux, so near its ends they shrink rather than read past it.
std::vector<Salience> measureSalience(const std::vector<float>& flux, const std::vector<double>& times) {
    const int64_t n = static_cast<int64_t>(flux.size());
    auto clampFrame = [n](int64_t k) { return std::clamp<int64_t>(k, 0, n - 1); };
    std::vector<Salience> out;
    std::vector<float> around;
    for (double t : times) {
        // A moment the sound does not reach has nothing to stand out with.
        if (firstFrameFrom(t - peakReach) >= n || lastFrameTo(t + peakReach) < 0) {
            out.push_back({t, 0.0, 0.0, 0.0, 0.0});
            continue;
        }
        const int64_t from = clampFrame(firstFrameFrom(t - peakReach));
        const int64_t to = clampFrame(lastFrameTo(t + peakReach));
        int64_t best = from;
        for (int64_t k = from; k <= to; ++k) {
            if (flux[static_cast<size_t>(k)] > flux[static_cast<size_t>(best)]) best = k;
        }
        around.assign(flux.begin() + clampFrame(firstFrameFrom(t - backgroundReach)),
                      flux.begin() + clampFrame(lastFrameTo(t + backgroundReach)) + 1);
        // Partial selection places the middle element; for an even count this is the upper of the
        // two middle values, not their average.
        std::nth_element(around.begin(), around.begin() + static_cast<long>(around.size() / 2), around.end());
        const double median = around[around.size() / 2];
        const double peak = flux[static_cast<size_t>(best)];
        // A zero median gives a ratio of zero instead of a division by zero; the offset is the
        // peak frame's time minus t, negative when the attack comes first.
        out.push_back({t, peak, median, median > 0.0 ? peak / median : 0.0,
                       static_cast<double>(best) * fluxHop / soundRate - t});
    }
    return out;
}

std::vector<double> randomMoments(int count, double from, double to) {
    std::vector<double> times;
    uint64_t state = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < count; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The state's top 53 bits divided by 2^53 give a value in [0, 1), so every moment lies in
        // from .. to and never at to itself.
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        times.push_back(from + (to - from) * unit);
    }
    std::sort(times.begin(), times.end());
    return times;
}

int countAtLeast(const std::vector<Salience>& moments, double ratio) {
    return static_cast<int>(std::count_if(moments.begin(), moments.end(), [ratio](const Salience& s) { return s.ratio >= ratio; }));
}

CutSalience measureCutSalience(const std::vector<int16_t>& pcm) {
    const std::vector<float> flux = spectralFlux(pcm.data(), static_cast<int64_t>(pcm.size() / 2));
    // The ordinary moments keep the background's reach away from the start and the fade.
    return {measureSalience(flux, distinctCueTimes(timelineCues())),
            measureSalience(flux, randomMoments(ordinaryMoments, 2.0, 552.0))};
}
