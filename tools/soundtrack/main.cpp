// ombix-soundtrack OUT.mp3 [--wav OUT.wav]: renders, masters and encodes the show's music.
// ombix-soundtrack --sonogram IN.mp3 OUT.png: draws the music with the cut marked.
// ombix-soundtrack --salience IN.mp3 [OUT.tsv]: how far each moment of the cut stands out.
// Every path is checked before the work starts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli.h"
#include "soundtrack.h"

namespace {

constexpr double targetLufs = -14.5;
// The encoder overshoots peaks by a fraction of a decibel: the mix stays well under -1 dBTP.
constexpr double ceilingDb = -2.3;
constexpr double onsetWindow = 0.030;

// Elapsed wall time on the steady clock, so a change to the system clock during a long render
// cannot skew the printed durations.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// True only if the stream opened and the whole buffer was written; a path that cannot be opened
// leaves the stream failed, so the write is skipped and false comes back.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Reads the whole file byte for byte; an empty file succeeds with an empty vector, and callers
// catch that when it decodes to nothing.
bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Little-endian, low byte first: 0x00020001 becomes 01 00 02 00, which the WAV header reads as two
// 16-bit fields, format 1 and then 2 channels.
void putU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes a 44-byte canonical PCM header and then 16-bit stereo samples; the input alternates left
// and right, so each float becomes two bytes and the data size is samples × 2.
bool writeWav(const std::string& path, const std::vector<float>& interleaved) {
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    const char* riff = "RIFF";
    out.insert(out.end(), riff, riff + 4);
    // The RIFF size counts everything after these first eight bytes: the 36 remaining header bytes
    // plus the data.
    putU32(&out, 36 + dataBytes);
    const char* fmt = "WAVEfmt ";
    out.insert(out.end(), fmt, fmt + 8);
    putU32(&out, 16);
    putU32(&out, 0x00020001);  // PCM, two channels
    putU32(&out, soundRate);
    // Byte rate is the sample rate times four, for two channels of two bytes each.
    putU32(&out, soundRate * 4);
    putU32(&out, 0x00100004);  // four bytes a frame, 16 bits
    const char* data = "data";
    out.insert(out.end(), data, data + 4);
    putU32(&out, dataBytes);
    for (float v : interleaved) {
        // Clamps to [-1, 1] before scaling, so overs saturate instead of wrapping; 1.0 gives
        // 32767, -1.0 gives -32767 and 0.5 gives lround(16383.5) = 16384, stored low byte first.
        const long s = std::lround(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f);
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return writeFile(path, out);
}

// Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
std::vector<float> toFloat(const std::vector<int16_t>& pcm) {
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) out[i] = static_cast<float>(pcm[i]) / 32768.0f;
    return out;
}

const char* const usage =
    "usage: ombix-soundtrack OUT.mp3 [--wav OUT.wav]\n"
    "       ombix-soundtrack --sonogram IN.mp3 OUT.png\n"
    "       ombix-soundtrack --salience IN.mp3 [OUT.tsv]\n"
    "Renders, masters and encodes the show's music into OUT.mp3 (and the mastered mix into OUT.wav),\n"
    "draws the sonogram of an MP3 stream with the show's cues marked, or measures how far every cue\n"
    "of the stream's played part stands out from the music around it (a table per cue in OUT.tsv).\n";

// Prefixes the program name and yields exit status 1; bad arguments get status 2 from run instead.
int failure(const std::string& why) {
    std::fprintf(stderr, "ombix-soundtrack: %s\n", why.c_str());
    return 1;
}

// What the player is handed, no more.
std::vector<int16_t> playedPart(const std::vector<uint8_t>& stream) {
    // Clamped to the stream's length, so a file shorter than musicPlayedBytes decodes whole and a
    // longer one is cut at that byte count.
    return decodeMp3(stream.data(), std::min(stream.size(), static_cast<size_t>(musicPlayedBytes)));
}

// The sonogram draws the whole stream, but cue salience is measured only on the played part,
// matching what --salience reports.
int drawSonogram(const std::string& mp3, const std::string& png) {
    std::string why;
    if (!checkInputFile(mp3, &why) || !checkOutputFile(png, &why)) return failure(why);
    std::vector<uint8_t> bytes;
    if (!readFile(mp3, &bytes)) return failure("cannot read " + mp3);
    if (!isMp3Stream(bytes.data(), bytes.size(), &why)) return failure(mp3 + ": " + why);
    const std::vector<float> sound = toFloat(decodeMp3(bytes.data(), bytes.size()));
    if (sound.empty()) return failure(mp3 + ": no sound decodes from it");
    const CutSalience salience = measureCutSalience(playedPart(bytes));
    // Frames are half the samples because the decoded sound is interleaved stereo.
    if (!writeSonogram(png, sound.data(), static_cast<int64_t>(sound.size() / 2), timelineCues(), salience.cues, &why)) {
        return failure("cannot write " + png + ": " + why);
    }
    return 0;
}

// The empty string is returned only for a value outside the three kinds.
const char* kindName(CueKind kind) {
    switch (kind) {
        case CueKind::scene: return "scene";
        case CueKind::freeze: return "freeze";
        case CueKind::tile: return "tile";
    }
    return "";
}

// What happens at each distinct cue time: "scene 12", "tile 1+tile 2+tile 3+tile 4".
std::vector<std::string> cueLabels(const std::vector<Cue>& cues, const std::vector<double>& times) {
    // Walks the cues in time order alongside the distinct times, moving on only when a cue lies
    // more than 1 ms past the current time, the same tolerance distinctCueTimes uses; cues at
    // 10.0000 and 10.0005 s therefore share one label joined by "+". Cues beyond the last time
    // join the last label, and the cues must arrive sorted as timelineCues returns them.
    std::vector<std::string> labels(times.size());
    size_t at = 0;
    for (const Cue& cue : cues) {
        while (at + 1 < times.size() && cue.time - times[at] > 0.001) ++at;
        if (!labels[at].empty()) labels[at] += "+";
        labels[at] += std::string(kindName(cue.kind)) + " " + std::to_string(cue.index);
    }
    return labels;
}

void printShares(const CutSalience& s) {
    // Each threshold sets the share of cues against the share of random moments reaching it, so a
    // real cut shows a clearly larger share among cues.
    for (double ratio : {standsOut, 2.0}) {
        const int cues = countAtLeast(s.cues, ratio);
        const int ordinary = countAtLeast(s.ordinary, ratio);
        std::printf("\tat %.1fx or more: %d of %zu cues (%.1f %%), %d of %zu random moments (%.1f %%)\n", ratio, cues,
                    s.cues.size(), 100.0 * cues / static_cast<double>(s.cues.size()), ordinary, s.ordinary.size(),
                    100.0 * ordinary / static_cast<double>(s.ordinary.size()));
    }
}

int reportSalience(const std::string& mp3, const std::string& table) {
    std::string why;
    // An empty table path means no TSV is written, so only a non-empty one is checked as an
    // output.
    if (!checkInputFile(mp3, &why) || (!table.empty() && !checkOutputFile(table, &why))) return failure(why);
    std::vector<uint8_t> bytes;
    if (!readFile(mp3, &bytes)) return failure("cannot read " + mp3);
    if (!isMp3Stream(bytes.data(), bytes.size(), &why)) return failure(mp3 + ": " + why);
    const std::vector<int16_t> pcm = playedPart(bytes);
    if (pcm.empty()) return failure(mp3 + ": no sound decodes from it");
    const CutSalience s = measureCutSalience(pcm);
    const std::vector<Cue> cues = timelineCues();
    std::vector<double> times;
    for (const Salience& m : s.cues) times.push_back(m.time);
    // The times come from the salience results, so labels[i] names the cues behind s.cues[i].
    const std::vector<std::string> labels = cueLabels(cues, times);

    std::printf("salience of %s: the largest flux within 30 ms of a moment against the median within 2 s\n", mp3.c_str());
    printShares(s);
    // Indices are sorted instead of the entries so that labels[order[i]] still matches; the stable
    // sort keeps tied ratios in time order.
    std::vector<size_t> order(s.cues.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return s.cues[a].ratio < s.cues[b].ratio; });
    std::printf("\tthe weakest cues:\n");
    for (size_t i = 0; i < std::min<size_t>(10, order.size()); ++i) {
        const Salience& m = s.cues[order[i]];
        std::printf("\t\t%9.3f s  %5.2fx  peak at %+5.1f ms  %s\n", m.time, m.ratio, m.offset * 1000.0, labels[order[i]].c_str());
    }
    // Without a table path the printed summary is the whole result.
    if (table.empty()) return 0;
    std::string text = "time_s\tcues\tsalience\tpeak_ms\tpeak_flux\tmedian_flux\n";
    char line[256];
    for (size_t i = 0; i < s.cues.size(); ++i) {
        const Salience& m = s.cues[i];
        std::snprintf(line, sizeof line, "%.6f\t%s\t%.3f\t%+.1f\t%.2f\t%.2f\n", m.time, labels[i].c_str(), m.ratio,
                      m.offset * 1000.0, m.peak, m.background);
        text += line;
    }
    if (!writeFile(table, std::vector<uint8_t>(text.begin(), text.end()))) return failure("cannot write " + table);
    return 0;
}

