// Our FLC encoder against our decoder and, when present, FFmpeg's FLIC decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets.h"
#include "flcfixtures.h"
#include "flcwriter.h"

namespace {

// The type is read from offset 4 of a chunk's header and the size from offset 0; the size counts
// the 6-byte header, so adding it to a chunk's start reaches the next chunk.
struct ChunkInfo {
    unsigned type;
    uint32_t size;
};

// The size counts the frame's 16-byte header, so adding it to the frame's start reaches the next
// frame.
struct FrameInfo {
    uint32_t size;
    std::vector<ChunkInfo> chunks;
    size_t dataAt;  // where its chunks begin in the file
};

// The frames of a file, ring frame included, walked by their sizes.
std::vector<FrameInfo> walkFrames(const Bytes& file) {
    std::vector<FrameInfo> frames;
    // The header's frame count at offset 6 leaves out the ring frame, hence the extra one. The
    // first frame follows the 128-byte file header.
    const int count = readU16(file.data() + 6) + 1;
    size_t at = 128;
    // The walk stops early when fewer than 16 bytes are left for a frame header, so a file cut
    // short gives fewer frames, and callers that compare the count catch it.
    for (int k = 0; k < count && at + 16 <= file.size(); ++k) {
        FrameInfo f{readU32(file.data() + at), {}, at + 16};
        size_t c = f.dataAt;
        // The chunk count is the word at offset 6 of the frame header.
        for (int i = 0; i < readU16(file.data() + at + 6); ++i) {
            f.chunks.push_back({readU16(file.data() + c + 4), readU32(file.data() + c)});
            c += f.chunks.back().size;
        }
        frames.push_back(f);
        at += f.size;
    }
    return frames;
}

// Plays every frame of the file, ring frame included, through the chunk decoders into a frame of
// the animation's size, and checks each against the animation (the ring frame against frame 1).
void expectPlaysBack(const FlcAnimation& a, const Bytes& file) {
    const std::vector<FrameInfo> frames = walkFrames(file);
    // The encoder writes one frame per animation frame and then the ring frame.
    ASSERT_EQ(frames.size(), a.frames.size() + 1);
    std::vector<uint8_t> picture(static_cast<size_t>(a.width) * a.height, 0);
    // The chunk decoders draw into the global flxFrame at flxWidth x flxHeight, so the test points
    // it at its own picture and puts the old pointer back afterwards.
    uint8_t* const saved = flxFrame;
    flxFrame = picture.data();
    flxWidth = a.width;
    flxHeight = a.height;
    for (size_t k = 0; k < frames.size(); ++k) {
        const FrameInfo& f = frames[k];
        // The size passed leaves out the 16-byte frame header, and 1 is what the decoder returns
        // when every chunk decoded.
        ASSERT_EQ(flxDecodeChunksSized(file.data() + f.dataAt, f.size - 16,
                                       static_cast<int>(f.chunks.size()), 0),
                  1);
        // The ring frame must turn the last frame back into frame 1 so the clip can loop. With 5
        // frames, k = 0..4 are checked against frames 0..4 and k = 5 against frames[0].
        const std::vector<uint8_t>& want = a.frames[k < a.frames.size() ? k : 0];
        ASSERT_EQ(picture, want) << "frame " << k + 1 << " of " << frames.size();
    }
    flxFrame = saved;
    // The palette comes from the first frame's type-4 chunk, and no later chunk may change it.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(paletteRed[i], a.palette[3 * i]);
        ASSERT_EQ(paletteGreen[i], a.palette[3 * i + 1]);
        ASSERT_EQ(paletteBlue[i], a.palette[3 * i + 2]);
    }
}

// Packs a palette entry as 0xRRGGBB; for example, an entry of 0x40, 2, 3 gives 0x400203, the form
// the clip's slots hold.
PackedColor colorOf(const FlcAnimation& a, uint8_t index) {
    return (static_cast<PackedColor>(a.palette[3 * index]) << 16) |
           (static_cast<PackedColor>(a.palette[3 * index + 1]) << 8) | a.palette[3 * index + 2];
}

