/*
 * Tests the music player against an independent decode of generated MP3s: the length, PCM reads at
 * any byte range, the position heard under a stepped, a wall-clock and an SDL back end, seeks, the
 * sample window, and the errors and fallbacks of opening. A test picks a back end with
 * audioSetBackend, then calls audioOpen, audioStart, audioOpenStream and audioPlayFrom; the
 * position moves only once output is started and the music plays. The player's state is global, so
 * the fixture's TearDown resets it for the next test. Positions and lengths are PCM bytes, 4 per
 * sample frame and 176400 per second, as the look-ahead numbers show.
 */
#include "audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decoder.h"
#include "testmp3.h"

namespace {

// The window is 480 16-bit samples, 960 bytes, compared byte for byte with the reference PCM.
constexpr int windowSamples = 480;
constexpr uint32_t windowBytes = windowSamples * 2;
// One MPEG frame of 1152 sample frames at 4 bytes each; stream lengths are whole multiples of it,
// and seek targets are built from it.
constexpr uint32_t frameBytes = 1152 * 4;

struct TestStream {
    const char* name;
    std::vector<uint8_t> mp3;
    std::vector<uint8_t> pcm;  // decoded independently
};

// Variable bit rate, the same behind a VBRI header frame, and 32 kbit/s, where the bit reservoir
// reaches furthest back and seeks are hardest to get exact.
const std::vector<TestStream>& testStreams() {
    // Built on first use and kept for the whole run, so each stream is encoded and decoded once
    // however many tests ask for it.
    static const std::vector<TestStream> streams = [] {
        std::vector<TestStream> all;
        const std::vector<uint8_t> vbr = encodeTones(4.0, 0);
        const std::vector<uint8_t> low = encodeTones(3.0, 32);
        all.push_back({"vbr", vbr, decodeWhole(vbr)});
        // The VBRI header is given the frame count of the plain stream's decode; its own frame
        // decodes as one frame of silence, which the length test checks.
        const std::vector<uint8_t> vbri = withVbriHeader(vbr, static_cast<uint32_t>(decodeWhole(vbr).size() / frameBytes));
        all.push_back({"vbri", vbri, decodeWhole(vbri)});
        all.push_back({"cbr32", low, decodeWhole(low)});
        return all;
    }();
    return streams;
}

const TestStream& streamNamed(const std::string& name) {
    for (const TestStream& s : testStreams()) {
        if (name == s.name) return s;
    }
    // An unknown name throws, failing the test instead of testing the wrong stream.
    throw std::runtime_error(name);
}

std::vector<uint8_t> expectedAt(const TestStream& s, uint64_t position, uint32_t bytes) {
    // Bytes past the decoded end stay zero, matching the silence after the end: at pcm.size()
    // minus 2 a 960-byte window holds 2 decoded bytes and 958 zeros.
    std::vector<uint8_t> out(bytes, 0);
    for (uint32_t i = 0; i < bytes && position + i < s.pcm.size(); ++i) out[i] = s.pcm[position + i];
    return out;
}

// The index of the first byte that differs (or where the shorter one ends), -1 when both agree.
long firstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected) {
    const auto [a, b] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    // The ranges agree only when both end together; otherwise the mismatch index is returned,
    // which for a shorter got is its length.
    if (a == got.end() && b == expected.end()) return -1;
    return static_cast<long>(a - got.begin());
}

// The sound being heard now, as bytes.
std::vector<uint8_t> windowNow() {
    int16_t samples[windowSamples];
    std::fill_n(samples, windowSamples, int16_t{-21589});  // 0xABAB: what no read wrote
    audioSampleWindow(samples, windowSamples);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(samples);
    return std::vector<uint8_t>(bytes, bytes + windowBytes);
}

uint32_t size32(const std::vector<uint8_t>& bytes) { return static_cast<uint32_t>(bytes.size()); }

