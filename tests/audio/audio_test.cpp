#include "audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testmp3.h"

namespace {

constexpr uint32_t windowBytes = 960;
constexpr uint32_t frameBytes = 1152 * 4;

struct TestStream {
    const char* name;
    std::vector<uint8_t> mp3;
    std::vector<uint8_t> pcm;  // decoded independently
};

// Variable bit rate, the same behind a VBRI header frame, and 32 kbit/s, where the bit reservoir
// reaches furthest back and seeks are hardest to get exact.
const std::vector<TestStream>& testStreams() {
    static const std::vector<TestStream> streams = [] {
        std::vector<TestStream> all;
        const std::vector<uint8_t> vbr = encodeTones(4.0, 0);
        const std::vector<uint8_t> low = encodeTones(3.0, 32);
        all.push_back({"vbr", vbr, decodeWhole(vbr)});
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
    throw std::runtime_error(name);
}

std::vector<uint8_t> expectedAt(const TestStream& s, uint64_t position, uint32_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    for (uint32_t i = 0; i < bytes && position + i < s.pcm.size(); ++i) out[i] = s.pcm[position + i];
    return out;
}

// The index of the first byte that differs (or where the shorter one ends), -1 when both agree.
long firstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected) {
    const auto [a, b] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    if (a == got.end() && b == expected.end()) return -1;
    return static_cast<long>(a - got.begin());
}

std::vector<uint8_t> windowNow(AudioStream stream) {
    std::vector<uint8_t> window(windowBytes, 0xAB);
    EXPECT_EQ(audioChannelGetData(stream, window.data(), windowBytes), windowBytes);
    return window;
}

class Audio : public ::testing::Test {
protected:
    void TearDown() override { audioFree(); }