// An exactSize of 0 asks for the natural size. A refusal fails the calling test and shows the
// encoder's error text.
Bytes encode(const FlcAnimation& a, size_t exactSize = 0) {
    Bytes file;
    std::string error;
    EXPECT_TRUE(flcEncode(a, exactSize, &file, &error)) << error;
    return file;
}

struct RoundTripCase {
    const char* name;
    int width;
    int height;
    int frames;
    Motion motion;
};

class FlcRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The fixed seed makes every run encode the same frames.
TEST_P(FlcRoundTrip, EveryFrameComesBackExactly) {
    const RoundTripCase& c = GetParam();
    const FlcAnimation a = makeAnimation(c.width, c.height, c.frames, c.motion, 11);
    const Bytes file = encode(a);
    expectPlaysBack(a, file);
}

// Sizes the show never uses still round-trip: odd widths (the last pixel of a line), a width of
// 1, lines too wide for one byte of packets, gaps wider than a column skip, and line skips longer
// as the largest skip word holds.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FlcRoundTrip,
    testing::Values(RoundTripCase{"noise", 320, 240, 4, Motion::noise},
                    RoundTripCase{"sparse", 320, 240, 30, Motion::sparse},
                    RoundTripCase{"busy", 320, 240, 12, Motion::busy},
                    RoundTripCase{"still", 320, 240, 3, Motion::still},
                    RoundTripCase{"stripes", 320, 240, 6, Motion::stripes},
                    RoundTripCase{"oddSparse", 321, 17, 40, Motion::sparse},
                    RoundTripCase{"oddBusy", 33, 21, 30, Motion::busy},
                    RoundTripCase{"oddNoise", 7, 9, 5, Motion::noise},
                    RoundTripCase{"widthOne", 1, 6, 8, Motion::sparse},
                    RoundTripCase{"wideStripes", 1000, 4, 5, Motion::stripes},
                    RoundTripCase{"wideSparse", 700, 3, 20, Motion::sparse},
                    RoundTripCase{"tallLastLine", 2, flcMaxSide, 3, Motion::lastLine}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// The decoded clip holds one slot per frame plus slot 0, which repeats frame 1. With 10 frames
// that is 11 slots, and slot k holds frame k-1 for k >= 1. At 320 x 240 a frame fills a whole
// slot, so pixel i of a frame is pixel i of its slot.
TEST(FlcEncoder, DecodedClipHoldsEveryFrameAndSlotZeroCopiesFrameOne) {
    const FlcAnimation a = makeAnimation(320, 240, 10, Motion::busy, 3);
    const Bytes file = encode(a);
    FlxClip* clip = flxLoadSized(file.data(), file.size());
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->slotCount, 11);
    for (int k = 0; k <= 10; ++k) {
        const std::vector<uint8_t>& f = a.frames[k == 0 ? 0 : k - 1];
        for (int i = 0; i < flxSlotPixels; ++i) {
            ASSERT_EQ(clip->slots[static_cast<size_t>(k) * flxSlotPixels + i], colorOf(a, f[i]))
                << "slot " << k << " pixel " << i;
        }
    }
    flxRelease(clip);
}

