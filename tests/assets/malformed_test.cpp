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

struct Quiet {
    Quiet() { testing::internal::CaptureStdout(); }
    ~Quiet() { testing::internal::GetCapturedStdout(); }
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
        if (cut < 128) {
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
        {"65535 frames announced, two present", image(65535, 320, 4, {first, later}), 3},
    };
    for (const Case& c : cases) {
        FlxClip* clip = loadExact(c.image, c.image.size());
        ASSERT_NE(clip, nullptr) << c.what;
        EXPECT_EQ(clip->slotCount, c.slotCount) << c.what;
        flxRelease(clip);
    }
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

// Random payloads for the chunk decoders that never end the program, into frames of random shape.
TEST(FlxMalformed, RandomPayloadsStayInsideTheirBuffers) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        const int lineLength = 1 + static_cast<int>(rng() % 40);
        const int lineCount = 1 + static_cast<int>(rng() % 10);
        const size_t size = rng() % 300;
        std::unique_ptr<uint8_t[]> payload(new uint8_t[std::max<size_t>(size, 1)]);
        const int kind = round % 4;
        for (size_t i = 0; i < size; ++i) {
            // Byte-run payloads avoid the zero packet, which ends the program by design.
            payload[i] = static_cast<uint8_t>(kind == 3 ? 1 + rng() % 255 : rng());
        }
        std::unique_ptr<uint8_t[]> frame(new uint8_t[static_cast<size_t>(lineLength) * lineCount]);
        switch (kind) {
        case 0:
            flxPaletteChunkSized(payload.get(), size, static_cast<int>(rng() % 3));
            break;
        case 1:
            flxDeltaLinesSized(payload.get(), size, frame.get(), lineCount, lineLength);
            break;
        case 2:
            flxDeltaWordsSized(payload.get(), size, frame.get(), lineCount, lineLength);
            break;
        case 3:
            flxByteRunSized(payload.get(), size, frame.get(), lineCount, lineLength);
            break;
        }
    }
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