class Audio : public ::testing::Test {
protected:
    // Closes output and stream, restores the wall-clock back end and points it at the real clock
    // again, undoing whatever the test set.
    void TearDown() override {
        audioClose();
        audioSetBackend(wallClockAudio());
        audioSetWallClockSource(nullptr);
    }

    // The stepped clock, output started, the music over mp3 playing from its start.
    void playStepped(const std::vector<uint8_t>& mp3) {
        audioSetBackend(steppedAudio());
        EXPECT_TRUE(audioOpen());
        audioStart();
        EXPECT_EQ(audioOpenStream(mp3.data(), size32(mp3)), audioErrorNone);
        audioPlayFrom(0);
    }
};

TEST_F(Audio, LengthCountsEveryFrameAndTheVbriFrameAsSilence) {
    const TestStream& vbr = streamNamed("vbr");
    const TestStream& vbri = streamNamed("vbri");
    ASSERT_EQ(vbri.pcm.size(), vbr.pcm.size() + frameBytes);
    for (const TestStream& s : testStreams()) {
        SCOPED_TRACE(s.name);
        playStepped(s.mp3);
        EXPECT_EQ(audioLength(), s.pcm.size());
        EXPECT_EQ(s.pcm.size() % frameBytes, 0u);
        audioClose();
    }
    playStepped(vbri.mp3);
    std::vector<uint8_t> first(frameBytes, 0xAB);
    audioReadPcm(0, first.data(), frameBytes);
    // The VBRI frame reads as zeros although the buffer began as 0xAB, so the bytes were written,
    // not skipped.
    EXPECT_EQ(first, std::vector<uint8_t>(frameBytes, 0));
    std::vector<uint8_t> rest(vbr.pcm.size());
    audioReadPcm(frameBytes, rest.data(), size32(rest));
    EXPECT_EQ(firstDifference(rest, std::vector<uint8_t>(vbri.pcm.begin() + frameBytes, vbri.pcm.end())), -1);
    // The rest is the stream without the header, to within one step: the silent frame moves the
    // generic synthesis routine's summing order one frame on, which may round a sample otherwise.
    int worst = 0;
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
        // Samples are rebuilt little-endian from byte pairs, keeping the largest absolute
        // difference.
        const int got = static_cast<int16_t>(rest[i] | rest[i + 1] << 8);
        const int plain = static_cast<int16_t>(vbr.pcm[i] | vbr.pcm[i + 1] << 8);
        worst = std::max(worst, std::abs(got - plain));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(Audio, MeasuringALengthNeedsNoOutputAndAgreesWithTheStream) {
    for (const TestStream& s : testStreams()) {
        SCOPED_TRACE(s.name);
        // Measuring needs no open output or stream; bytes that are not MP3, and a null pointer,
        // give audioInvalid.
        EXPECT_EQ(audioMeasureLength(s.mp3.data(), static_cast<uint32_t>(s.mp3.size())), s.pcm.size());
    }
    const std::vector<uint8_t> notMp3(20000, 0x55);
    EXPECT_EQ(audioMeasureLength(notMp3.data(), static_cast<uint32_t>(notMp3.size())), audioInvalid);
    EXPECT_EQ(audioMeasureLength(nullptr, 10), audioInvalid);
}

// Virtual time in microseconds, read by the wall clock once virtualClock is its source; tests move
// time by adding to it.
uint64_t virtualMicroseconds = 0;
uint64_t virtualClock() { return virtualMicroseconds; }

// The wall clock on a virtual time source moves exactly with it, also across a seek, and stays at
// the end.
TEST_F(Audio, TheWallClockFollowsTheSourceItIsGiven) {
    const TestStream& s = streamNamed("vbr");
    // Starting at 5 s shows the position counts from the audioPlayFrom call, not from the source's
    // zero.
    virtualMicroseconds = 5'000'000;
    audioSetWallClockSource(virtualClock);
    audioSetBackend(wallClockAudio());
    ASSERT_TRUE(audioOpen());
    audioStart();
    ASSERT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorNone);
    virtualMicroseconds += 1'000'000;
    EXPECT_EQ(audioPositionHeard(), 0u) << "nothing moves before the music plays";
    audioPlayFrom(0);
    EXPECT_EQ(audioPositionHeard(), 0u);
    virtualMicroseconds += 1'000'000;
    EXPECT_EQ(audioPositionHeard(), musicBytesPerSecond);
    audioSeek(40000);
    virtualMicroseconds += 500'000;
    // Time after a seek counts from the seek target: 40000 plus half a second of bytes.
    EXPECT_EQ(audioPositionHeard(), 40000u + musicBytesPerSecond / 2);
    virtualMicroseconds += 60'000'000;
    // 60 s more lies far beyond the 4 s stream, so the position holds at its length.
    EXPECT_EQ(audioPositionHeard(), audioLength());
}