    // The stepped clock, output started, one stream over mp3 playing.
    AudioStream playStepped(const std::vector<uint8_t>& mp3) {
        audioSelectBackend(AudioBackend::stepped);
        EXPECT_TRUE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
        EXPECT_TRUE(audioStart());
        const AudioStream stream = audioStreamCreateMemory(mp3.data(), 0, static_cast<uint32_t>(mp3.size()), 0x20000);
        EXPECT_NE(stream, 0u) << audioErrorGetCode();
        EXPECT_TRUE(audioStreamPlay(stream));
        return stream;
    }
};

TEST_F(Audio, LengthCountsEveryFrameAndTheVbriFrameAsSilence) {
    const TestStream& vbr = streamNamed("vbr");
    const TestStream& vbri = streamNamed("vbri");
    ASSERT_EQ(vbri.pcm.size(), vbr.pcm.size() + frameBytes);
    for (const TestStream& s : testStreams()) {
        SCOPED_TRACE(s.name);
        const AudioStream stream = playStepped(s.mp3);
        EXPECT_EQ(audioStreamGetLength(stream), s.pcm.size());
        EXPECT_EQ(s.pcm.size() % frameBytes, 0u);
        audioFree();
    }
    const AudioStream stream = playStepped(vbri.mp3);
    std::vector<uint8_t> first(frameBytes, 0xAB);
    audioStreamReadPcm(stream, 0, first.data(), frameBytes);
    EXPECT_EQ(first, std::vector<uint8_t>(frameBytes, 0));
    std::vector<uint8_t> rest(vbr.pcm.size());
    audioStreamReadPcm(stream, frameBytes, rest.data(), static_cast<uint32_t>(rest.size()));
    EXPECT_EQ(firstDifference(rest, std::vector<uint8_t>(vbri.pcm.begin() + frameBytes, vbri.pcm.end())), -1);
    // The rest is the stream without the header, to within one step: the silent frame moves the
    // generic synthesis routine's summing order one frame on, which may round a sample otherwise.
    int worst = 0;
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
        const int got = static_cast<int16_t>(rest[i] | rest[i + 1] << 8);
        const int plain = static_cast<int16_t>(vbr.pcm[i] | vbr.pcm[i + 1] << 8);
        worst = std::max(worst, std::abs(got - plain));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(Audio, MeasuringALengthNeedsNoOutputAndAgreesWithTheStream) {
    for (const TestStream& s : testStreams()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(audioMeasureLength(s.mp3.data(), static_cast<uint32_t>(s.mp3.size())), s.pcm.size());
    }
    const std::vector<uint8_t> notMp3(20000, 0x55);
    EXPECT_EQ(audioMeasureLength(notMp3.data(), static_cast<uint32_t>(notMp3.size())), audioInvalid);
    EXPECT_EQ(audioMeasureLength(nullptr, 10), audioInvalid);
}

uint64_t virtualMicroseconds = 0;
uint64_t virtualClock() { return virtualMicroseconds; }

// The wall clock on a virtual time source moves exactly with it, also across a seek.
TEST_F(Audio, TheWallClockFollowsTheSourceItIsGiven) {
    const TestStream& s = streamNamed("vbr");
    virtualMicroseconds = 5'000'000;
    audioSetWallClockSource(virtualClock);
    audioSelectBackend(AudioBackend::wallClock);
    ASSERT_TRUE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    ASSERT_TRUE(audioStart());
    const AudioStream stream = audioStreamCreateMemory(s.mp3.data(), 0, static_cast<uint32_t>(s.mp3.size()), 0);
    ASSERT_TRUE(audioStreamPlay(stream));
    EXPECT_EQ(audioChannelGetPosition(stream), 0u);
    virtualMicroseconds += 1'000'000;
    EXPECT_EQ(audioChannelGetPosition(stream), audioBytesPerSecond);
    ASSERT_TRUE(audioChannelSetPosition(stream, 40000));
    virtualMicroseconds += 500'000;
    EXPECT_EQ(audioChannelGetPosition(stream), 40000u + audioBytesPerSecond / 2);
    audioSetWallClockSource(nullptr);
}

TEST_F(Audio, SteppedClockGivesTheDecodedSoundAtEveryPositionToTheEnd) {
    for (const TestStream& s : testStreams()) {
        SCOPED_TRACE(s.name);
        const AudioStream stream = playStepped(s.mp3);
        const uint32_t length = audioStreamGetLength(stream);
        // Frames of uneven length, as a show running at an uneven rate would read them.
        const uint32_t steps[] = {2940, 4, 735 * 4, 12000, 1764, 0, 7056, 40000};
        uint32_t expected = 0;
        for (int frame = 0; expected < length; ++frame) {
            EXPECT_EQ(firstDifference(windowNow(stream), expectedAt(s, expected, windowBytes)), -1) << "at " << expected;
            EXPECT_EQ(audioChannelGetPosition(stream), expected);
            const uint32_t step = steps[frame % 8];
            ASSERT_TRUE(audioAdvance(step));
            expected = std::min(length, expected + step);
        }
        EXPECT_EQ(audioChannelGetPosition(stream), length);
        EXPECT_EQ(windowNow(stream), std::vector<uint8_t>(windowBytes, 0));
        audioAdvance(100000);
        EXPECT_EQ(audioChannelGetPosition(stream), length);
        audioFree();
    }
}

TEST_F(Audio, SeeksLandOnTheSampleFrameInAnyOrder) {
    for (const TestStream& s : testStreams()) {
        SCOPED_TRACE(s.name);
        const AudioStream stream = playStepped(s.mp3);
        const uint32_t length = audioStreamGetLength(stream);
        struct Seek {
            uint32_t to;
            uint32_t lands;
        };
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
            ASSERT_TRUE(audioChannelSetPosition(stream, seek.to));
            EXPECT_EQ(audioChannelGetPosition(stream), seek.lands) << "seek to " << seek.to;
            EXPECT_EQ(firstDifference(windowNow(stream), expectedAt(s, seek.lands, windowBytes)), -1) << "seek to " << seek.to;
        }
        audioFree();
    }
}

TEST_F(Audio, ReadPcmServesAnyByteRangeWithoutMovingTheClock) {
    const TestStream& s = streamNamed("cbr32");
    const AudioStream stream = playStepped(s.mp3);
    const uint32_t length = audioStreamGetLength(stream);
    ASSERT_TRUE(audioAdvance(40000));
    struct Range {
        uint32_t from;
        uint32_t bytes;
    };
    const Range ranges[] = {{0, length}, {6, 10}, {length - 100, 1000}, {3 * frameBytes + 2, 5880}, {1, 3}};
    for (const Range& r : ranges) {
        std::vector<uint8_t> got(r.bytes, 0xAB);
        EXPECT_EQ(audioStreamReadPcm(stream, r.from, got.data(), r.bytes), r.bytes);
        EXPECT_EQ(firstDifference(got, expectedAt(s, r.from, r.bytes)), -1) << r.from << "+" << r.bytes;
    }
    EXPECT_EQ(audioChannelGetPosition(stream), 40000u);
}

TEST_F(Audio, OnlyTheGivenBytesAreRead) {
    const TestStream& s = streamNamed("vbr");
    // Cut in the middle of a frame, and stored right behind unrelated bytes at an offset: exactly
    // sized buffers let the sanitizers catch a read past either end.
    const size_t kept = s.mp3.size() - 150;
    const std::vector<uint8_t> cut(s.mp3.begin(), s.mp3.begin() + static_cast<long>(kept));
    const std::vector<uint8_t> expected = decodeWhole(cut);
    std::vector<uint8_t> stored(37 + kept, 0xFF);
    std::copy(cut.begin(), cut.end(), stored.begin() + 37);

    audioSelectBackend(AudioBackend::stepped);
    ASSERT_TRUE(audioInit(audioDefaultDevice, audioRate, 0, nullptr));
    const AudioStream stream = audioStreamCreateMemory(stored.data(), 37, static_cast<uint32_t>(kept), 0);
    ASSERT_NE(stream, 0u);
    ASSERT_EQ(audioStreamGetLength(stream), expected.size());
    EXPECT_LT(expected.size(), s.pcm.size());
    std::vector<uint8_t> all(expected.size() + 400);
    audioStreamReadPcm(stream, 0, all.data(), static_cast<uint32_t>(all.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin()));
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + static_cast<long>(expected.size()), all.end()), std::vector<uint8_t>(400, 0));
}

