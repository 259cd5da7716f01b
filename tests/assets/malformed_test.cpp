// Malformed animations: nothing may be read or written outside the input, the frame, the slots or
// the palette. Every buffer here is exactly as long as its content, so the sanitizer build reports
// any access past it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "assets.h"
#include "flcfixtures.h"
#include "flcwriter.h"

namespace {

// A heap copy of the first `size` bytes, so nothing beyond them is addressable.
std::unique_ptr<uint8_t[]> exactCopy(const Bytes& b, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(size, 1)]);
    std::memcpy(copy.get(), b.data(), size);
    return copy;
}

// Keeps the decoder's notes out of the test log; `told` has what went to standard error.
struct Quiet {
    Quiet() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~Quiet() {
        testing::internal::GetCapturedStdout();
        if (!done) {
            testing::internal::GetCapturedStderr();
        }
    }
    std::string told() {
        done = true;
        return testing::internal::GetCapturedStderr();
    }
    bool done = false;
};

FlxClip* loadExact(const Bytes& b, size_t size) {
    const auto copy = exactCopy(b, size);
    Quiet quiet;
    return flxLoadSized(copy.get(), size);
}

// Where each frame of an encoded file ends.
std::vector<size_t> frameEnds(const Bytes& file) {
    std::vector<size_t> ends;
    size_t at = 128;
    for (int k = 0; k < readU16(file.data() + 6); ++k) {
        at += readU32(file.data() + at);
        ends.push_back(at);
    }
    return ends;
}

// A cut that leaves fewer bytes than the announced frames' headers alone take is refused; any
// other keeps the frames before the cut.
TEST(FlxMalformed, TruncatedFilesKeepTheFramesBeforeTheCut) {
    const FlcAnimation a = makeAnimation(320, 240, 8, Motion::busy, 4);
    Bytes file;
    ASSERT_TRUE(flcEncode(a, 0, &file, nullptr));
    FlxClip* whole = loadExact(file, file.size());
    ASSERT_EQ(whole->slotCount, 9);
    const std::vector<size_t> ends = frameEnds(file);

    std::vector<size_t> cuts = {0, 127, 128, 129, 143, 144};
    for (size_t end : ends) {
        cuts.insert(cuts.end(), {end - 1, end, end + 1, end + 16});
    }
    for (size_t cut = 150; cut < file.size(); cut += file.size() / 50) {
        cuts.push_back(cut);
    }
    for (size_t cut : cuts) {
        cut = std::min(cut, file.size());
        FlxClip* clip = loadExact(file, cut);
        if (cut < 128 + 8 * 16) {
            EXPECT_EQ(clip, nullptr) << "cut at " << cut;
            continue;
        }
        ASSERT_NE(clip, nullptr) << "cut at " << cut;
        const int kept = static_cast<int>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
        ASSERT_EQ(clip->slotCount, kept + 1) << "cut at " << cut;
        // With no frame kept, slot 0 is black; otherwise it copies frame 1 as in the whole clip.
        const bool same =
            kept == 0 ? std::all_of(clip->slots, clip->slots + flxSlotPixels,
                                    [](PackedColor p) { return p == 0; })
                      : std::memcmp(clip->slots, whole->slots,
                                    static_cast<size_t>(clip->slotCount) * flxSlotPixels * 4) == 0;
        EXPECT_TRUE(same)
            << "cut at " << cut;
        flxRelease(clip);
    }
    flxRelease(whole);
}

TEST(FlxMalformed, SizesBeyondTheInputEndTheClip) {
    const Bytes first =
        frame({chunk(4, onePalettePayload(1, 9, 9, 9)), chunk(15, solidByteRun(320, 4, 1))});
    Bytes hugeFrame = frame({});
    hugeFrame[0] = 0xF0;
    hugeFrame[1] = hugeFrame[2] = hugeFrame[3] = 0xFF;
    Bytes hugeChunk = chunk(7, bytes({0, 0}));
    hugeChunk[0] = hugeChunk[1] = hugeChunk[2] = hugeChunk[3] = 0xFF;
    Bytes tinyChunk = chunk(7, bytes({0, 0}));
    tinyChunk[0] = 3;
    const Bytes later = frame({chunk(7, bytes({0, 0}))});
    Bytes twoClaimed = later;
    twoClaimed[6] = 2;
    struct Case {
        const char* what;
        Bytes image;
        int slotCount;
    };
    const Case cases[] = {
        {"frame size near 4 GB", image(3, 320, 4, {first, hugeFrame, later}), 2},
        {"chunk size near 4 GB", image(3, 320, 4, {first, frame({hugeChunk}), later}), 2},
        {"chunk smaller than its header", image(3, 320, 4, {first, frame({tinyChunk}), later}), 2},
        {"more chunks than the frame holds", image(3, 320, 4, {first, twoClaimed, later}), 2},
        {"byte-run packet of count 0", image(3, 320, 4, {first, frame({chunk(15, bytes({1, 0}))}), later}), 2},
    };
    for (const Case& c : cases) {
        FlxClip* clip = loadExact(c.image, c.image.size());
        ASSERT_NE(clip, nullptr) << c.what;
        EXPECT_EQ(clip->slotCount, c.slotCount) << c.what;
        flxRelease(clip);
    }
}

