/*
 * Measures a stereo soundtrack held as interleaved float frames. Loudness comes from two cascaded
 * biquads and gated 400 ms blocks, the peaks from the samples and from 4x interpolation, and an
 * onset-strength curve from short spectra. The filter coefficients, interpolation taps and window
 * are rebuilt on each call from the det* math routines. measureLoudness is the entry point for the
 * loudness report. onsetStrength must run before checkOnsets, which maps times to curve indices
 * using the same onsetHop spacing.
 */
#include <algorithm>
#include <cmath>
#include <complex>

#include "detmath.h"
#include "soundtrack.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Coefficients of one second-order section; a1 and a2 are already divided by a0, so run needs no
// division.
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The two stages of the K-weighting (a high shelf for the head, a high-pass for the ear) designed
// for 44.1 kHz from their analog prototypes.
Biquad kShelf() {
    const double f0 = 1681.974450955533;
    const double gainDb = 3.999843853973347;
    const double q = 0.7071752369554196;
    // Bilinear-transform prewarp: k is the tangent of half the normalised angular frequency, so
    // the analog corner lands at f0 in the digital filter.
    const double k = detTan(pi * f0 / soundRate);
    const double vh = detPow(10.0, gainDb / 20.0);
    const double vb = detPow(vh, 0.4996667741545416);
    // Shared denominator; every coefficient returned below is divided by it.
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad kHighPass() {
    const double f0 = 38.13547087602444;
    const double q = 0.5003270373238773;
    const double k = detTan(pi * f0 / soundRate);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator 1, -2, 1 puts a double zero at DC, which is what makes this stage a high-pass.
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Two delay registers per filter; integratedLoudness keeps one per channel and stage, so the
// channels never share history.
struct BiquadState {
    double z1 = 0.0;
    double z2 = 0.0;
};

// Transposed direct form II: the output needs only z1, then both registers are updated from the
// same input and output, so the order of the three statements matters.
inline double run(const Biquad& b, BiquadState* s, double x) {
    const double y = b.b0 * x + s->z1;
    s->z1 = b.b1 * x - b.a1 * y + s->z2;
    s->z2 = b.b2 * x - b.a2 * y;
    return y;
}

// Returns the larger of samplePeak and the largest magnitude interpolated at the quarter, half and
// three-quarter points between neighbouring samples of either channel.
double truePeak(const float* x, int64_t frames, double samplePeak) {
    // 4x oversampling with a windowed sinc, evaluated only where the signal comes near its peak:
    // points between small samples cannot reach it.
    constexpr int half = 8;
    double taps[3][2 * half];
    for (int f = 0; f < 3; ++f) {
        const double frac = (f + 1) / 4.0;
        for (int k = 0; k < 2 * half; ++k) {
            // d is the distance from the tap's sample to the interpolation point; with frac
            // between 0.25 and 0.75 it is never an integer, so pi * d is never zero. Example: f =
            // 0, k = 7 gives d = -0.25.
            const double d = static_cast<double>(k - half + 1) - frac;
            const double window = 0.5 + 0.5 * detCos(pi * d / (half + 0.5));
            taps[f][k] = detSin(pi * d) / (pi * d) * window;
        }
    }
    double peak = samplePeak;
    // Only frames with half samples on either side are interpolated, so each sum reads samples i -
    // 7 through i + 8 inside the buffer; the first and last eight frames count only through
    // samplePeak.
    for (int64_t i = half; i + half < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const double a = std::fabs(x[i * 2 + ch]);
            const double b = std::fabs(x[(i + 1) * 2 + ch]);
            if (std::max(a, b) < 0.5 * samplePeak) continue;
            for (int f = 0; f < 3; ++f) {
                double sum = 0.0;
                for (int k = 0; k < 2 * half; ++k) sum += taps[f][k] * x[(i - half + 1 + k) * 2 + ch];
                peak = std::max(peak, std::fabs(sum));
            }
        }
    }
    return peak;
}


}  // namespace