// A frame seen later reads the position heard then; the reads never go back, however far each
// looks ahead, until a seek; the end holds.
TEST_F(Audio, ThePositionAheadRunsOnFromThePositionHeard) {
    const TestStream& s = streamNamed("vbr");
    virtualMicroseconds = 5'000'000;
    audioSetWallClockSource(virtualClock);
    audioSetBackend(wallClockAudio());
    ASSERT_TRUE(audioOpen());
    audioStart();
    ASSERT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorNone);
    EXPECT_EQ(audioPositionHeardIn(20'000), 0u) << "before the music plays nothing is ahead";
    audioPlayFrom(0);
    virtualMicroseconds += 1'000'000;
    EXPECT_EQ(audioPositionHeardIn(20'000), musicBytesPerSecond + 3528);  // 20 ms: 882 sample frames
    EXPECT_EQ(audioPositionHeardIn(10), musicBytesPerSecond + 3528) << "a shorter look ahead does not go back";
    EXPECT_EQ(audioPositionHeard(), musicBytesPerSecond + 3528);
    virtualMicroseconds += 1'000'000;
    // By now the clock has passed the earlier look-ahead, so the plain read gives 2 s of bytes.
    EXPECT_EQ(audioPositionHeard(), 2 * musicBytesPerSecond);
    audioSeek(40000);
    EXPECT_EQ(audioPositionHeard(), 40000u) << "a seek takes the reads back";
    // 5 ms at 44100 Hz is 220.5 sample frames; 220 frames make 880 bytes.
    EXPECT_EQ(audioPositionHeardIn(5'000), 40000u + 880);  // 220.5 sample frames, rounded down
    // An hour's look-ahead clamps at the length.
    EXPECT_EQ(audioPositionHeardIn(3'600'000'000), audioLength());
}

TEST_F(Audio, TheSteppedClockDoesNotLookAhead) {
    playStepped(streamNamed("vbr").mp3);
    // On the stepped clock only audioAdvance moves the position; 7056 bytes are 1764 sample
    // frames, 40 ms.
    ASSERT_TRUE(audioAdvance(7056));
    EXPECT_EQ(audioPositionHeardIn(50'000), 7056u);
    int16_t ahead[windowSamples];
    int16_t now[windowSamples];
    audioSampleWindow(ahead, windowSamples, 50'000);
    audioSampleWindow(now, windowSamples);
    EXPECT_TRUE(std::equal(ahead, ahead + windowSamples, now));
}

TEST_F(Audio, SteppedClockGivesTheDecodedSoundAtEveryPositionToTheEnd) {
    for (const TestStream& s : testStreams()) {
        SCOPED_TRACE(s.name);
        playStepped(s.mp3);
        const uint32_t length = audioLength();
        // Frames of uneven length, as a show running at an uneven rate would read them.
        const uint32_t steps[] = {2940, 4, 735 * 4, 12000, 1764, 0, 7056, 40000};
        uint32_t expected = 0;
        // Every step is a multiple of 4, so each expected position starts a sample frame; the last
        // step may overshoot, and min clamps it to the length the position is checked against.
        for (int frame = 0; expected < length; ++frame) {
            EXPECT_EQ(firstDifference(windowNow(), expectedAt(s, expected, windowBytes)), -1) << "at " << expected;
            EXPECT_EQ(audioPositionHeard(), expected);
            const uint32_t step = steps[frame % 8];
            ASSERT_TRUE(audioAdvance(step));
            expected = std::min(length, expected + step);
        }
        EXPECT_EQ(audioPositionHeard(), length);
        // At the end the window is written as silence, all zeros, not left at its 0xAB fill.
        EXPECT_EQ(windowNow(), std::vector<uint8_t>(windowBytes, 0));
        audioAdvance(100000);
        EXPECT_EQ(audioPositionHeard(), length);
        audioClose();
    }
}

TEST_F(Audio, SeeksLandOnTheSampleFrameInAnyOrder) {
    for (const TestStream& s : testStreams()) {
        SCOPED_TRACE(s.name);
        playStepped(s.mp3);
        const uint32_t length = audioLength();
        struct Seek {
            uint32_t to;
            uint32_t lands;
        };
        // Targets go forward and back in any order; each must land on the expected byte and show
        // the decoded sound there, an unaligned target rounding down, e.g. 1001 to 1000.
        const Seek seeks[] = {
            {length / 2, length / 2 / 4 * 4},
            {4, 4},
            {frameBytes - 4, frameBytes - 4},
            {frameBytes, frameBytes},
            {length / 3 + 1, (length / 3 + 1) / 4 * 4},  // inside a sample frame: its start
            {0, 0},
            {length - 8, length - 8},
            {17 * frameBytes + 1236, 17 * frameBytes + 1236},
            {16 * frameBytes, 16 * frameBytes},  // a little back
            // Targets in each of the four frame positions the synthesis ring can be in.
            {41 * frameBytes + 400, 41 * frameBytes + 400},
            {22 * frameBytes, 22 * frameBytes},
            {63 * frameBytes + 4, 63 * frameBytes + 4},
            {80 * frameBytes + 4000, 80 * frameBytes + 4000},
            {length + 4000, length},              // beyond the end: the end
            {93162305, length},
        };
        for (const Seek& seek : seeks) {
            audioSeek(seek.to);
            EXPECT_EQ(audioPositionHeard(), seek.lands) << "seek to " << seek.to;
            EXPECT_EQ(firstDifference(windowNow(), expectedAt(s, seek.lands, windowBytes)), -1) << "seek to " << seek.to;
        }
        audioClose();
    }
}

TEST_F(Audio, ReadPcmServesAnyByteRangeWithoutMovingTheClock) {
    const TestStream& s = streamNamed("cbr32");
    playStepped(s.mp3);
    const uint32_t length = audioLength();
    ASSERT_TRUE(audioAdvance(40000));
    struct Range {
        uint32_t from;
        uint32_t bytes;
    };
    // The whole stream, 10 bytes from 6, 1000 bytes of which 900 lie past the end, a range
    // starting inside a frame, and 3 bytes starting inside a sample frame; each read reports the
    // full count asked for, past-end bytes zero.
    const Range ranges[] = {{0, length}, {6, 10}, {length - 100, 1000}, {3 * frameBytes + 2, 5880}, {1, 3}};
    for (const Range& r : ranges) {
        std::vector<uint8_t> got(r.bytes, 0xAB);
        EXPECT_EQ(audioReadPcm(r.from, got.data(), r.bytes), r.bytes);
        EXPECT_EQ(firstDifference(got, expectedAt(s, r.from, r.bytes)), -1) << r.from << "+" << r.bytes;
    }
    // None of the reads moved the position heard.
    EXPECT_EQ(audioPositionHeard(), 40000u);
}

TEST_F(Audio, OnlyTheGivenBytesAreRead) {
    const TestStream& s = streamNamed("vbr");
    // Cut in the middle of a frame, and stored right behind unrelated bytes: exactly sized buffers let
    // the sanitizers catch a read past either end.
    const size_t kept = s.mp3.size() - 150;
    // Dropping 150 bytes cuts the last frame short, so the reference decode of the cut bytes is
    // shorter than the whole stream.
    const std::vector<uint8_t> cut(s.mp3.begin(), s.mp3.begin() + static_cast<long>(kept));
    const std::vector<uint8_t> expected = decodeWhole(cut);
    // Unrelated 0xFF bytes sit before the stream, and the vector ends exactly where the stream
    // does.
    std::vector<uint8_t> stored(37 + kept, 0xFF);
    std::copy(cut.begin(), cut.end(), stored.begin() + 37);

    // No audioStart here: opening a stream and reading PCM need open output only.
    audioSetBackend(steppedAudio());
    ASSERT_TRUE(audioOpen());
    ASSERT_EQ(audioOpenStream(stored.data() + 37, static_cast<uint32_t>(kept)), audioErrorNone);
    ASSERT_EQ(audioLength(), expected.size());
    EXPECT_LT(expected.size(), s.pcm.size());
    std::vector<uint8_t> all(expected.size() + 400);
    audioReadPcm(0, all.data(), size32(all));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin()));
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + static_cast<long>(expected.size()), all.end()), std::vector<uint8_t>(400, 0));
}

TEST_F(Audio, BeforeThePlayThePositionIsZeroAndTheSoundSilent) {
    const TestStream& s = streamNamed("vbr");
    audioSetBackend(steppedAudio());
    ASSERT_TRUE(audioOpen());
    ASSERT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorNone);
    audioPlayFrom(0);
    // Played but not started, the stepped clock refuses to advance.
    EXPECT_FALSE(audioAdvance(4000)) << "the stepped clock waits for output to start";
    audioClose();

    ASSERT_TRUE(audioOpen());
    audioStart();
    ASSERT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorNone);
    EXPECT_FALSE(audioAdvance(4000)) << "and for the music to play";
    EXPECT_EQ(audioPositionHeard(), 0u);
    // Started but not playing, the window is still written, as silence.
    EXPECT_EQ(windowNow(), std::vector<uint8_t>(windowBytes, 0));
    // audioPlayFrom starts the position at its argument.
    audioPlayFrom(8000);
    EXPECT_EQ(audioPositionHeard(), 8000u) << "it plays from where it was asked to";
    EXPECT_TRUE(audioAdvance(4000));
    EXPECT_EQ(audioPositionHeard(), 12000u);
    EXPECT_EQ(firstDifference(windowNow(), expectedAt(s, 12000, windowBytes)), -1);
}

// Without a stream nothing is read or moved; opening one needs open output, one at a time, and bytes
// that decode to the music's rate.
TEST_F(Audio, FailuresLeaveNoStreamAndSayWhy) {
    const TestStream& s = streamNamed("vbr");
    audioSetBackend(steppedAudio());
    // Before audioOpen a stream is refused as audioErrorNotOpen.
    EXPECT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorNotOpen);
    ASSERT_TRUE(audioOpen());
    audioStart();

    const std::vector<uint8_t> text(5000, 'x');
    // A 16 kHz encoding, refused because it is not the music's rate.
    const std::vector<uint8_t> slow = encodeTones(1.0, 32, 16000);
    struct Refused {
        const char* what;
        const uint8_t* data;
        uint32_t length;
    };
    const Refused refused[] = {
        {"no bytes", s.mp3.data(), 0},
        {"null", nullptr, 100},
        {"not MPEG audio", text.data(), size32(text)},
        {"16 kHz", slow.data(), size32(slow)},
    };
    // After each refusal every query gives audioInvalid, play, seek and advance do nothing, and
    // the window is not even written, unlike the zeros of a started stream that is not playing.
    for (const Refused& r : refused) {
        EXPECT_EQ(audioOpenStream(r.data, r.length), audioErrorFormat) << r.what;
        EXPECT_EQ(audioLength(), audioInvalid) << r.what;
        EXPECT_EQ(audioPositionHeard(), audioInvalid) << r.what;
        std::vector<uint8_t> pcm(16, 0xAB);
        EXPECT_EQ(audioReadPcm(0, pcm.data(), 16), audioInvalid) << r.what;
        audioPlayFrom(0);
        audioSeek(4000);
        EXPECT_FALSE(audioAdvance(4000)) << r.what;
        EXPECT_EQ(windowNow(), std::vector<uint8_t>(windowBytes, 0xAB)) << "the window is left as it is";
    }

    ASSERT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorNone);
    // A second stream while one is open is refused as busy, and the first stays open.
    EXPECT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorBusy);
    EXPECT_EQ(audioLength(), s.pcm.size());
    audioClose();
    EXPECT_EQ(audioLength(), audioInvalid) << "closed with the output";
    ASSERT_TRUE(audioOpen());
    EXPECT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorNone) << "and opened again";
}

