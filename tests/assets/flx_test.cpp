// The animation decoder: chunk decoders, loading, and what a user sees when it gives up.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "assets.h"
#include "flcfixtures.h"

namespace {

// A small frame of palette indices, filled with a marker so untouched pixels show.
struct Picture {
    int width;
    int height;
    std::vector<uint8_t> pixels;

    Picture(int w, int h, uint8_t fill = 0xEE) : width(w), height(h), pixels(w * h, fill) {}
    uint8_t* data() { return pixels.data(); }
    std::vector<uint8_t> line(int y) const {
        return {pixels.begin() + y * width, pixels.begin() + (y + 1) * width};
    }
};

class FlxPalette : public testing::Test {
protected:
    void SetUp() override { std::memset(flxPalette, 0, sizeof flxPalette); }
};

TEST_F(FlxPalette, OnePacketOfCountZeroSetsAllEntries) {
    const auto rgb = testPalette();
    const Bytes c = chunk(4, fullPalettePayload(rgb));
    ASSERT_EQ(c.size(), 778u);
    flxDecodeChunksSized(c.data(), c.size(), 1, 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(paletteRed[i], rgb[3 * i]);
        ASSERT_EQ(paletteGreen[i], rgb[3 * i + 1]);
        ASSERT_EQ(paletteBlue[i], rgb[3 * i + 2]);
    }
}

TEST_F(FlxPalette, SkipsAccumulate) {
    const Bytes p = bytes({2, 0, 10, 2, 1, 2, 3, 4, 5, 6, 5, 1, 7, 8, 9});
    flxPaletteChunk(p.data(), 0);
    for (int i = 0; i < 256; ++i) {
        const int want = i == 10 ? 1 : i == 11 ? 4 : i == 17 ? 7 : 0;
        ASSERT_EQ(paletteRed[i], want) << "entry " << i;
    }
    EXPECT_EQ(paletteGreen[17], 8);
    EXPECT_EQ(paletteBlue[17], 9);
}

TEST_F(FlxPalette, SixtyFourLevelsAreShiftedAndCutToAByte) {
    struct Case {
        unsigned type;
        int level;
        int stored;
    };
    for (const Case c : {Case{11, 63, 252}, Case{11, 0x41, 0x04}, Case{4, 63, 63}, Case{4, 200, 200}}) {
        const Bytes ch = chunk(c.type, onePalettePayload(3, c.level, 1, 0));
        flxDecodeChunksSized(ch.data(), ch.size(), 1, 0);
        EXPECT_EQ(paletteRed[3], c.stored) << "type " << c.type << " level " << c.level;
        EXPECT_EQ(paletteGreen[3], c.type == 11 ? 4 : 1);
    }
}

TEST_F(FlxPalette, PacketPastEntry255StopsThereAndTheNextPacketWraps) {
    // Entries 250..255 from the first packet, its last four triples dropped; the index has run
    // to 260, and the next packet's skip of 0 wraps it to entry 4.
    Bytes p = bytes({2, 0, 250, 10});
    for (int i = 0; i < 10; ++i) {
        p.insert(p.end(), {static_cast<uint8_t>(100 + i), 0, 0});
    }
    p.insert(p.end(), {0, 1, 42, 0, 0});
    flxPaletteChunk(p.data(), 0);
    for (int i = 250; i < 256; ++i) {
        EXPECT_EQ(paletteRed[i], 100 + i - 250);
    }
    EXPECT_EQ(paletteRed[4], 42);
    EXPECT_EQ(paletteRed[0], 0);
}

TEST(FlxByteRun, RunsAndCopiesFromEachLineStart) {
    // Line 0: run of 2 x 7, copy 1 2 3; line 1: no packets; line 2: copy past its end is cut.
    const Bytes p = bytes({2, 2, 7, 0xFD, 1, 2, 3, 0, 1, 0xF9, 1, 2, 3, 4, 5, 6, 7});
    Picture f(6, 4);
    flxByteRun(p.data(), f.data(), 3, 6);
    EXPECT_EQ(f.line(0), Bytes({7, 7, 1, 2, 3, 0xEE}));
    EXPECT_EQ(f.line(1), Bytes(6, 0xEE));
    EXPECT_EQ(f.line(2), Bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.line(3), Bytes(6, 0xEE));
}

TEST(FlxByteRunDeathTest, PacketOfCountZeroEndsTheProgramWithStatus1) {
    const Bytes p = bytes({1, 0});
    Picture f(4, 1);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the line goes to standard output
            flxByteRun(p.data(), f.data(), 1, 4);
        },
        testing::ExitedWithCode(1), "^Error in brun chunk!\n$");
}

