/*
 * Checks the rendered soundtrack: the layout of its MP3 stream (frame count, VBRI header, ID3v1
 * tag, per-frame fields), the sound it decodes to (no decoder warnings, length, start and fade,
 * loudness against FFmpeg's meter, stereo width and spectral shares), and that the timeline's cues
 * land on audible onsets. music(), played() and playedSound() each build a static value once, so
 * the file is read once, the played part is decoded once, and every later test reuses those
 * buffers. The salience tests run on synthetic noise from burstsInNoise instead, and the last test
 * regenerates the stream and compares it byte for byte.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "soundtrack.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    // The vector shrinks to what was actually read, so a missing file gives an empty vector and a
    // short file a short one.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// The music under test: the file the build rendered or, when the build reuses a media block, the
// block's first item.
const std::vector<uint8_t>& music() {
    static const std::vector<uint8_t> bytes = [] {
        const std::string file = OMBIX_MUSIC_FILE;
        const std::string block = OMBIX_MEDIA_BLOCK;
        // The rendered file is used if it exists or no block is configured; otherwise the block,
        // of which only the first musicStreamBytes bytes are read.
        const std::string path = std::filesystem::exists(file) || block.empty() ? file : block;
        return readBytes(path, static_cast<size_t>(musicStreamBytes));
    }();
    return bytes;
}

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("ombix-soundtrack-" + std::to_string(getpid()) + "-" + name)).string();
}

struct Decoded {
    std::vector<int16_t> pcm;
    std::string messages;  // whatever the decoder printed
};

// Decodes with libmpg123 while its standard error goes to a file: a stream that decodes with
// warnings still returns sound, so the warnings are what tell.
Decoded decodeWatched(const uint8_t* data, size_t size) {
    Decoded d;
    // Flushing first keeps earlier buffered output out of the capture. File descriptor 2 is saved
    // with dup, pointed at a temporary file while decoding, then restored.
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* capture = std::tmpfile();
    dup2(fileno(capture), 2);
    d.pcm = decodeMp3(data, size);
    // A second flush pushes any buffered decoder messages into the file before descriptor 2 is
    // restored.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::rewind(capture);
    char buffer[512];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, capture)) > 0) d.messages.append(buffer, got);
    std::fclose(capture);
    return d;
}

const Decoded& played() {
    // Only the first musicPlayedBytes are decoded, the part that is handed to the player.
    static const Decoded d = decodeWatched(music().data(), static_cast<size_t>(musicPlayedBytes));
    return d;
}

const std::vector<float>& playedSound() {
    static const std::vector<float> sound = [] {
        std::vector<float> out(played().pcm.size());
        // Dividing by 32768 maps -32768 to -1, and 32767 to just under 1.
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(played().pcm[i]) / 32768.0f;
        return out;
    }();
    return sound;
}

// Samples are interleaved stereo, so there are two per frame.
int64_t playedFrames() { return static_cast<int64_t>(played().pcm.size() / 2); }

std::vector<Mp3Frame> parsedFrames() {
    std::vector<Mp3Frame> frames;
    parseMp3Frames(music().data(), music().size(), &frames);
    return frames;
}

double summaryValue(const std::string& report, const std::string& label) {
    // The last summary: FFmpeg may print one for a graph it set up and dropped first.
    const size_t summary = report.rfind("Summary:");
    if (summary == std::string::npos) return NAN;
    // The label is searched for only after the last summary; std::stod skips leading spaces, and a
    // missing summary or label gives NaN, which fails any comparison.
    const size_t at = report.find(label, summary);
    if (at == std::string::npos) return NAN;
    return std::stod(report.substr(at + label.size()));
}

// Six seconds of quiet noise with a loud burst, falling away in about 50 ms, at each of `bursts`
// (seconds), as the same 16-bit samples on both channels.
std::vector<int16_t> burstsInNoise(const std::vector<double>& bursts) {
    const int64_t frames = 6 * soundRate;
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    // A fixed seed and a linear congruential step make the noise the same on every call; reading
    // the state as signed and dividing by 2^31 gives a value in [-1, 1).
    uint32_t state = 12345;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
    };
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / soundRate;
        double v = 200.0 * noise();
        for (double b : bursts) {
            // Each burst adds noise 40 times the background, decaying with an 8 ms time constant
            // over 80 ms; at 50 ms it is down to 8000 × e^-6.25 ≈ 15, well under the background of
            // 200.
            if (t >= b && t < b + 0.08) v += 8000.0 * noise() * std::exp(-(t - b) / 0.008);
        }
        pcm[static_cast<size_t>(2 * i)] = pcm[static_cast<size_t>(2 * i + 1)] = static_cast<int16_t>(std::lround(v));
    }
    return pcm;
}

// The frame count is half the number of interleaved samples.
std::vector<float> fluxOf(const std::vector<int16_t>& pcm) { return spectralFlux(pcm.data(), static_cast<int64_t>(pcm.size() / 2)); }

}  // namespace

TEST(Salience, ABurstCountsForTheMomentsWithin30MillisecondsOfIt) {
    const std::vector<float> flux = fluxOf(burstsInNoise({3.0}));
    struct Case {
        double moment;
        bool standsOut;
    };
    // Moments within 20 ms of the burst must stand out, and moments 50 ms or more away must not.
    const Case cases[] = {{3.0, true}, {2.98, true}, {3.02, true}, {2.95, false}, {3.05, false}, {1.5, false}, {4.5, false}};
    for (const Case& c : cases) {
        const Salience s = measureSalience(flux, {c.moment})[0];
        SCOPED_TRACE("moment " + std::to_string(c.moment) + " s, salience " + std::to_string(s.ratio));
        if (c.standsOut) {
            EXPECT_GE(s.ratio, 2.0 * standsOut);
            // The offset points at the flux peak, so the moment plus the offset must fall within
            // 10 ms of the burst at 3 s.
            EXPECT_NEAR(c.moment + s.offset, 3.0, 0.010) << "the peak is the burst's attack";
        } else {
            EXPECT_LT(s.ratio, 2.0);
        }
    }
}

TEST(Salience, IsMeasuredAgainstTheMedianOfItsSurroundings) {
    // Bursts a quarter of a second apart fill a tenth of the frames around 3 s: they do not move the
    // median, so the one at 3 s stands out as much as a lone one. Against the mean it would not.
    std::vector<double> bursts;
    // The loop makes seventeen bursts, from 1.0 s to 5.0 s.
    for (double b = 1.0; b < 5.1; b += 0.25) bursts.push_back(b);
    const double lone = measureSalience(fluxOf(burstsInNoise({3.0})), {3.0})[0].ratio;
    const Salience busy = measureSalience(fluxOf(burstsInNoise(bursts)), {3.0})[0];
    EXPECT_NEAR(busy.ratio, lone, 0.15 * lone);
    // Silence is no background at all, and a moment past the end of the sound (a stream cut short)
    // is not measured.
    const std::vector<float> silent(2000, 0.0f);
    // Measuring against all-zero flux, past the end of six seconds of sound, or against empty flux
    // gives a ratio of 0.
    EXPECT_EQ(measureSalience(silent, {3.0})[0].ratio, 0.0);
    EXPECT_EQ(measureSalience(fluxOf(burstsInNoise({3.0})), {6.5})[0].ratio, 0.0);
    EXPECT_EQ(measureSalience({}, {3.0})[0].ratio, 0.0);
}

TEST(TimelineCues, ListEveryBoundaryAndEveryPassingEvent) {
    const std::vector<Cue> cues = timelineCues();
    std::vector<int> scenes, freezes, tiles;
    for (const Cue& c : cues) {
        if (c.kind == CueKind::scene) scenes.push_back(c.index);
        if (c.kind == CueKind::freeze) freezes.push_back(c.index);
        if (c.kind == CueKind::tile) tiles.push_back(c.index);
    }
    EXPECT_EQ(scenes.size(), 85u);
    // Entries whose time never passes get no cue, so 12 freezes and 30 tiles remain.
    EXPECT_EQ(freezes.size(), 12u) << "freeze entries 12 to 15 never pass";
    EXPECT_EQ(tiles.size(), 30u) << "tile entry 30 never passes";
    EXPECT_TRUE(std::is_sorted(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.time < b.time; }));
    // Entries 2 to 4 wait for entry 1 and pass with it.
    for (const Cue& c : cues) {
        if (c.kind == CueKind::tile && c.index >= 1 && c.index <= 4) {
            EXPECT_NEAR(c.time, 80.2, 1e-4) << "tile " << c.index;
        }
    }
    // Three cues share their time with another cue, so there are exactly three fewer distinct
    // times than cues.
    EXPECT_EQ(distinctCueTimes(cues).size(), cues.size() - 3);
}

TEST(SoundtrackStream, HasTheCataloguedSizesAndFrames) {
    ASSERT_EQ(static_cast<int64_t>(music().size()), musicStreamBytes);
    std::vector<Mp3Frame> frames;
    const size_t covered = parseMp3Frames(music().data(), music().size(), &frames);
    // The frames cover every byte except a trailing ID3v1 tag, which must begin with "TAG" and
    // fill the rest.
    EXPECT_EQ(static_cast<int64_t>(covered), musicFramesBytes);
    EXPECT_EQ(static_cast<int>(frames.size()), musicFrameCount);
    const uint8_t* tag = music().data() + musicFramesBytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag), 3), "TAG");
    EXPECT_EQ(musicStreamBytes - musicFramesBytes, id3v1Bytes);
}

TEST(SoundtrackStream, VbriHeaderGivesTheCountsAndTheTableOfContents) {
    const std::vector<Mp3Frame> frames = parsedFrames();
    ASSERT_EQ(static_cast<int>(frames.size()), musicFrameCount);
    VbriHeader h;
    // The VBRI header is read from the first frame alone, which carries no main data.
    ASSERT_TRUE(readVbriHeader(music().data(), static_cast<size_t>(frames[0].size), &h));
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(static_cast<int64_t>(h.streamBytes), musicFramesBytes);
    EXPECT_EQ(static_cast<int>(h.frameCount), musicFrameCount);
    EXPECT_EQ(frames[0].mainDataBits, 0) << "the header frame carries no sound";
    ASSERT_GT(h.tocEntries, 0);
    ASSERT_LE(h.tocEntries * h.tocFramesPerEntry, musicAudioFrames);
    // Every entry holds the bytes of its frames, to within the rounding of its scale.
    for (int e = 0; e < h.tocEntries; ++e) {
        int64_t bytes = 0;
        // Frame 0 is the header frame, so entry e covers frames 1 + e × tocFramesPerEntry onward;
        // each entry may differ from the frames' byte sum by at most tocScale.
        for (int f = 0; f < h.tocFramesPerEntry; ++f) bytes += frames[static_cast<size_t>(1 + e * h.tocFramesPerEntry + f)].size;
        EXPECT_NEAR(static_cast<double>(h.toc[static_cast<size_t>(e)]), static_cast<double>(bytes), h.tocScale) << "entry " << e;
    }
}

TEST(SoundtrackStream, AudioFramesAreSelfContainedWithQuietAncillaryBytes) {
    const std::vector<Mp3Frame> frames = parsedFrames();
    ASSERT_EQ(static_cast<int>(frames.size()), musicFrameCount);
    int inMainRange = 0;
    double kbps = 0.0;
    // The loop starts at 1 and so skips the header frame.
    for (size_t i = 1; i < frames.size(); ++i) {
        const Mp3Frame& f = frames[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_EQ(f.mainDataBegin, 0) << "borrows from the frame before";
        ASSERT_FALSE(f.crc);
        ASSERT_EQ(f.channelMode, 1) << "joint stereo";
        ASSERT_EQ(f.sampleRate, 44100);
        ASSERT_GE(f.bitrateKbps, 32);
        ASSERT_LE(f.bitrateKbps, 160);
        // Ancillary bytes start after the 4-byte frame header, 32 more bytes and the main data;
        // they must fit in the frame and be all zero.
        const size_t ancillary = f.offset + 4 + 32 + static_cast<size_t>(f.mainDataBytes);
        ASSERT_LE(ancillary, f.offset + static_cast<size_t>(f.size));
        ASSERT_TRUE(std::all_of(music().begin() + static_cast<long>(ancillary), music().begin() + static_cast<long>(f.offset + f.size),
                                [](uint8_t b) { return b == 0; }))
            << "ancillary bytes not cleared";
        kbps += f.bitrateKbps;
        if (f.bitrateKbps >= 80 && f.bitrateKbps <= 112) ++inMainRange;
    }
    // The average is over musicAudioFrames, the frames the loop visited, and must come within 3 of
    // 92 kbit/s.
    EXPECT_NEAR(kbps / musicAudioFrames, 92.0, 3.0);
    EXPECT_GT(inMainRange, musicAudioFrames / 2) << "most frames are of 80 to 112 kbit/s";
}

TEST(SoundtrackSound, PlayedPartDecodesToItsFullLengthWithoutWarnings) {
    EXPECT_EQ(played().messages, "");
    EXPECT_GE(static_cast<double>(playedFrames()) / soundRate, 556.3);
    // The header frame decodes to silence; the whole stream to every frame's samples.
    EXPECT_TRUE(std::all_of(played().pcm.begin(), played().pcm.begin() + 2 * mp3FrameSamples, [](int16_t s) { return s == 0; }));
    const Decoded whole = decodeWatched(music().data(), music().size());
    EXPECT_EQ(whole.messages, "");
    // Decoding the whole stream must give one frame's worth of samples for every frame, the header
    // frame included.
    EXPECT_EQ(static_cast<int64_t>(whole.pcm.size() / 2), static_cast<int64_t>(musicFrameCount) * mp3FrameSamples);
}

TEST(SoundtrackSound, StartsPromptlyAndHasFadedBeforeTheEnd) {
    const std::vector<int16_t>& pcm = played().pcm;
    // 330 / 32768 ≈ 0.01, which is -40 dBFS; the first sample above that must come within half a
    // second.
    const auto loud = std::find_if(pcm.begin(), pcm.end(), [](int16_t s) { return std::abs(s) > 330; });  // -40 dBFS
    ASSERT_NE(loud, pcm.end());
    EXPECT_LT(static_cast<double>((loud - pcm.begin()) / 2) / soundRate, 0.5);
    // The sample index is even, so it points at a frame's left sample; from 556.2 s on, every
    // sample must lie within ±1.
    const size_t silentFrom = static_cast<size_t>(556.2 * soundRate) * 2;
    ASSERT_LT(silentFrom, pcm.size());
    EXPECT_TRUE(std::all_of(pcm.begin() + static_cast<long>(silentFrom), pcm.end(), [](int16_t s) { return std::abs(s) <= 1; }));
}

TEST(SoundtrackSound, LoudnessAndTruePeakMeetTheTargets) {
    // FFmpeg's EBU R128 meter, an independent one, on exactly what the player is handed.
    const std::string path = tempPath("played.mp3");
    {
        std::ofstream out(path, std::ios::binary);
        // Exactly the played bytes are written, so FFmpeg measures what the player gets; 2>&1
        // brings its report, written to standard error, into the pipe.
        out.write(reinterpret_cast<const char*>(music().data()), static_cast<std::streamsize>(musicPlayedBytes));
    }
    const std::string command = "ffmpeg -nostdin -nostats -hide_banner -i '" + path +
                                "' -filter_complex ebur128=peak=true -f null - 2>&1";
    std::string report;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) report.append(buffer, got);
    pclose(pipe);
    std::filesystem::remove(path);
    const double integrated = summaryValue(report, "I:");
    const double truePeak = summaryValue(report, "Peak:");
    // Integrated loudness must be -14 LUFS ± 2 and the true peak at most -1 dB; a failure prints
    // the report from its summary on.
    EXPECT_NEAR(integrated, -14.0, 2.0) << report.substr(report.find("Summary:") == std::string::npos ? 0 : report.find("Summary:"));
    EXPECT_LE(truePeak, -1.0);
    // Our own meter agrees.
    const LoudnessReport own = measureLoudness(playedSound().data(), playedFrames());
    EXPECT_NEAR(own.integratedLufs, integrated, 0.3);
    EXPECT_LE(own.truePeakDb, -1.0);
    const auto peak = std::max_element(played().pcm.begin(), played().pcm.end(),
                                       [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
    // std::abs promotes to int, so -32768 gives 32768 and also counts as clipped.
    EXPECT_LT(std::abs(*peak), 32767) << "clipped samples";
}

TEST(SoundtrackSound, HasStereoWidthBassAndAir) {
    const std::vector<float>& x = playedSound();
    // Side against mid, and the shares of the sound below 150 Hz and above 8 kHz (two-pole
    // filters made of one-pole stages).
    const double low = 1.0 - std::exp(-2.0 * 3.14159265358979 * 150.0 / soundRate);
    const double high = 1.0 - std::exp(-2.0 * 3.14159265358979 * 8000.0 / soundRate);
    double mid = 0.0, side = 0.0, bass = 0.0, air = 0.0;
    double l1 = 0.0, l2 = 0.0, h1 = 0.0, h2 = 0.0;
    for (int64_t i = 0; i < playedFrames(); ++i) {
        const double m = 0.5 * (x[static_cast<size_t>(2 * i)] + x[static_cast<size_t>(2 * i + 1)]);
        const double s = 0.5 * (x[static_cast<size_t>(2 * i)] - x[static_cast<size_t>(2 * i + 1)]);
        mid += m * m;
        side += s * s;
        l1 += low * (m - l1);
        l2 += low * (l1 - l2);
        bass += l2 * l2;
        h1 += high * (m - h1);
        const double once = m - h1;
        h2 += high * (once - h2);
        const double twice = once - h2;
        air += twice * twice;
    }
    // Side, bass and air are expressed in dB relative to the energy of the mid signal.
    const double sideDb = 10.0 * std::log10(side / mid);
    const double bassDb = 10.0 * std::log10(bass / mid);
    const double airDb = 10.0 * std::log10(air / mid);
    EXPECT_GT(sideDb, -24.0) << "too narrow";
    EXPECT_LT(sideDb, -6.0) << "too wide";
    EXPECT_GT(bassDb, -10.0) << "no bass";
    EXPECT_GT(airDb, -40.0) << "no air";
}

TEST(SoundtrackSound, EveryCueHasAnOnsetWithin30Milliseconds) {
    const std::vector<double> times = distinctCueTimes(timelineCues());
    // Onset strength is checked within 30 ms of every distinct cue time, and each check must show
    // a peak at least twice its surroundings.
    const std::vector<OnsetCheck> checks = checkOnsets(onsetStrength(playedSound().data(), playedFrames()), times, 0.030);
    ASSERT_EQ(checks.size(), times.size());
    for (const OnsetCheck& c : checks) {
        EXPECT_GE(c.margin, 2.0) << "no clear onset near " << c.time << " s (strongest " << c.margin << "x at "
                                 << c.offset * 1000.0 << " ms)";
    }
}

TEST(SoundtrackSound, EveryMomentOfTheCutStandsOutAndOrdinaryMomentsDoNot) {
    const CutSalience s = measureCutSalience(played().pcm);
    // There is one cue result per distinct cue time and exactly ordinaryMoments ordinary results.
    ASSERT_EQ(s.cues.size(), distinctCueTimes(timelineCues()).size());
    ASSERT_EQ(s.ordinary.size(), static_cast<size_t>(ordinaryMoments));
    std::string weak;
    for (const Salience& m : s.cues) {
        if (m.ratio < standsOut) weak += " " + std::to_string(m.time) + " s (" + std::to_string(m.ratio) + "x)";
    }
    // At least 95 % of the cues at 2.5x the median flux around them, and an ordinary moment of the
    // music stands out like that by chance only now and then (28 % before the cues were accented).
    EXPECT_GE(countAtLeast(s.cues, standsOut) * 100, static_cast<int>(s.cues.size()) * 95) << "below 2.5x:" << weak;
    EXPECT_LE(countAtLeast(s.ordinary, standsOut) * 100, ordinaryMoments * 35);
}

TEST(SoundtrackProgram, MakesTheSameBytesAgain) {
    const std::string path = tempPath("again.mp3");
    const std::string command = std::string("'") + OMBIX_SOUNDTRACK_PROGRAM + "' '" + path + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Reading one byte past the catalogued size catches output that is too long, and mismatch
    // reports the first byte that differs.
    const std::vector<uint8_t> again = readBytes(path, static_cast<size_t>(musicStreamBytes) + 1);
    std::filesystem::remove(path);
    ASSERT_EQ(again.size(), music().size());
    const auto differ = std::mismatch(again.begin(), again.end(), music().begin());
    EXPECT_TRUE(differ.first == again.end()) << "first difference at byte " << (differ.first - again.begin());
}
