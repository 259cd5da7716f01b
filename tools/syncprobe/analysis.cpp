/*
 * Builds the probe's test signal and reduces what was measured. clickTrack writes short, fading
 * tone bursts at varying gaps into interleaved stereo PCM, and encodeMp3 turns that into an MP3
 * through LAME so it plays the way the show's music does. matchOnsets pairs the click times with
 * the heard onsets, and summarize and summaryLine condense the resulting offsets into mean, spread
 * and worst.
 */
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "syncprobe.h"
#include "timing.h"

namespace {

// 4 ms at 2 kHz is eight cycles per click, loud enough to clear the onset threshold.
constexpr double burstSeconds = 0.004;
constexpr double burstHz = 2000.0;
constexpr double burstAmplitude = 24000.0;
// The spacing grows by a step from click to click over a few clicks, then starts again: the
// clicks fall at every phase of the frames, and no click lies where its neighbour should.
constexpr int phaseSteps = 4;
constexpr double phaseStepSeconds = 0.1;

}  // namespace

std::vector<int16_t> clickTrack(int clicks, double firstSeconds, double spacingSeconds) {
    const double rate = static_cast<double>(musicSampleRate);
    // An upper bound on the last click, since each gap is at most spacing + 0.4 s, plus a second
    // of silence. With the defaults it is 2 + 21.6 + 14.4 = 38 s, while the last click actually
    // falls at 28.1 s.
    const double last = firstSeconds + spacingSeconds * clicks + phaseSteps * phaseStepSeconds * clicks;
    // Two samples per frame because the output is interleaved stereo, with the left sample first.
    std::vector<int16_t> pcm(2 * static_cast<size_t>((last + 1.0) * rate), 0);
    double at = firstSeconds;
    const size_t burst = static_cast<size_t>(burstSeconds * rate);
    for (int k = 0; k < clicks; ++k) {
        const size_t start = static_cast<size_t>(at * rate);
        for (size_t i = 0; i < burst; ++i) {
            const double t = static_cast<double>(i) / rate;
            // Full height from the first sample (a sine from its crest), faded out over the burst.
            const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(burst);
            const auto v = static_cast<int16_t>(burstAmplitude * fade * std::cos(2.0 * M_PI * burstHz * t));
            pcm[2 * (start + i)] = v;
            pcm[2 * (start + i) + 1] = v;
        }
        // The gap after click k grows by 0.1 s per click over four clicks. With spacing 0.6 the
        // gaps run 0.6, 0.7, 0.8, 0.9, 0.6 and so on.
        at += spacingSeconds + (k % phaseSteps) * phaseStepSeconds;
    }
    return pcm;
}

std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& stereo) {
    const int frames = static_cast<int>(stereo.size() / 2);
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 2);
    lame_set_in_samplerate(lame, static_cast<int>(musicSampleRate));
    lame_set_out_samplerate(lame, static_cast<int>(musicSampleRate));
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 5);
    // No tag is written, so the output holds only audio frames.
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("the MP3 encoder refused its settings");
    }
    // LAME's worst-case output size is 1.25 bytes per sample frame plus 7200.
    std::vector<uint8_t> mp3(static_cast<size_t>(frames) + static_cast<size_t>(frames) / 4 + 7200);
    std::vector<int16_t> copy(stereo);  // LAME's interleaved call takes a mutable buffer
    const int body = lame_encode_buffer_interleaved(lame, copy.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
    // The flush appends the encoder's last frames after the body. It is skipped when the body
    // already failed, so both results can be checked after lame_close.
    const int tail = body < 0 ? -1 : lame_encode_flush(lame, mp3.data() + body, static_cast<int>(mp3.size()) - body);
    lame_close(lame);
    if (body < 0 || tail < 0) throw std::runtime_error("the MP3 encoder failed");
    mp3.resize(static_cast<size_t>(body + tail));
    return mp3;
}

std::vector<int> matchOnsets(const std::vector<int64_t>& clicks, const std::vector<int64_t>& heard, int64_t early,
                             int64_t late) {
    // Tries each pairing of one of the first four heard onsets with one of the first four clicks,
    // up to 16 tries. A stray sound or a lost click at the start then cannot shift the whole
    // alignment.
    constexpr size_t tries = 4;
    std::vector<int> best(clicks.size(), -1);
    int bestCount = 0;
    for (size_t first = 0; first < std::min(heard.size(), tries); ++first) {
        for (size_t firstClick = 0; firstClick < std::min(clicks.size(), tries); ++firstClick) {
            int64_t shift = heard[first] - clicks[firstClick];
            std::vector<int> pairs(clicks.size(), -1);
            int count = 0;
            size_t h = 0;
            for (size_t k = 0; k < clicks.size(); ++k) {
                const int64_t expected = clicks[k] + shift;
                while (h < heard.size() && heard[h] < expected - early) ++h;
                if (h < heard.size() && heard[h] <= expected + late) {
                    pairs[k] = static_cast<int>(h);
                    count += 1;
                    // Re-anchors on each match, so drift builds up gradually without leaving the
                    // window.
                    shift = heard[h] - clicks[k];
                    ++h;
                }
            }
            // The pairing with the most matches wins, and the earliest try wins a tie. Clicks left
            // unmatched are -1, so empty input gives all -1.
            if (count > bestCount) {
                bestCount = count;
                best = pairs;
            }
        }
    }
    return best;
}

OffsetSummary summarize(const std::vector<double>& offsets) {
    OffsetSummary s;
    s.count = static_cast<int>(offsets.size());
    if (offsets.empty()) return s;
    double sum = 0.0;
    for (double o : offsets) {
        sum += o;
        // Worst is the offset with the largest magnitude, and it keeps its sign.
        if (std::fabs(o) > std::fabs(s.worst)) s.worst = o;
    }
    s.mean = sum / static_cast<double>(offsets.size());
    double squares = 0.0;
    for (double o : offsets) squares += (o - s.mean) * (o - s.mean);
    // The population standard deviation about the mean.
    s.spread = std::sqrt(squares / static_cast<double>(offsets.size()));
    return s;
}

std::string summaryLine(const OffsetSummary& summary, const char* label) {
    char line[128];
    // snprintf cuts the line short rather than overrun the 128 bytes.
    std::snprintf(line, sizeof line, "%s: mean %.1f ms, spread %.1f ms, worst %.1f ms", label, summary.mean,
                  summary.spread, summary.worst);
    return line;
}