TEST_F(Audio, BeforePlayThePositionIsZeroAndTheSoundSilent) {
    const TestStream& s = streamNamed("vbr");
    audioSelectBackend(AudioBackend::stepped);
    ASSERT_TRUE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    ASSERT_TRUE(audioStart());
    const AudioStream stream = audioStreamCreateMemory(s.mp3.data(), 0, static_cast<uint32_t>(s.mp3.size()), 0);
    EXPECT_FALSE(audioAdvance(4000));
    EXPECT_EQ(audioChannelGetPosition(stream), 0u);
    EXPECT_EQ(windowNow(stream), std::vector<uint8_t>(windowBytes, 0));
    ASSERT_TRUE(audioStreamPlay(stream));
    EXPECT_TRUE(audioAdvance(4000));
    EXPECT_EQ(audioChannelGetPosition(stream), 4000u);
    EXPECT_FALSE(audioAdvanceTo(100)) << "the stepped clock never runs backwards";
    EXPECT_EQ(audioChannelGetPosition(stream), 4000u);
}

TEST_F(Audio, FailuresReturnZeroOrInvalidWithTheirCodes) {
    const TestStream& s = streamNamed("vbr");
    const uint32_t size = static_cast<uint32_t>(s.mp3.size());
    EXPECT_EQ(audioStreamCreateMemory(s.mp3.data(), 0, size, 0), 0u);
    EXPECT_EQ(audioErrorGetCode(), audioErrorNotInitialised);
    EXPECT_FALSE(audioStart());
    EXPECT_FALSE(audioInit(0, audioRate, 0, nullptr));
    EXPECT_EQ(audioErrorGetCode(), audioErrorParameter);
    EXPECT_FALSE(audioInit(audioDefaultDevice, 48000, 0, nullptr));
    EXPECT_EQ(audioErrorGetCode(), audioErrorParameter);

    audioSelectBackend(AudioBackend::stepped);
    ASSERT_TRUE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    EXPECT_EQ(audioErrorGetCode(), audioErrorNone);
    EXPECT_FALSE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    EXPECT_EQ(audioErrorGetCode(), audioErrorAlreadyInitialised);

    const std::vector<uint8_t> text(5000, 'x');
    const std::vector<uint8_t> slow = encodeTones(1.0, 32, 16000);
    struct Refused {
        const char* what;
        const uint8_t* data;
        uint32_t length;
        int32_t code;
    };
    const Refused refused[] = {
        {"no bytes", s.mp3.data(), 0, audioErrorParameter},
        {"null", nullptr, 100, audioErrorParameter},
        {"not MPEG audio", text.data(), 5000, audioErrorFormat},
        {"16 kHz", slow.data(), static_cast<uint32_t>(slow.size()), audioErrorFormat},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(audioStreamCreateMemory(r.data, 0, r.length, 0x20000), 0u) << r.what;
        EXPECT_EQ(audioErrorGetCode(), r.code) << r.what;
    }

    const AudioStream stream = audioStreamCreateMemory(s.mp3.data(), 0, size, 0x20000);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audioStreamCreateMemory(s.mp3.data(), 0, size, 0x20000), 0u);
    EXPECT_EQ(audioErrorGetCode(), audioErrorBusy);

    uint8_t window[windowBytes] = {};
    for (AudioStream bad : {AudioStream{0}, stream + 1}) {
        EXPECT_EQ(audioStreamGetLength(bad), audioInvalid);
        EXPECT_EQ(audioErrorGetCode(), audioErrorHandle);
        EXPECT_EQ(audioChannelGetPosition(bad), audioInvalid);
        EXPECT_EQ(audioChannelGetData(bad, window, windowBytes), audioInvalid);
        EXPECT_FALSE(audioStreamPlay(bad));
        EXPECT_FALSE(audioChannelSetPosition(bad, 0));
    }
    EXPECT_EQ(audioStreamGetLength(stream), s.pcm.size());
    EXPECT_EQ(audioErrorGetCode(), audioErrorNone);

    audioStreamFree(stream);
    EXPECT_EQ(audioStreamGetLength(stream), audioInvalid);
    const AudioStream again = audioStreamCreateMemory(s.mp3.data(), 0, size, 0);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, stream) << "a freed handle is not handed out again";
}