// What the start-up checks: libmpg123's generic decoder, then the back end's own libraries.
TEST_F(Audio, TheLibraryCheckSaysWhatIsMissing) {
    // Without an argument the check looks for pinnedDecoder; a name the library lacks gives a
    // sentence naming it.
    EXPECT_EQ(decoderCheckLibrary(), nullptr) << "this machine's libmpg123 has its " << pinnedDecoder << " decoder";
    const char* why = decoderCheckLibrary("no-such-routine");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(std::string(why), "libmpg123 has no no-such-routine decoder, which gives the same sound on every machine");

    audioSetBackend(steppedAudio());
    EXPECT_EQ(audioCheckLibraries(), nullptr);
    AudioBackend checked = steppedAudio();
    // audioCheckLibraries passes on what the back end's checkLibraries hook returns, here a
    // replaced one.
    checked.checkLibraries = [] { return "an old library"; };
    audioSetBackend(checked);
    ASSERT_NE(audioCheckLibraries(), nullptr);
    EXPECT_EQ(std::string(audioCheckLibraries()), "an old library");
    audioSetBackend(sdlAudio());
    EXPECT_EQ(audioCheckLibraries(), nullptr) << "the SDL found is not older than the one built with";
}

// A back end that cannot open fails audioOpen, or leaves the music on the wall clock with one line.
TEST_F(Audio, OutputThatCannotOpenFailsOrFallsBackToTheWallClock) {
    AudioBackend broken = steppedAudio();
    // An open hook that fails and gives its reason through the string pointer.
    broken.open = [](bool, std::string* why) {
        *why = "no output here";
        return false;
    };
    audioSetBackend(broken);
    EXPECT_FALSE(audioOpen());
    // With the wall-clock fallback the same failure still opens, prints the reason in one line and
    // switches the back end in use.
    audioSetBackend(broken, AudioFallback::wallClock);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(audioOpen());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "audio: no output here; the music plays silently, timed by the wall clock\n");
    EXPECT_EQ(&audioBackendInUse(), &wallClockAudio());
    audioClose();
    EXPECT_EQ(&audioBackendInUse(), &broken) << "the choice outlives the close";
}