// The test pins the header words (size, type 0xAF12, frame count, width, height, the fixed 8 and
// 3, and speed) and the offsets at 80 and 84 of frames 1 and 2. Frame 1 carries a 778-byte palette
// chunk (6 + 4 + 768) and a byte-run chunk, while every later frame has at most one word-delta
// chunk.
TEST(FlcEncoder, LayoutIsTheOneTheMediaExpect) {
    FlcAnimation a = makeAnimation(320, 240, 5, Motion::sparse, 5);
    a.frames[2] = a.frames[1];  // frame 3 unchanged: no chunk
    a.speed = 70;
    const Bytes file = encode(a);
    const uint8_t* h = file.data();
    EXPECT_EQ(readU32(h), file.size());
    EXPECT_EQ(readU16(h + 4), 0xAF12);
    EXPECT_EQ(readU16(h + 6), 5);
    EXPECT_EQ(readU16(h + 8), 320);
    EXPECT_EQ(readU16(h + 10), 240);
    EXPECT_EQ(readU16(h + 12), 8);
    EXPECT_EQ(readU16(h + 14), 3);
    EXPECT_EQ(readU32(h + 16), 70u);
    const std::vector<FrameInfo> frames = walkFrames(file);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(readU32(h + 80), 128u);
    EXPECT_EQ(readU32(h + 84), 128u + frames[0].size);
    ASSERT_EQ(frames[0].chunks.size(), 2u);
    EXPECT_EQ(frames[0].chunks[0].type, 4u);
    EXPECT_EQ(frames[0].chunks[0].size, 778u);
    EXPECT_EQ(frames[0].chunks[1].type, 15u);
    // An unchanged frame is a bare 16-byte header with no chunk.
    EXPECT_EQ(frames[2].size, 16u);
    EXPECT_TRUE(frames[2].chunks.empty());
    size_t total = 128;
    for (const FrameInfo& f : frames) {
        uint32_t chunkBytes = 0;
        for (const ChunkInfo& c : f.chunks) {
            // Every chunk size is even, and each frame's size is its header plus its chunks, so
            // the frames and the 128-byte header add up to the whole file.
            EXPECT_EQ(c.size % 2, 0u);
            chunkBytes += c.size;
        }
        EXPECT_EQ(f.size, 16 + chunkBytes);
        total += f.size;
    }
    for (size_t k = 1; k < frames.size(); ++k) {
        EXPECT_LE(frames[k].chunks.size(), 1u);
        for (const ChunkInfo& c : frames[k].chunks) {
            EXPECT_EQ(c.type, 7u);
        }
    }
    // Even here the ring frame has a chunk, because the last sparse frame differs from the first.
    EXPECT_EQ(frames.back().chunks.size(), 1u);
    EXPECT_EQ(total, file.size());
}

TEST(FlcEncoder, ExactSizePadsTheRingFrameOrSaysWhyNot) {
    // A clip whose last frame equals its first: the ring frame's chunk is an empty delta.
    for (const Motion motion : {Motion::sparse, Motion::still}) {
        const FlcAnimation a = makeAnimation(320, 240, 6, motion, 9);
        const size_t natural = flcNaturalSize(a);
        ASSERT_EQ(natural, encode(a).size());
        // The extras include odd amounts and a large one. The padding goes into the ring frame's
        // only chunk, which then ends exactly at the end of the file, and the padded file must
        // still play back frame for frame.
        for (const size_t extra : {0, 1, 2, 7, 1000}) {
            const Bytes file = encode(a, natural + extra);
            ASSERT_EQ(file.size(), natural + extra);
            EXPECT_EQ(readU32(file.data()), file.size());
            const std::vector<FrameInfo> frames = walkFrames(file);
            ASSERT_EQ(frames.size(), 7u);
            EXPECT_EQ(frames.back().dataAt + frames.back().chunks[0].size, file.size());
            expectPlaysBack(a, file);
        }
        Bytes file;
        std::string error;
        // Any size below the natural one is refused, and the error text names the size that was
        // asked for.
        EXPECT_FALSE(flcEncode(a, natural - 2, &file, &error));
        EXPECT_NE(error.find(std::to_string(natural - 2)), std::string::npos) << error;
    }
}