// The Sized forms are for files and fuzzing: the bad packet is a failure, and the process goes on.
TEST(FlxByteRun, PacketOfCountZeroFailsInTheSizedForms) {
    const Bytes p = bytes({2, 2, 7, 0, 0xFF, 9});
    Picture f(4, 1);
    EXPECT_EQ(flxByteRunSized(p.data(), p.size(), f.data(), 1, 4), 0);
    EXPECT_EQ(f.line(0), Bytes({7, 7, 0xEE, 0xEE}));

    const Bytes c = chunk(15, p);
    std::vector<uint8_t> frame(4, 0xEE);
    flxFrame = frame.data();
    flxWidth = 4;
    flxHeight = 1;
    EXPECT_EQ(flxDecodeChunksSized(c.data(), c.size(), 1, 0), 0);
    EXPECT_EQ(frame, Bytes({7, 7, 0xEE, 0xEE}));
    flxFrame = nullptr;
}

TEST(FlxDeltaLines, StartsAtTheFirstLineAndStopsAfterTheCount) {
    // First line 1, two changed lines: line 1 gets skip 1 + copy 2, then skip 1 + fill 3 x 9;
    // line 2 gets a copy; the bytes meant for line 3 are never read.
    const Bytes p = bytes({1, 0, 2, 0, 2, 1, 2, 5, 6, 1, 0xFD, 9, 1, 0, 1, 4, 1, 0, 1, 8});
    Picture f(8, 4);
    flxDeltaLines(p.data(), f.data(), 4, 8);
    EXPECT_EQ(f.line(0), Bytes(8, 0xEE));
    EXPECT_EQ(f.line(1), Bytes({0xEE, 5, 6, 0xEE, 9, 9, 9, 0xEE}));
    EXPECT_EQ(f.line(2), Bytes({4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(f.line(3), Bytes(8, 0xEE));
}

TEST(FlxDeltaWords, SkipWordsAndPacketsOfPairs) {
    // Two lines with packets: 0xFFFE skips lines 0 and 1; line 2 gets skip 1 + copy one pair,
    // then a pair repeated twice; line 3 one pair at column 2. Line 4 is never reached.
    const Bytes p = bytes({2, 0, 0xFE, 0xFF, 2, 0, 1, 1, 3, 4, 0, 0xFE, 5, 6, 1, 0, 2, 1, 7, 8,
                           1, 0, 0, 1, 9, 9});
    Picture f(8, 5);
    flxDeltaWords(p.data(), f.data(), 5, 8);
    EXPECT_EQ(f.line(0), Bytes(8, 0xEE));
    EXPECT_EQ(f.line(1), Bytes(8, 0xEE));
    EXPECT_EQ(f.line(2), Bytes({0xEE, 3, 4, 5, 6, 5, 6, 0xEE}));
    EXPECT_EQ(f.line(3), Bytes({0xEE, 0xEE, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(f.line(4), Bytes(8, 0xEE));
}

TEST(FlxDeltaWords, Word0x8001SkipsPastTheFrameAnd0x8000CountsPackets) {
    Picture skipped(2, 3);
    const Bytes skip = bytes({1, 0, 0x01, 0x80, 1, 0, 0, 1, 1, 1});
    flxDeltaWords(skip.data(), skipped.data(), 3, 2);
    EXPECT_EQ(skipped.pixels, Bytes(6, 0xEE));

    // 0x8000: a line of 32768 packets, the first copying a pair, the rest empty.
    Bytes many = bytes({2, 0, 0x00, 0x80, 0, 1, 1, 2});
    for (int i = 1; i < 32768; ++i) {
        many.insert(many.end(), {0, 0});
    }
    many.insert(many.end(), {1, 0, 0, 1, 3, 4});
    Picture f(2, 2);
    flxDeltaWords(many.data(), f.data(), 2, 2);
    EXPECT_EQ(f.pixels, Bytes({1, 2, 3, 4}));
}

TEST(FlxDeltaWords, PairsPastTheLineEndAreCut) {
    // Width 3: a copied pair at column 2 and a repeated pair from column 1 stop at the line end.
    const Bytes p = bytes({2, 0, 1, 0, 2, 1, 1, 2, 1, 0, 1, 0xFE, 5, 6});
    Picture f(3, 2);
    flxDeltaWords(p.data(), f.data(), 2, 3);
    EXPECT_EQ(f.pixels, Bytes({0xEE, 0xEE, 1, 0xEE, 5, 6}));
}

TEST(FlxChunks, StepBySizeAndReportUnknownTypes) {
    Picture f(4, 1);
    flxFrame = f.data();
    flxWidth = 4;
    flxHeight = 1;
    Bytes padded = chunk(15, bytes({1, 4, 3}));
    padded.push_back(0);  // one byte of padding, counted in the size
    padded[0] += 1;
    Bytes data = padded;
    const Bytes unknown = chunk(0x33, bytes({1, 2}));
    data.insert(data.end(), unknown.begin(), unknown.end());
    const Bytes delta = chunk(7, bytes({1, 0, 1, 0, 1, 1, 9, 9}));
    data.insert(data.end(), delta.begin(), delta.end());

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(flxDecodeChunks(data.data(), 3, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown chunk type 0x33 -- chunk ignored\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "chunk 0 of type 0xF and size 10\nchunk 1 of type 0x33 and size 8\n"
              "chunk 2 of type 0x7 and size 14\n");
    EXPECT_EQ(f.pixels, Bytes({3, 9, 9, 3}));
    flxFrame = nullptr;
}

// ---- loading ----------------------------------------------------------------------------------

struct LoadedClip {
    FlxClip* clip;
    explicit LoadedClip(const Bytes& image) : clip(flxLoadSized(image.data(), image.size())) {}
    ~LoadedClip() { flxRelease(clip); }
    PackedColor at(int slot, int x, int y) const {
        return clip->slots[static_cast<size_t>(slot) * flxSlotPixels + y * flxSlotWidth + x];
    }
};

Bytes paletteAndFill(int width, int height, uint8_t index, int red) {
    return frame({chunk(4, onePalettePayload(index, red, 2, 3)),
                  chunk(15, solidByteRun(width, height, index))});
}

TEST(FlxLoad, SlotsHoldTheFramesAndSlotZeroCopiesFrameOne) {
    // Frame 2 changes one pair; frame 3 is an empty 16-byte frame; a ring frame follows.
    const Bytes changePair = frame({chunk(7, bytes({1, 0, 0xFF, 0xFF, 1, 4, 1, 5, 5}))});
    const Bytes img = image(3, 320, 240,
                            {paletteAndFill(320, 240, 5, 0x40), changePair, frame({}), changePair});
    LoadedClip c(img);
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.clip->slotCount, 4);
    EXPECT_EQ(c.clip->currentSlot, 0);
    EXPECT_EQ(c.clip->width, 320);
    EXPECT_EQ(c.clip->height, 240);
    EXPECT_EQ(c.at(1, 0, 0), 0x400203u);
    EXPECT_EQ(c.at(1, 319, 239), 0x400203u);
    EXPECT_EQ(c.at(2, 4, 1), 0x400203u);
    EXPECT_EQ(c.at(2, 4, 0), 0x400203u);
    EXPECT_EQ(std::memcmp(c.clip->slots, c.clip->slots + flxSlotPixels, flxSlotPixels * 4), 0);
    EXPECT_EQ(std::memcmp(c.clip->slots + 2 * flxSlotPixels, c.clip->slots + 3 * flxSlotPixels,
                          flxSlotPixels * 4),
              0);
}

TEST(FlxLoad, OddFileTypeIsDecodedAllTheSame) {
    LoadedClip c(image(1, 320, 2, {paletteAndFill(320, 2, 1, 0x11)}, 0x1234));
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.at(1, 100, 1), 0x110203u);
}

TEST(FlxLoad, ZeroFramesGiveOneBlackSlot) {
    LoadedClip c(image(0, 320, 240, {}));
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.clip->slotCount, 1);
    EXPECT_TRUE(std::all_of(c.clip->slots, c.clip->slots + flxSlotPixels,
                            [](PackedColor p) { return p == 0; }));
}

TEST(FlxLoad, ShortClipsLeaveTheLinesBelowBlack) {
    LoadedClip c(image(1, 320, 100, {paletteAndFill(320, 100, 1, 0x11)}));
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.at(1, 0, 99), 0x110203u);
    EXPECT_EQ(c.at(1, 0, 100), 0u);
    EXPECT_EQ(c.at(1, 319, 239), 0u);
}

TEST(FlxLoad, EachLoadStartsFromABlackPaletteAndPicture) {
    LoadedClip first(image(1, 320, 4, {paletteAndFill(320, 4, 1, 0x11)}));
    // No palette and no picture of its own: it must not see the clip before it.
    LoadedClip second(image(1, 320, 4, {frame({chunk(7, bytes({0, 0}))})}));
    ASSERT_NE(second.clip, nullptr);
    EXPECT_EQ(second.at(1, 7, 3), 0u);
}

TEST(FlxLoad, OtherWidthsCrapOutOncePerFrame) {
    testing::internal::CaptureStdout();
    LoadedClip c(image(2, 200, 10, {paletteAndFill(200, 10, 1, 0x11), frame({})}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Crap out dude!\nCrap out dude!\n");
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.clip->slotCount, 3);
    EXPECT_EQ(c.at(1, 0, 0), 0u);
}

TEST(FlxLoad, ClipsLargerThanASlotAreRefused) {
    for (const auto& [width, height] : {std::pair{321, 240}, std::pair{320, 241}, std::pair{640, 480}}) {
        testing::internal::CaptureStderr();
        LoadedClip c(image(1, width, height, {frame({})}));
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.clip, nullptr);
        EXPECT_NE(out.find(std::to_string(width) + " x " + std::to_string(height)), std::string::npos)
            << out;
    }
}

TEST(FlxLoad, TheUnsizedFormTakesTheLengthFromTheHeader) {
    Bytes img = image(1, 320, 2, {paletteAndFill(320, 2, 1, 0x11)});
    FlxClip* clip = flxLoad(img.data());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->slotCount, 2);
    flxRelease(clip);
}

// The slots of a clip, as many as it has.
std::vector<PackedColor> slotsOf(const FlxClip* clip) {
    return {clip->slots, clip->slots + static_cast<size_t>(clip->slotCount) * flxSlotPixels};
}

TEST(FlxLoad, MemoryKeptFromAReleasedClipDecodesAsFreshMemory) {
    // Released first: five bright frames, leaving every slot of its memory non-black.
    std::vector<Bytes> brightFrames(5, paletteAndFill(320, 240, 9, 0xFF));
    const Bytes bright = image(5, 320, 240, brightFrames);
    const Bytes changePair = frame({chunk(7, bytes({1, 0, 0xFF, 0xFF, 1, 4, 1, 5, 5}))});
    const struct {
        const char* name;
        Bytes image;
    } cases[] = {
        {"no frame: slot 0 black", image(0, 320, 240, {})},
        {"short lines: black below", image(1, 320, 100, {paletteAndFill(320, 100, 1, 0x11)})},
        {"other width: black slots", image(2, 200, 10, {paletteAndFill(200, 10, 1, 0x11), frame({})})},
        {"cut short: fewer slots", image(3, 320, 240, {paletteAndFill(320, 240, 5, 0x40), changePair})},
        {"more slots than kept", image(8, 320, 240, std::vector<Bytes>(8, changePair))},
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        // A thread of its own has kept nothing: its clip is decoded into new memory.
        std::vector<PackedColor> fresh;
        std::thread([&] {
            FlxClip* clip = flxLoadSized(c.image.data(), c.image.size());
            ASSERT_NE(clip, nullptr);
            fresh = slotsOf(clip);
            flxRelease(clip);
        }).join();
        flxRelease(flxLoadSized(bright.data(), bright.size()));
        LoadedClip reused(c.image);
        ASSERT_NE(reused.clip, nullptr) << c.name;
        EXPECT_EQ(slotsOf(reused.clip), fresh) << c.name;
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

TEST(FlxLoadDeathTest, TheShowsLoadEndsOnAByteRunPacketOfCountZeroWithStatus1) {
    const Bytes img = image(2, 320, 2, {paletteAndFill(320, 2, 1, 0x11), frame({chunk(15, bytes({1, 0}))})});
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            flxLoad(img.data());
        },
        testing::ExitedWithCode(1), "^Error in brun chunk!\n$");
}

TEST(FlxLoadDeathTest, NoSlotMemoryEndsTheProgramWithStatus2989) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // 65535 empty frames ask for 20 GB of slots.
    std::vector<Bytes> frames(65535, frame({}));
    const Bytes img = image(65535, 320, 240, frames);
    auto loadWithinOneGigabyte = [&img] {
        const rlimit limit{1u << 30, 1u << 30};
        setrlimit(RLIMIT_AS, &limit);
        flxLoad(img.data());
    };
    EXPECT_EXIT(loadWithinOneGigabyte(), testing::ExitedWithCode(2989 & 0xFF), "");
#endif
}

}  // namespace