// SDL's dummy driver stands in for a sound card here.
class AudioOnSdl : public Audio {
protected:
    // The dummy driver is chosen through the environment before each test and removed again after
    // the base TearDown.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override {
        Audio::TearDown();
        unsetenv("SDL_AUDIODRIVER");
    }
};

// SDL's dummy driver keeps no time: the sound card falls back to the wall clock, which keeps it to the
// sample frame over half a minute of (virtual) time, reading time in uneven steps, and follows the
// real clock when given none.
TEST_F(AudioOnSdl, TheDummyDriverFallsBackToTheWallClockWhichKeepsTime) {
    const TestStream& s = streamNamed("vbr");
    // 40 s outlasts the 30 s of virtual time below, so the end never clamps the check.
    const std::vector<uint8_t> longer = repeatStream(s.mp3, 10);  // 40 s
    audioSetBackend(sdlAudio(), AudioFallback::wallClock);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(audioOpen());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(&audioBackendInUse(), &wallClockAudio());
    EXPECT_NE(said.find("dummy"), std::string::npos) << said;
    // The first newline is the last character, so the notice is exactly one line.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;

    virtualMicroseconds = 1'000'000;
    audioSetWallClockSource(virtualClock);
    audioStart();
    ASSERT_EQ(audioOpenStream(longer.data(), size32(longer)), audioErrorNone);
    audioPlayFrom(0);
    const uint64_t begin = virtualMicroseconds;
    // Uneven steps from 1 µs to 100 ms; one cycle of six adds 124700 µs.
    const uint64_t steps[] = {3000, 1, 16667, 4999, 33, 100000};
    uint32_t last = 0;
    for (int i = 0; virtualMicroseconds - begin < 30'000'000; ++i) {
        virtualMicroseconds += steps[i % 6];
        const uint64_t elapsed = virtualMicroseconds - begin;
        const uint32_t position = audioPositionHeard();
        // The position follows the total elapsed time, floored to whole sample frames: after 3000
        // µs, 3000 × 44100 / 1000000 = 132.3 gives 132 frames, 528 bytes; rounding each step and
        // adding would drift.
        ASSERT_EQ(position, elapsed * musicSampleRate / 1'000'000 * musicBytesPerSampleFrame) << elapsed << " us";
        ASSERT_GE(position, last);
        last = position;
    }
    audioSeek(1000000);
    EXPECT_EQ(audioPositionHeard(), 1000000u);

    // A null source returns the wall clock to real time.
    audioSetWallClockSource(nullptr);
    audioSeek(0);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint32_t heard = audioPositionHeard();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At least the 50 ms slept, less one sample frame of rounding, and at most the time measured
    // after the read, plus one sample frame.
    EXPECT_GE(heard, 0.05 * musicBytesPerSecond - 4);
    EXPECT_LE(heard, seconds * musicBytesPerSecond + 4);
}