// Decodes what the player will be handed and reports length, loudness, peaks and the cut.
void reportStream(const std::vector<uint8_t>& stream) {
    // Decodes exactly the prefix the player is handed, so the reported length and loudness
    // describe what is heard, not the encoder's whole output.
    const std::vector<int16_t> pcm = decodeMp3(stream.data(), static_cast<size_t>(musicPlayedBytes));
    const std::vector<float> sound = toFloat(pcm);
    const int64_t frames = static_cast<int64_t>(sound.size() / 2);
    const LoudnessReport loudness = measureLoudness(sound.data(), frames);
    std::printf("\tplayed part decodes to %.3f s; %.2f LUFS, true peak %.2f dBTP, sample peak %.2f dBFS\n",
                static_cast<double>(frames) / soundRate, loudness.integratedLufs, loudness.truePeakDb, loudness.samplePeakDb);
    const std::vector<OnsetCheck> checks =
        checkOnsets(onsetStrength(sound.data(), frames), distinctCueTimes(timelineCues()), onsetWindow);
    // The weakest cue is the one with the smallest margin, while the worst offset counts early and
    // late peaks alike through the absolute value.
    const OnsetCheck* weakest = &checks[0];
    double worstOffset = 0.0;
    for (const OnsetCheck& c : checks) {
        if (c.margin < weakest->margin) weakest = &c;
        worstOffset = std::max(worstOffset, std::abs(c.offset));
    }
    std::printf("\t%zu cues: weakest onset %.1fx its surroundings at %.3f s; largest offset %.1f ms\n", checks.size(),
                weakest->margin, weakest->time, worstOffset * 1000.0);
}