// What an image cannot describe, or what would take more than the slot limit, is refused before
// any slot memory is taken, and the next load goes on as usual.
TEST(FlxMalformed, ClipsBeyondTheirInputOrTheSlotLimitAreRefused) {
    const Bytes first =
        frame({chunk(4, onePalettePayload(1, 9, 9, 9)), chunk(15, solidByteRun(320, 240, 1))});
    auto emptyFrames = [&](int frames) {
        std::vector<Bytes> list(static_cast<size_t>(frames), frame({}));
        list[0] = first;
        return image(frames, 320, 240, list);
    };
    const size_t slotLimit = flxMaxSlotBytes / (flxSlotPixels * sizeof(PackedColor));
    ASSERT_EQ(slotLimit, 873u);
    struct Case {
        const char* what;
        Bytes image;
        const char* told;
    };
    const Case cases[] = {
        {"2,000 frames of 16 bytes (32 KB) would take 615 MB of slots", emptyFrames(2000), "256 MiB"},
        {"65,535 frames in 1 MB would take 20 GB", emptyFrames(65535), "256 MiB"},
        {"one frame past the slot limit", emptyFrames(static_cast<int>(slotLimit)), "256 MiB"},
        {"65,535 frames announced, two present", image(65535, 320, 4, {first, frame({})}), "16 bytes"},
    };
    for (const Case& c : cases) {
        Quiet quiet;
        const auto copy = exactCopy(c.image, c.image.size());
        EXPECT_EQ(flxLoadSized(copy.get(), c.image.size()), nullptr) << c.what;
        const std::string told = quiet.told();
        EXPECT_NE(told.find("refused"), std::string::npos) << c.what << ": " << told;
        EXPECT_NE(told.find(c.told), std::string::npos) << c.what << ": " << told;
    }
    // The most frames the limit allows load whole.
    const Bytes mostFrames = emptyFrames(static_cast<int>(slotLimit) - 1);
    FlxClip* largest = loadExact(mostFrames, mostFrames.size());
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->slotCount, 873);
    EXPECT_EQ(largest->slots[872 * flxSlotPixels + 320 * 240 - 1], 0x090909u);
    flxRelease(largest);
}

TEST(FlxMalformed, RunsAndCopiesPastTheFrameAreCut) {
    // A clip of one 320-pixel line, palette entry i = red i. Every chunk writes past the line's
    // end, which is also the end of the frame.
    std::array<uint8_t, 768> redRamp{};
    for (int i = 0; i < 256; ++i) {
        redRamp[3 * i] = static_cast<uint8_t>(i);
    }
    // Three runs of 127: pixels 254..380 are index 2.
    const Bytes brun = bytes({3, 127, 1, 127, 1, 127, 2});
    // Fill 64 x 7 from column 255, then copy 127 bytes (9, 10, ...) from column 319.
    Bytes lines = bytes({0, 0, 1, 0, 2, 255, 0xC0, 7, 0, 127});
    // 64 pairs (5, 6) from column 255, then 127 pairs copied from column 383.
    Bytes words = bytes({1, 0, 2, 0, 255, 0xC0, 5, 6, 0, 127});
    for (int i = 0; i < 127; ++i) {
        lines.push_back(static_cast<uint8_t>(9 + i));
        words.insert(words.end(), {8, 8});
    }
    const Bytes img = image(3, 320, 1,
                            {frame({chunk(4, fullPalettePayload(redRamp)), chunk(15, brun)}),
                             frame({chunk(12, lines)}), frame({chunk(7, words)})});
    FlxClip* clip = loadExact(img, img.size());
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->slotCount, 4);
    auto red = [&](int slot, int x) { return clip->slots[slot * flxSlotPixels + x] >> 16; };
    EXPECT_EQ(red(1, 253), 1u);
    EXPECT_EQ(red(1, 319), 2u);
    EXPECT_EQ(red(2, 254), 2u);
    EXPECT_EQ(red(2, 255), 7u);
    EXPECT_EQ(red(2, 318), 7u);
    EXPECT_EQ(red(2, 319), 9u);
    EXPECT_EQ(red(3, 255), 5u);
    EXPECT_EQ(red(3, 256), 6u);
    EXPECT_EQ(red(3, 319), 5u);
    EXPECT_EQ(clip->slots[1 * flxSlotPixels + 320], 0u);  // line 1 of the slot stays black
    flxRelease(clip);
}