// Without a fallback the sound card takes any driver, the dummy one too.
TEST_F(AudioOnSdl, TheDeviceClockPlaysSeeksAndShowsWhatItPlays) {
    const TestStream& s = streamNamed("vbr");
    audioSetBackend(sdlAudio());
    ASSERT_TRUE(audioOpen());
    EXPECT_EQ(&audioBackendInUse(), &sdlAudio());
    audioStart();
    ASSERT_EQ(audioOpenStream(s.mp3.data(), size32(s.mp3)), audioErrorNone);
    EXPECT_EQ(audioPositionHeard(), 0u);
    audioPlayFrom(0);

    // The window read between two position reads is the decoded sound at a position between them.
    auto windowBetweenReads = [&](uint32_t* before, uint32_t* after) {
        *before = audioPositionHeard();
        const std::vector<uint8_t> window = windowNow();
        *after = audioPositionHeard();
        // Tries every sample-frame position from before to after; a match means the window was
        // taken at a position between the two reads.
        for (uint32_t p = *before; p <= *after; p += 4) {
            if (window == expectedAt(s, p, windowBytes)) return true;
        }
        return false;
    };
    uint32_t last = 0;
    int decreases = 0;
    int unmatched = 0;
    uint32_t before = 0;
    uint32_t after = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls until a quarter second, 44100 bytes, has been heard, or 20 s of real time have passed.
    while (last < 44100 && std::chrono::steady_clock::now() < giveUp) {
        unmatched += !windowBetweenReads(&before, &after);
        // Counts any read below the previous one, within a call or between calls.
        decreases += before < last || after < before;
        last = after;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(last, 44100u) << "the clock moves";
    EXPECT_EQ(decreases, 0);
    EXPECT_EQ(unmatched, 0);

    // One byte past a sample frame's start, 2 s in; afterwards the position is at least that
    // frame's start, since the device clock may already have moved on.
    const uint32_t target = 2 * musicBytesPerSecond + 1;
    audioSeek(target);
    EXPECT_GE(audioPositionHeard(), target - 1);
    EXPECT_TRUE(windowBetweenReads(&before, &after));
    EXPECT_GE(before, target - 1);
}

}  // namespace