int run(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-soundtrack", usage)) return 0;
    // Paths beginning with '-' are refused in every mode, so a misplaced option is never taken as
    // a file name.
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--salience") == 0 && argv[2][0] != '-' &&
        (argc == 3 || argv[3][0] != '-')) {
        return reportSalience(argv[2], argc == 4 ? argv[3] : "");
    }
    if (argc == 4 && std::strcmp(argv[1], "--sonogram") == 0 && argv[2][0] != '-' && argv[3][0] != '-') {
        return drawSonogram(argv[2], argv[3]);
    }
    // An option where the output belongs is a mistake, not a file name.
    const bool withWav = argc == 4 && std::strcmp(argv[2], "--wav") == 0 && argv[3][0] != '-';
    // Encoding accepts either one output path or one output plus "--wav" and a WAV path; any other
    // shape prints the usage and exits 2.
    if ((argc != 2 && !withWav) || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string why;
    // All output paths are checked before the long render, so a bad path fails at once.
    if (!checkOutputFile(argv[1], &why) || (withWav && !checkOutputFile(argv[3], &why))) return failure(why);
    const auto start = std::chrono::steady_clock::now();
    std::printf("ombix soundtrack\n");
    // A negative delay signals that the measurement failed; otherwise the delay is passed to
    // renderSoundtrack.
    const int delay = measureCodecDelay();
    if (delay < 0) {
        return failure("cannot measure the codec delay");
    }
    std::printf("\tcodec delay %d samples (%.2f ms), header frame included\n", delay, 1000.0 * delay / soundRate);

    // Exactly as many samples as the audio frames hold; the encoder's tail frames are dropped.
    const int64_t frames = static_cast<int64_t>(musicAudioFrames) * mp3FrameSamples;
    std::vector<float> sound;
    renderSoundtrack(delay, frames, &sound);
    std::printf("\trendered %.1f s of sound in %.1f s\n", static_cast<double>(frames) / soundRate, secondsSince(start));
    // Mastering works in place, and the mix is measured again so the report shows the result
    // actually encoded.
    masterMix(&sound, targetLufs, ceilingDb);
    const LoudnessReport mastered = measureLoudness(sound.data(), frames);
    std::printf("\tmastered: %.2f LUFS, true peak %.2f dBTP\n", mastered.integratedLufs, mastered.truePeakDb);
    // Reaching this point with four arguments implies "--wav" was given, since any other
    // four-argument form was rejected above.
    if (argc == 4 && !writeWav(argv[3], sound)) {
        return failure(std::string("cannot write ") + argv[3]);
    }

    std::vector<uint8_t> stream;
    EncodeReport encoded;
    std::string error;
    if (!encodeSoundtrack(sound.data(), frames, &stream, &encoded, &error)) {
        return failure("encoding failed: " + error);
    }
    std::printf("\tVBR quality %.2f, low-pass %d Hz; %d frames raised a bit-rate step, %d padded; %.1f kbit/s on average\n",
                static_cast<double>(encoded.vbrQuality), encoded.lowpassHz, encoded.raisedFrames, encoded.paddedFrames,
                encoded.averageKbps);
    // The report runs on the encoded bytes in memory before anything is written, so the same
    // stream is checked and then saved.
    reportStream(stream);
    if (!writeFile(argv[1], stream)) {
        return failure(std::string("cannot write ") + argv[1]);
    }
    std::printf("\twrote %s: %zu bytes in %.1f s\n", argv[1], stream.size(), secondsSince(start));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    // run's exit status is handed to finishStandardOutput, whose return value becomes the process
    // exit status.
    return finishStandardOutput("ombix-soundtrack", run(argc, argv));
}