// No frames, a frame one pixel short, and a width above flcMaxSide are each refused with a
// message, and flcNaturalSize gives 0 for them.
TEST(FlcEncoder, RefusesWhatItCannotWrite) {
    FlcAnimation noFrames;
    FlcAnimation wrongLength = makeAnimation(320, 240, 2, Motion::still);
    wrongLength.frames[1].pop_back();
    FlcAnimation tooWide = makeAnimation(2, 2, 1, Motion::still);
    tooWide.width = flcMaxSide + 1;
    for (const FlcAnimation* a : {&noFrames, &wrongLength, &tooWide}) {
        Bytes file;
        std::string error;
        EXPECT_FALSE(flcEncode(*a, 0, &file, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(flcNaturalSize(*a), 0u);
    }
}

// ---- FFmpeg as an independent reader --------------------------------------------------------

bool haveFfmpeg() {
    // std::system returns 0 only when the shell ran ffmpeg and it exited with 0. Its output is
    // thrown away.
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// The process id in the name keeps test processes running at the same time from sharing scratch
// files.
std::filesystem::path scratchFile(const std::string& name) {
    return std::filesystem::path(testing::TempDir()) /
           ("ombix_assets_" + std::to_string(::getpid()) + "_" + name);
}

// The frames FFmpeg decodes from the file, as RGB triples.
std::vector<uint8_t> ffmpegFrames(const Bytes& file, const std::string& name) {
    const auto in = scratchFile(name + ".flc");
    const auto out = scratchFile(name + ".rgb");
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // rgb24 rawvideo writes width x height x 3 bytes per frame back to back, and passthrough keeps
    // ffmpeg from dropping or repeating frames by their timestamps. The paths are single-quoted
    // for the shell, and standard input is /dev/null so ffmpeg reads nothing from the terminal.
    const std::string command = "ffmpeg -v error -y -i '" + in.string() +
                                "' -f rawvideo -pix_fmt rgb24 -vsync passthrough '" + out.string() +
                                "' </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream rgb(out, std::ios::binary);
    // The whole output file is read; it is empty when ffmpeg wrote nothing.
    std::vector<uint8_t> result((std::istreambuf_iterator<char>(rgb)), {});
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return result;
}

class FlcFfmpeg : public testing::TestWithParam<RoundTripCase> {};

TEST_P(FlcFfmpeg, FfmpegReadsTheFramesOurDecoderReads) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const RoundTripCase& c = GetParam();
    const FlcAnimation a = makeAnimation(c.width, c.height, c.frames, c.motion, 21);
    const Bytes file = encode(a);
    const std::vector<uint8_t> theirs = ffmpegFrames(file, c.name);
    const size_t frameBytes = static_cast<size_t>(c.width) * c.height * 3;
    // At least one frame's worth per animation frame is needed; more is allowed, since ffmpeg may
    // also output the ring frame.
    ASSERT_GE(theirs.size(), frameBytes * c.frames);

    // Ours: the decoder's frames through its palette, played frame by frame.
    const std::vector<FrameInfo> frames = walkFrames(file);
    std::vector<uint8_t> picture(static_cast<size_t>(c.width) * c.height, 0);
    uint8_t* const saved = flxFrame;
    flxFrame = picture.data();
    flxWidth = c.width;
    flxHeight = c.height;
    // Only the animation's own frames are compared, each taken through our decoder's palette, so
    // both readers must agree on the colours as well as on the indices.
    for (int k = 0; k < c.frames; ++k) {
        flxDecodeChunksSized(file.data() + frames[k].dataAt, frames[k].size - 16,
                             static_cast<int>(frames[k].chunks.size()), 0);
        for (size_t i = 0; i < picture.size(); ++i) {
            const uint8_t* rgb = theirs.data() + k * frameBytes + 3 * i;
            ASSERT_EQ(rgb[0], paletteRed[picture[i]]) << "frame " << k + 1 << " pixel " << i;
            ASSERT_EQ(rgb[1], paletteGreen[picture[i]]) << "frame " << k + 1 << " pixel " << i;
            ASSERT_EQ(rgb[2], paletteBlue[picture[i]]) << "frame " << k + 1 << " pixel " << i;
        }
    }
    flxFrame = saved;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FlcFfmpeg,
    testing::Values(RoundTripCase{"busy", 320, 240, 12, Motion::busy},
                    RoundTripCase{"sparse", 320, 240, 20, Motion::sparse},
                    RoundTripCase{"stripes", 320, 240, 5, Motion::stripes},
                    RoundTripCase{"oddBusy", 33, 21, 20, Motion::busy},
                    RoundTripCase{"oddNoise", 7, 9, 4, Motion::noise}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

}  // namespace
