// ombix-media as a user runs it: exit statuses, and output that matches our decoders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "assets.h"
#include "flcfixtures.h"
#include "flcwriter.h"
#include "pngfile.h"

namespace {

namespace fs = std::filesystem;

// status is the tool's exit code, or -1 when the process did not exit normally.
struct ToolRun {
    int status;
    std::string out;
};

// The build tree's top: from CTest's environment, or two levels above this test program.
std::string buildDir() {
    // The environment variable takes precedence over the executable's location.
    if (const char* build = std::getenv("OMBIX_BUILD_DIR")) {
        return build;
    }
    // /proc/self/exe links to the running test binary; the first parent_path drops the file name,
    // and the second goes up one directory.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

// Runs ombix-media with the given argument string; standard error is discarded.
ToolRun media(const std::string& arguments) {
    // The shell splits the argument string, so a case passes several arguments as one
    // space-separated string; standard error is dropped, so only standard output is kept.
    const std::string command = buildDir() + "/ombix-media " + arguments + " 2>/dev/null";
    ToolRun run{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    // The tool's output is read to the end before pclose waits for the process.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, and WEXITSTATUS takes the 0..255 exit code from it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class MediaTool : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test processes apart; TearDown removes the directory
        // with everything in it.
        dir = fs::path(testing::TempDir()) / ("ombix_media_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The stream is closed at the end of the statement, so the file is complete before the tool
    // runs; writing the same name again in a loop replaces the earlier file.
    std::string write(const std::string& name, const Bytes& data) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return path.string();
    }

    fs::path dir;
};

TEST_F(MediaTool, BadArgumentsExitWith2AndUnreadableFilesWith1) {
    const std::string missing = (dir / "missing.flc").string();
    struct Case {
        std::string arguments;
        int status;
    };
    // Usage errors give 2 and are found before any file is opened: "i2ainfo missing twelve" gives
    // 2 although the file is missing. 4294967296 is 2^32, one past the uint32 range. A missing
    // file, or a directory given as a clip, gives 1.
    const Case cases[] = {
        {"", 2},
        {"nosuchcommand", 2},
        {"flcinfo", 2},
        {"flcinfo a b", 2},
        {"flc2png " + missing, 2},
        {"i2ainfo", 2},
        {"i2ainfo " + missing + " twelve", 2},
        {"i2ainfo " + missing + " 4294967296", 2},
        {"flcinfo " + missing, 1},
        {"flc2png " + missing + " " + dir.string(), 1},
        {"i2ainfo " + missing, 1},
        {"flcinfo " + dir.string(), 1},
        {"help", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(media(c.arguments).status, c.status) << "ombix-media " << c.arguments;
    }
}

TEST_F(MediaTool, FlcinfoListsFramesChunksAndSlotCount) {
    FlcAnimation a = makeAnimation(320, 240, 4, Motion::sparse, 2);
    // Frame 3 is the same as frame 2, so the encoder writes it as a bare 16-byte frame with no
    // chunks.
    a.frames[2] = a.frames[1];
    Bytes file;
    ASSERT_TRUE(flcEncode(a, 0, &file, nullptr));
    const ToolRun run = media("flcinfo " + write("clip.flc", file));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("type 0xAF12, frames 4, width 320, height 240, depth 8, flags 3"),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 1 at 128: size "), std::string::npos) << run.out;
    // 778 = 6 chunk-header bytes + 2 for the packet count + 2 for the skip and count + 768 palette
    // bytes.
    EXPECT_NE(run.out.find("2 chunks: type 4 (778 bytes), type 15 ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 3 at "), std::string::npos);
    EXPECT_NE(run.out.find("size 16, type 0xF1FA, 0 chunks\n"), std::string::npos) << run.out;
    // With 4 frames, the ring frame is number 5, and the slot count is one more than the frame
    // count.
    EXPECT_NE(run.out.find("ring frame 5 at "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("slotCount: 5\n"), std::string::npos) << run.out;
}

// Files no clip can be made of, and a corrupt byte run, end in a clear answer, not a dead tool.
TEST_F(MediaTool, FlcinfoSurvivesCorruptAndOversizedClips) {
    const Bytes first =
        frame({chunk(4, onePalettePayload(1, 9, 9, 9)), chunk(15, solidByteRun(320, 240, 1))});
    std::vector<Bytes> emptyFrames(2000, frame({}));
    emptyFrames[0] = first;
    struct Case {
        const char* what;
        Bytes file;
        int status;
        const char* slotCount;
    };
    // A corrupt run in frame 2 still leaves a clip of 2 slots but exits 1. The 2,000 empty frames
    // would take more than the slot limit, so no clip is made.
    const Case cases[] = {
        {"byte-run packet of count 0 in frame 2",
         image(3, 320, 240, {first, frame({chunk(15, bytes({1, 0}))}), frame({})}), 1, "slotCount: 2\n"},
        {"2,000 frames of 16 bytes", image(2000, 320, 240, emptyFrames), 1,
         "slotCount: none, the decoder gives no clip\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = media("flcinfo " + write("clip.flc", c.file));
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_NE(run.out.find(c.slotCount), std::string::npos) << c.what << ": " << run.out;
    }
}

// The decoder takes what it is given; the inspector says what is wrong with it: a file that is no
// FLC, a frame header of another kind, a payload that ends before its packets do (which the
// decoder keeps as far as it goes, so the slot count alone does not show it).
TEST_F(MediaTool, FlcinfoSaysWhatIsNoFlcAndWhatIsCutShort) {
    const Bytes palette = chunk(4, onePalettePayload(1, 9, 9, 9));
    const Bytes run = chunk(15, solidByteRun(320, 240, 1));
    Bytes otherFrame = frame({});
    // The frame type is read little-endian from bytes 4 and 5, so these bytes make it 0xF100
    // instead of 0xF1FA.
    otherFrame[4] = 0x00;
    otherFrame[5] = 0xF1;
    struct Case {
        const char* what;
        Bytes file;
        int status;
        const char* says;  // on standard output
    };
    // Chunk sizes are the 6-byte header plus the payload: 6 + 7 = 13, 6 + 5 = 11 and 6 + 2 = 8.
    // Each payload announces more packets or lines than it holds.
    const Case cases[] = {
        {"a whole clip", image(1, 320, 240, {frame({palette, run}), frame({})}), 0, "slotCount: 2\n"},
        {"file type 0xAF11", image(1, 320, 240, {frame({palette, run}), frame({})}, 0xAF11), 1, "type 0xAF11"},
        {"a prefix frame", image(1, 320, 240, {otherFrame, frame({})}), 1, "type 0xF100 [not a frame], 0 chunks"},
        {"a palette of 2 packets holding 1",
         image(1, 320, 240, {frame({chunk(4, bytes({2, 0, 1, 1, 9, 9, 9})), run}), frame({})}), 1,
         "type 4 (13 bytes) [payload cut short]"},
        {"a line delta announcing 3 lines and holding 1",
         image(2, 320, 240, {frame({palette, run}), frame({chunk(12, bytes({0, 0, 3, 0, 0}))}), frame({})}), 1,
         "type 12 (11 bytes) [payload cut short]"},
        {"a word delta announcing 2 lines and holding none",
         image(2, 320, 240, {frame({palette, run}), frame({chunk(7, bytes({2, 0}))}), frame({})}), 1,
         "type 7 (8 bytes) [payload cut short]"},
    };
    for (const Case& c : cases) {
        const ToolRun run = media("flcinfo " + write("clip.flc", c.file));
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.what << ": " << run.out;
    }
}

TEST_F(MediaTool, Flc2pngWritesEverySlotOurDecoderMakes) {
    const FlcAnimation a = makeAnimation(320, 240, 3, Motion::busy, 6);
    Bytes file;
    ASSERT_TRUE(flcEncode(a, 0, &file, nullptr));
    const fs::path out = dir / "slots";
    EXPECT_EQ(media("flc2png " + write("clip.flc", file) + " " + out.string()).status, 0);
    // The tool's output is compared with our own decode of the same bytes.
    FlxClip* clip = flxLoadSized(file.data(), file.size());
    // Three frames make four slots, slot_000 to slot_003; each PNG must match its slot byte for
    // byte at 4 bytes per pixel.
    for (int k = 0; k < 4; ++k) {
        PngImage png;
        char name[32];
        std::snprintf(name, sizeof name, "slot_%03d.png", k);
        ASSERT_TRUE(readPng((out / name).string(), &png)) << name;
        ASSERT_EQ(png.width, 320);
        ASSERT_EQ(png.height, 240);
        EXPECT_EQ(std::memcmp(png.pixels.data(), clip->slots + k * flxSlotPixels, flxSlotPixels * 4), 0)
            << name;
    }
    EXPECT_FALSE(fs::exists(out / "slot_004.png"));
    flxRelease(clip);
}

TEST_F(MediaTool, I2ainfoCountsRecordsAndWhatTheLoaderKeeps) {
    Bytes data;
    const float coords[][3] = {{-0.5f, 0.25f, 0.003f}, {0.75f, -1.0f, 0.003f}, {0.0f, 0.5f, 0.003f}};
    // The records hold 1, 2 and 3 points (16, 28 and 40 bytes, 84 in all). Record r uses the first
    // r coordinates, so the ranges come from all three.
    for (int record = 0; record < 3; ++record) {
        appendU32(data, static_cast<uint32_t>(record + 1));
        for (int i = 0; i <= record; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(coords[i]);
            data.insert(data.end(), p, p + 12);
        }
    }
    const std::string path = write("obj.i2a", data);
    const ToolRun whole = media("i2ainfo " + path);
    EXPECT_EQ(whole.status, 0);
    for (const char* line : {"records: 3\n", "points: 6\n", "most points in a record: 3\n",
                             "polylineCount with budget 84: 2\n", "x: -0.5 .. 0.75\n",
                             "y: -1 .. 0.5\n", "z: 0.003 .. 0.003\n"}) {
        EXPECT_NE(whole.out.find(line), std::string::npos) << line << whole.out;
    }
    // With budget 0, no record starts and the result is -1. With budget 17, records start at 0 and
    // 16, so 2 are read and 1 is kept. The default budget is the file's 84 bytes, which keeps 2 of
    // 3.
    EXPECT_NE(media("i2ainfo " + path + " 0").out.find("polylineCount with budget 0: -1\n"),
              std::string::npos);
    EXPECT_NE(media("i2ainfo " + path + " 17").out.find("polylineCount with budget 17: 1\n"),
              std::string::npos);
}

// NaN and the infinities have no place in a range: they are counted beside it.
TEST_F(MediaTool, I2ainfoCountsValuesThatAreNotFiniteApart) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The points are (NaN, 0, 0.5), (-inf, 1, 0.5) and (0.25, inf, 0.5). So x has one finite value
    // and two others, y ranges over 0 .. 1 with one infinite value, and z is all 0.5.
    const float points[] = {nan, 0.0f, 0.5f, -inf, 1.0f, 0.5f, 0.25f, inf, 0.5f};
    Bytes data;
    appendU32(data, 3);
    const auto* p = reinterpret_cast<const uint8_t*>(points);
    data.insert(data.end(), p, p + sizeof points);
    const ToolRun run = media("i2ainfo " + write("nan.i2a", data));
    EXPECT_EQ(run.status, 0);
    for (const char* line : {"x: 0.25 .. 0.25 (2 NaN or infinite)\n", "y: 0 .. 1 (1 NaN or infinite)\n",
                             "z: 0.5 .. 0.5\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
    Bytes allNan;
    // A single point whose three coordinates are all NaN leaves x with no finite value to range
    // over.
    appendU32(allNan, 1);
    for (int i = 0; i < 3; ++i) {
        const auto* q = reinterpret_cast<const uint8_t*>(&nan);
        allNan.insert(allNan.end(), q, q + 4);
    }
    EXPECT_NE(media("i2ainfo " + write("allnan.i2a", allNan)).out.find("x: no finite value (1 NaN or infinite)\n"),
              std::string::npos);
}

}  // namespace