// In-place iterative radix-2 transform; the size must be a power of two (512 from onsetStrength).
// The first loop moves elements into bit-reversed order, with j acting as a reversed counter. The
// second runs butterflies of doubling length, advancing the twiddle w by repeated multiplication
// with step.
void fft(std::vector<std::complex<double>>* data) {
    std::vector<std::complex<double>>& a = *data;
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * pi / static_cast<double>(len);
        const std::complex<double> step(detCos(angle), detSin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Filters each channel through the shelf and then the high-pass, and sums both channels' squared
// outputs into 100 ms mean squares. It then averages the blocks that pass an absolute gate and
// then a relative one.
double integratedLoudness(const float* interleaved, int64_t frames) {
    const Biquad shelf = kShelf();
    const Biquad highPass = kHighPass();
    BiquadState state[2][2];
    // Mean squares of 100 ms quarters; a gating block is four of them (400 ms, 75 % overlap).
    const int64_t quarter = soundRate / 10;
    std::vector<double> quarters;
    double sum = 0.0;
    for (int64_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const double y = run(highPass, &state[ch][1], run(shelf, &state[ch][0], interleaved[i * 2 + ch]));
            sum += y * y;
        }
        // A trailing partial quarter is never emitted, so up to quarter - 1 final frames are
        // ignored.
        if ((i + 1) % quarter == 0) {
            quarters.push_back(sum / static_cast<double>(quarter));
            sum = 0.0;
        }
    }
    std::vector<double> blocks;
    // Block i averages quarters i-3 to i, so n quarters give n - 3 blocks, and fewer than four
    // quarters give none.
    for (size_t i = 3; i < quarters.size(); ++i) {
        blocks.push_back((quarters[i - 3] + quarters[i - 2] + quarters[i - 1] + quarters[i]) / 4.0);
    }
    // The 1e-20 floor keeps the log finite: a zero mean square reads -0.691 + 10 * -20 = -200.691.
    auto loudness = [](double meanSquare) { return -0.691 + 10.0 * detLog10(std::max(meanSquare, 1e-20)); };
    auto gatedMean = [&](double gate) {
        double total = 0.0;
        int count = 0;
        for (double b : blocks) {
            if (loudness(b) > gate) {
                total += b;
                ++count;
            }
        }
        // With no block above the gate the mean is 0, which loudness later turns into -200.691.
        return count ? total / count : 0.0;
    };
    // Absolute gate first, then a relative gate 10 below the loudness of that mean. For example,
    // an ungated mean square of 0.01 reads -20.691, so the second pass keeps blocks above -30.691.
    const double ungated = gatedMean(-70.0);
    return loudness(gatedMean(loudness(ungated) - 10.0));
}

LoudnessReport measureLoudness(const float* interleaved, int64_t frames) {
    double samplePeak = 0.0;
    // Peak magnitude over all frames * 2 interleaved samples, both channels.
    for (int64_t i = 0; i < frames * 2; ++i) samplePeak = std::max(samplePeak, static_cast<double>(std::fabs(interleaved[i])));
    LoudnessReport r;
    r.integratedLufs = integratedLoudness(interleaved, frames);
    // The 1e-12 floor puts silence at -240 dB instead of minus infinity.
    r.samplePeakDb = 20.0 * detLog10(std::max(samplePeak, 1e-12));
    r.truePeakDb = 20.0 * detLog10(std::max(truePeak(interleaved, frames, samplePeak), 1e-12));
    return r;
}

std::vector<float> onsetStrength(const float* interleaved, int64_t frames) {
    // Spectra of 512 samples (about 12 ms) every onsetHop samples, gathered into bands of equal
    // width on a log-frequency scale so that a low boom counts as much as a cymbal; the strength
    // is the summed rise of the bands' log energies against the frame two hops earlier.
    constexpr int size = 512;
    constexpr int lag = 2;
    constexpr int bands = 20;
    std::vector<double> window(size);
    // Hann window sampled at half-sample offsets.
    for (int i = 0; i < size; ++i) window[static_cast<size_t>(i)] = 0.5 - 0.5 * detCos(2.0 * pi * (i + 0.5) / size);
    // Maps each FFT bin below Nyquist to a band, or to -1 outside 60 Hz to 16 kHz. At 44.1 kHz,
    // bin 1 is about 86.1 Hz and lands in band int(20 * ln(1.435) / ln(266.7)) = 1. The min keeps
    // exactly 16 kHz out of band 20.
    std::vector<int> bandOf(size / 2, -1);
    for (int b = 1; b < size / 2; ++b) {
        const double hz = static_cast<double>(b) * soundRate / size;
        if (hz < 60.0 || hz > 16000.0) continue;
        bandOf[static_cast<size_t>(b)] = std::min(bands - 1, static_cast<int>(bands * detLog(hz / 60.0) / detLog(16000.0 / 60.0)));
    }
    // One strength value per whole hop; frames after the last full hop get none.
    const int64_t count = frames / onsetHop;
    // Ring of lag + 1 rows of log band energies; the first lag frames compare against zeros.
    std::vector<std::vector<double>> history(lag + 1, std::vector<double>(bands, 0.0));
    std::vector<float> strength(static_cast<size_t>(count), 0.0f);
    std::vector<std::complex<double>> buffer(size);
    std::vector<double> energy(bands);
    for (int64_t k = 0; k < count; ++k) {
        // Each spectrum is centred on its hop, so the first ones reach before the start. Samples
        // outside 0 to frames - 1 count as silence, and the two channels are averaged to mono.
        const int64_t centre = k * onsetHop;
        for (int i = 0; i < size; ++i) {
            const int64_t s = centre - size / 2 + i;
            const double v = s >= 0 && s < frames ? 0.5 * (interleaved[s * 2] + interleaved[s * 2 + 1]) : 0.0;
            buffer[static_cast<size_t>(i)] = {v * window[static_cast<size_t>(i)], 0.0};
        }
        fft(&buffer);
        std::fill(energy.begin(), energy.end(), 0.0);
        for (int b = 1; b < size / 2; ++b) {
            const int band = bandOf[static_cast<size_t>(b)];
            if (band >= 0) energy[static_cast<size_t>(band)] += std::norm(buffer[static_cast<size_t>(b)]);
        }
        // Row k % 3 receives this frame, while row (k + 1) % 3 still holds frame k - 2: at k = 5,
        // now is row 2 and before is row 0, written at k = 3.
        std::vector<double>& now = history[static_cast<size_t>(k % (lag + 1))];
        const std::vector<double>& before = history[static_cast<size_t>((k + 1) % (lag + 1))];
        double rise = 0.0;
        for (int band = 0; band < bands; ++band) {
            // log1p keeps silent bands at 0 and compresses loud ones; only rises are summed, so
            // falling bands add nothing.
            now[static_cast<size_t>(band)] = detLog1p(1e4 * energy[static_cast<size_t>(band)]);
            rise += std::max(0.0, now[static_cast<size_t>(band)] - before[static_cast<size_t>(band)]);
        }
        strength[static_cast<size_t>(k)] = static_cast<float>(rise);
    }
    return strength;
}

// For each time t, finds the strongest onset within window seconds and divides it by the local
// background. Each check records t, that ratio and the peak's offset from t in seconds.
std::vector<OnsetCheck> checkOnsets(const std::vector<float>& strength, const std::vector<double>& times,
                                    double window) {
    const double hopSeconds = static_cast<double>(onsetHop) / soundRate;
    const int64_t n = static_cast<int64_t>(strength.size());
    // Rounds a time to the nearest hop index and clamps it into the curve, so ranges running past
    // either end are cut short.
    auto index = [&](double t) { return std::clamp<int64_t>(std::llround(t / hopSeconds), 0, n - 1); };
    std::vector<OnsetCheck> checks;
    for (double t : times) {
        // Because best starts at index(t) and the comparison is strict, only a larger value moves
        // it, and the earliest of equal larger values wins.
        int64_t best = index(t);
        for (int64_t k = index(t - window); k <= index(t + window); ++k) {
            if (strength[static_cast<size_t>(k)] > strength[static_cast<size_t>(best)]) best = k;
        }
        // The background is what the beat around it reaches: the 90th percentile of two seconds
        // either side, where the ordinary drum hits already lie.
        std::vector<float> around(strength.begin() + index(t - 2.0), strength.begin() + index(t + 2.0) + 1);
        // rank is 90 % of the slice length, rounded down: 41 values give rank 36. nth_element puts
        // the value of that rank at around[rank] without sorting the rest.
        const size_t rank = around.size() * 9 / 10;
        std::nth_element(around.begin(), around.begin() + static_cast<long>(rank), around.end());
        // The 1e-3 floor keeps a silent passage from dividing by zero.
        const double background = std::max(static_cast<double>(around[rank]), 1e-3);
        checks.push_back({t, strength[static_cast<size_t>(best)] / background, static_cast<double>(best) * hopSeconds - t});
    }
    return checks;
}
