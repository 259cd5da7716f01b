// The sync probe: clicks in the music and full-frame flashes drawn for them, the clicks as really
// heard (the sound server's monitor, timed by the server) and the flashes as really shown (after
// the present returns, on the monotonic clock), and the offset of picture from sound per click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The click track: `clicks` short tone bursts in silence, the first at `firstSeconds`, then
// `spacingSeconds` apart and 0.1, 0.2 or 0.3 s more, in turn, so that the clicks fall at every
// phase of the frames and none where another should be. 16-bit stereo at the music's rate.
std::vector<int16_t> clickTrack(int clicks, double firstSeconds, double spacingSeconds);

// The track as MP3 (LAME, 128 kbit/s), which is what the audio library plays.
std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& stereo);

// Where clicks start in one channel of sound: the first sample of each burst whose magnitude
// reaches `threshold` after at least `quiet` samples below it. Sample indices, ascending.
std::vector<size_t> findOnsets(const int16_t* samples, size_t count, size_t stride, int threshold, size_t quiet);

// Pairs heard onsets with the clicks, both as times in one unit (each on its own clock). Each click
// is sought where the click paired before it puts it: the first onset from `early` before that to
// `late` after (a stall of the sound delays it and all that follows; nothing comes early but by
// jitter). The pairing starts from whichever of the first few onsets and clicks pairs the most (a
// click may be lost, a stray sound may come first). For each click the index of its heard onset,
// or -1 when none fits. Both lists ascending; the clicks further apart than `late`.
std::vector<int> matchOnsets(const std::vector<int64_t>& clicks, const std::vector<int64_t>& heard, int64_t early,
                             int64_t late);

struct OffsetSummary {
    int count = 0;
    double mean = 0.0;    // ms
    double spread = 0.0;  // standard deviation, ms
    double worst = 0.0;   // the offset furthest from 0, with its sign, ms
};

OffsetSummary summarize(const std::vector<double>& offsets);

// "offset: mean X ms, spread Y ms, worst Z ms", or another label than "offset".
std::string summaryLine(const OffsetSummary& summary, const char* label = "offset");