// The trusting forms read no further than a well-formed chunk needs, even at the end of memory.
TEST(FlxMalformed, TrustingDecodersStopAtTheChunksLastByte) {
    const Bytes words = bytes({1, 0, 1, 0, 0, 1, 5, 6});
    const Bytes lines = bytes({0, 0, 1, 0, 1, 0, 2, 5, 6});
    const Bytes brun = bytes({1, 0xFE, 5, 6});
    const auto w = exactCopy(words, words.size());
    const auto l = exactCopy(lines, lines.size());
    const auto b = exactCopy(brun, brun.size());
    std::vector<uint8_t> picture(32 * 2, 0);
    flxDeltaWords(w.get(), picture.data(), 2, 32);
    flxDeltaLines(l.get(), picture.data() + 32, 1, 32);
    flxByteRun(b.get(), picture.data() + 34, 1, 30);
    EXPECT_EQ(picture[0], 5);
    EXPECT_EQ(picture[33], 6);
    EXPECT_EQ(picture[35], 6);
}

// Random payloads for the Sized chunk decoders, which never end the program, into frames of random
// shape.
// Random payloads for every chunk decoder: whatever lies past a payload's end (here zeros, or 0xFF
// bytes) changes nothing the decoder does, and nothing is written around the frame. The exactly
// sized copy lets the sanitizer build catch a read past it as well.
TEST(FlxMalformed, RandomPayloadsStayInsideTheirBuffers) {
    constexpr size_t guard = 64;
    constexpr uint8_t guardByte = 0xA5;
    std::mt19937 rng(1234);
    int completed = 0;
    for (int round = 0; round < 3000; ++round) {
        const int lineLength = 1 + static_cast<int>(rng() % 40);
        const int lineCount = 1 + static_cast<int>(rng() % 10);
        const size_t size = rng() % 300;
        const int kind = round % 4;
        const int shift = static_cast<int>(rng() % 3);
        Bytes followedByFF(size + guard, 0xFF);
        for (size_t i = 0; i < size; ++i) followedByFF[i] = static_cast<uint8_t>(rng());
        const auto exact = exactCopy(followedByFF, size);
        const size_t frameBytes = static_cast<size_t>(lineLength) * lineCount;
        Bytes startFrame(frameBytes);
        for (uint8_t& b : startFrame) b = static_cast<uint8_t>(rng());
        uint8_t startPalette[768];
        for (uint8_t& b : startPalette) b = static_cast<uint8_t>(rng());

        struct Outcome {
            int result;
            Bytes frame;  // with its guards
            Bytes palette;
        };
        const auto decode = [&](const uint8_t* payload) {
            Outcome o{0, Bytes(guard + frameBytes + guard, guardByte), Bytes()};
            std::copy(startFrame.begin(), startFrame.end(), o.frame.begin() + guard);
            std::memcpy(flxPalette, startPalette, sizeof startPalette);
            uint8_t* frame = o.frame.data() + guard;
            switch (kind) {
                case 0: o.result = flxPaletteChunkSized(payload, size, shift); break;
                case 1: o.result = flxDeltaLinesSized(payload, size, frame, lineCount, lineLength); break;
                case 2: o.result = flxDeltaWordsSized(payload, size, frame, lineCount, lineLength); break;
                default: o.result = flxByteRunSized(payload, size, frame, lineCount, lineLength); break;
            }
            o.palette.assign(flxPalette, flxPalette + sizeof flxPalette);
            return o;
        };
        Outcome inExact;
        Outcome beforeFF;
        {
            Quiet quiet;
            inExact = decode(exact.get());
            beforeFF = decode(followedByFF.data());
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", kind " + std::to_string(kind));
        ASSERT_TRUE(inExact.result == 0 || inExact.result == 1);
        ASSERT_EQ(inExact.result, beforeFF.result);
        ASSERT_EQ(inExact.frame, beforeFF.frame);
        ASSERT_EQ(inExact.palette, beforeFF.palette);
        for (size_t i = 0; i < guard; ++i) {
            ASSERT_EQ(inExact.frame[i], guardByte) << "written before the frame";
            ASSERT_EQ(inExact.frame[guard + frameBytes + i], guardByte) << "written after the frame";
        }
        completed += inExact.result;
    }
    // Random bytes make a complete chunk now and then, and much more often one that ends early.
    EXPECT_GT(completed, 0);
    EXPECT_LT(completed, 3000);
}

// An encoded clip whose delta payloads are scrambled still loads within its buffers.
TEST(FlxMalformed, ScrambledDeltasLoadWithinBounds) {
    const FlcAnimation a = makeAnimation(320, 240, 6, Motion::busy, 8);
    Bytes file;
    ASSERT_TRUE(flcEncode(a, 0, &file, nullptr));
    const std::vector<size_t> ends = frameEnds(file);
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        Bytes scrambled = file;
        // Frames 2 on hold one type-7 chunk each: scramble inside its payload only.
        for (size_t k = 1; k < ends.size(); ++k) {
            const size_t payload = ends[k - 1] + 16 + 6;
            if (payload >= ends[k]) {
                continue;
            }
            for (int i = 0; i < 20; ++i) {
                scrambled[payload + rng() % (ends[k] - payload)] = static_cast<uint8_t>(rng());
            }
        }
        FlxClip* clip = loadExact(scrambled, scrambled.size());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->slotCount, 7);
        flxRelease(clip);
    }
}

}  // namespace