TEST_F(Audio, TheFakeReportsAnotherVersionOrFails) {
    const TestStream& s = streamNamed("vbr");
    const uint32_t size = static_cast<uint32_t>(s.mp3.size());
    EXPECT_EQ(audioGetVersion(), audioVersion);

    audioUseFake(AudioFake{0x20000, false, 0});
    EXPECT_EQ(audioGetVersion(), 0x20000u);
    audioFree();
    EXPECT_EQ(audioGetVersion(), audioVersion) << "audioFree forgets the fake";

    audioUseFake(AudioFake{audioVersion, true, 0});
    EXPECT_FALSE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    EXPECT_EQ(audioErrorGetCode(), audioErrorDevice);
    audioFree();

    audioUseFake(AudioFake{audioVersion, false, 41});
    ASSERT_TRUE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    EXPECT_EQ(audioStreamCreateMemory(s.mp3.data(), 0, size, 0x20000), 0u);
    EXPECT_EQ(audioErrorGetCode(), 41);
    EXPECT_EQ(audioChannelGetPosition(0), audioInvalid);
    audioFree();

    audioUseFake(AudioFake{});
    ASSERT_TRUE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    EXPECT_EQ(audioActiveBackend(), AudioBackend::stepped);
    EXPECT_NE(audioStreamCreateMemory(s.mp3.data(), 0, size, 0x20000), 0u);
}

// SDL's dummy driver stands in for a sound card here.
class AudioOnSdl : public Audio {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override {
        Audio::TearDown();
        unsetenv("SDL_AUDIODRIVER");
    }
};

TEST_F(AudioOnSdl, TheDummyDriverFallsBackToTheWallClockWhichKeepsTime) {
    const TestStream& s = streamNamed("vbr");
    const std::vector<uint8_t> longer = repeatStream(s.mp3, 10);  // 40 s
    testing::internal::CaptureStderr();
    ASSERT_TRUE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(audioActiveBackend(), AudioBackend::wallClock);
    EXPECT_NE(said.find("dummy"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;

    ASSERT_TRUE(audioStart());
    const AudioStream stream = audioStreamCreateMemory(longer.data(), 0, static_cast<uint32_t>(longer.size()), 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(audioStreamPlay(stream));
    const auto begin = std::chrono::steady_clock::now();
    double worstDrift = 0.0;
    uint32_t last = 0;
    int decreases = 0;
    for (;;) {
        const uint32_t position = audioChannelGetPosition(stream);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        worstDrift = std::max(worstDrift, std::abs(static_cast<double>(position) / audioBytesPerSecond - wall));
        decreases += position < last;
        last = position;
        if (wall >= 30.0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_LT(worstDrift, 0.005);
    EXPECT_EQ(decreases, 0);

    ASSERT_TRUE(audioChannelSetPosition(stream, 1000000));
    EXPECT_GE(audioChannelGetPosition(stream), 1000000u);
}

TEST_F(AudioOnSdl, TheDeviceClockPlaysSeeksAndShowsWhatItPlays) {
    const TestStream& s = streamNamed("vbr");
    audioSelectBackend(AudioBackend::device);
    ASSERT_TRUE(audioInit(audioDefaultDevice, audioRate, 16, nullptr));
    EXPECT_EQ(audioActiveBackend(), AudioBackend::device);
    ASSERT_TRUE(audioStart());
    const AudioStream stream = audioStreamCreateMemory(s.mp3.data(), 0, static_cast<uint32_t>(s.mp3.size()), 0);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audioChannelGetPosition(stream), 0u);
    ASSERT_TRUE(audioStreamPlay(stream));

    // The window read between two position reads is the decoded sound at a position between them.
    auto windowBetweenReads = [&](uint32_t* before, uint32_t* after) {
        *before = audioChannelGetPosition(stream);
        const std::vector<uint8_t> window = windowNow(stream);
        *after = audioChannelGetPosition(stream);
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
    while (last < 44100 && std::chrono::steady_clock::now() < giveUp) {
        unmatched += !windowBetweenReads(&before, &after);
        decreases += before < last || after < before;
        last = after;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(last, 44100u) << "the clock moves";
    EXPECT_EQ(decreases, 0);
    EXPECT_EQ(unmatched, 0);

    const uint32_t target = 2 * audioBytesPerSecond + 1;
    ASSERT_TRUE(audioChannelSetPosition(stream, target));
    EXPECT_GE(audioChannelGetPosition(stream), target - 1);
    EXPECT_TRUE(windowBetweenReads(&before, &after));
    EXPECT_GE(before, target - 1);
}

}  // namespace
