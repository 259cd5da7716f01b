// ombix-capture: its options and video conversion in-process, and the program itself end to end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture.h"
#include "pngfile.h"
#include "runprogram.h"
#include "shared.h"
#include "yuv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Result = ProgramRun;

Result run(std::vector<std::string> args, const char* path = nullptr) { return runProgram(std::move(args), path); }

Result capture(const std::vector<std::string>& args) {
    std::vector<std::string> all = {buildDir() + "/ombix-capture", "--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    return run(all);
}

// The summary line: "wrote 600 frames from frame 3000, 2 stills and a contact sheet of 12 scenes;
// the last at scene 23, music 60.000 s".
struct Summary {
    std::string wrote;  // what was written, as the line says it
    unsigned long long written = 0;
    unsigned long long first = 0;
    int scene = -1;
    double music = 0.0;
};

Summary summaryOf(const Result& r) {
    Summary s;
    const size_t at = r.err.find("ombix-capture: wrote ");
    const size_t last = r.err.find("; the last at scene ", at);
    if (at == std::string::npos || last == std::string::npos) return s;
    s.wrote = r.err.substr(at + 21, last - at - 21);
    std::sscanf(s.wrote.c_str(), "%llu frames from frame %llu", &s.written, &s.first);
    std::sscanf(r.err.c_str() + last, "; the last at scene %d, music %lf", &s.scene, &s.music);
    return s;
}

std::string scratchDir(const std::string& name) {
    const std::string dir = ::testing::TempDir() + "capture_" + std::to_string(getpid()) + "_" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(CaptureOptions, FrameRates) {
    FrameRate r;
    EXPECT_TRUE(parseFrameRate("60000/1001", &r));
    EXPECT_EQ(r.num, 60000u);
    EXPECT_EQ(r.den, 1001u);
    for (const char* bad : {"", "0", "60/0", "abc", "-60", "1/2", "5000", "60/", "/2"}) {
        EXPECT_FALSE(parseFrameRate(bad, &r)) << bad;
    }
}

// The video's colour conversion: known colours land on the values of the limited-range BT.601
// matrix, and every pixel position of a busy frame gets its own luma and its block's chroma (a lane
// of the vector path out of place shows here).
TEST(CaptureVideo, FramesConvertToLimitedRangeYuv420) {
    struct Case {
        uint32_t colour;
        int y, u, v;
    };
    const Case cases[] = {{0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0xFF0000, 82, 90, 240},
                          {0x00FF00, 144, 54, 34},  {0x0000FF, 41, 240, 110},  {0x808080, 126, 128, 128}};
    const int chromaWidth = frameWidth / 2;
    std::vector<uint8_t> luma(framePixels);
    std::vector<uint8_t> u(framePixels / 4);
    std::vector<uint8_t> v(framePixels / 4);
    for (const Case& c : cases) {
        const std::vector<uint32_t> flat(framePixels, c.colour);
        frameToYuv420(flat.data(), luma.data(), frameWidth, u.data(), v.data(), chromaWidth);
        EXPECT_EQ(luma[framePixels - 1], c.y) << std::hex << c.colour;
        EXPECT_EQ(u[0], c.u) << std::hex << c.colour;
        EXPECT_EQ(v[framePixels / 4 - 1], c.v) << std::hex << c.colour;
    }
    std::vector<uint32_t> busy(framePixels);
    uint32_t seed = 12345;
    for (uint32_t& p : busy) {
        seed = seed * 1664525u + 1013904223u;
        p = seed >> 8;
    }
    frameToYuv420(busy.data(), luma.data(), frameWidth, u.data(), v.data(), chromaWidth);
    auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            const uint32_t p = busy[static_cast<size_t>(y) * frameWidth + x];
            const int expected = ((66 * channel(p, 16) + 129 * channel(p, 8) + 25 * channel(p, 0) + 128) >> 8) + 16;
            ASSERT_EQ(luma[static_cast<size_t>(y) * frameWidth + x], expected) << x << "," << y;
        }
    }
    for (int y = 0; y < frameHeight / 2; ++y) {
        for (int x = 0; x < chromaWidth; ++x) {
            int sum[3] = {0, 0, 0};
            for (const int at : {0, 1, frameWidth, frameWidth + 1}) {
                const uint32_t p = busy[static_cast<size_t>(2 * y) * frameWidth + 2 * x + at];
                for (int c = 0; c < 3; ++c) sum[c] += channel(p, 16 - 8 * c);
            }
            const size_t at = static_cast<size_t>(y) * chromaWidth + x;
            ASSERT_EQ(u[at], ((-38 * sum[0] - 74 * sum[1] + 112 * sum[2] + 512) >> 10) + 128) << x << "," << y;
            ASSERT_EQ(v[at], ((112 * sum[0] - 94 * sum[1] - 18 * sum[2] + 512) >> 10) + 128) << x << "," << y;
        }
    }
}

TEST(CaptureProgram, BadArgumentsAndUnusablePathsAreClearErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--fps", "0", "--contact-sheet", "x.png"}, 2, "--fps"},
        {{"--out", "x.avi"}, 2, ".mp4 or .mkv"},
        {{"--still", "1,2"}, 2, "--png-dir"},
        {{"--lossless", "--out", "x.mp4"}, 2, "--lossless"},
        {{"--from", "5", "--to", "4", "--contact-sheet", "x.png"}, 2, "--to"},
        {{}, 2, "nothing to write"},
        {{"--bogus"}, 2, "unknown option"},
        {{"--crf", "52", "--out", "x.mp4"}, 2, "--crf takes a quality from 0 to 51, not '52'"},
        {{"--crf", "-1", "--out", "x.mp4"}, 2, "--crf takes a quality"},
        {{"--crf", "fine", "--out", "x.mp4"}, 2, "--crf takes a quality"},
        {{"--preset", "warp", "--out", "x.mp4"}, 2, "--preset takes ultrafast, superfast"},
        {{"--preset", "fast", "--contact-sheet", "x.png"}, 2, "--preset and --crf set the H.264 video of --out"},
        {{"--lossless", "--out", "x.mkv", "--crf", "10"}, 2, "not a --lossless one"},
        {{"--contact-sheet", "/nonexistent/dir/sheet.png"}, 1, "cannot write /nonexistent/dir/sheet.png"},
        // Past the end of the show (556.45 s at 60 frames a second), before any work.
        {{"--still", "1,600", "--png-dir", "stills"}, 2, "--still 600.000 lies past the end of the show (556.450 s)"},
        {{"--from", "600", "--to", "610", "--out", "x.mp4"}, 2, "--from 600.000 lies past the end of the show"},
        {{"--to", "557", "--contact-sheet", "x.png"}, 2, "--to 557.000 lies past the end of the show"},
        {{"--fps", "30", "--still", "556.5", "--png-dir", "stills"}, 2, "--still 556.500 lies past the end of the show (556.467 s)"},
        // However far past: as frame numbers these would not fit 64 bits.
        {{"--to", "1e18", "--contact-sheet", "x.png"}, 2, "--to 1e+18 lies past the end of the show"},
        {{"--from", "1e18", "--out", "x.mp4"}, 2, "--from 1e+18 lies past the end of the show"},
        {{"--still", "1e18,5", "--png-dir", "stills"}, 2, "--still 1e+18 lies past the end of the show"},
        {{"--escape-at", "600", "--contact-sheet", "x.png"}, 2, "--escape-at 600.000 lies past the end of the show"},
        {{"--key-at", "1e300", "--contact-sheet", "x.png"}, 2, "--key-at 1e+300 lies past the end of the show"},
    };
    for (const Case& c : cases) {
        const Result r = capture(c.args);
        EXPECT_EQ(r.status, c.status) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    const Result help = capture({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--fps", "--from", "--to", "--escape-at", "--key-at", "--out", "--preset", "--crf",
                               "--lossless", "--png-dir", "--still", "--contact-sheet"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

TEST(CaptureProgram, TwoCapturesOfARangeGiveTheSameFrames) {
    const std::string a = scratchDir("a");
    const std::string b = scratchDir("b");
    ASSERT_EQ(capture({"--from", "120", "--to", "120.5", "--png-dir", a}).status, 0);
    ASSERT_EQ(capture({"--from", "120", "--to", "120.5", "--png-dir", b}).status, 0);
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(a)) {
        const std::string name = entry.path().filename();
        ASSERT_EQ(readWholeFile(entry.path()), readWholeFile(b + "/" + name)) << name;
        ++frames;
    }
    EXPECT_EQ(frames, 30);
}

TEST(CaptureProgram, RangesCountFramesAtEachRate) {
    struct Case {
        const char* fps;
        const char* from;
        const char* to;
        unsigned long long written;
        unsigned long long first;
    };
    // At 60000/1001 the frames in [50, 52) are 2998 ... 3116.
    const std::vector<Case> cases = {{"60", "50", "52", 120, 3000}, {"60000/1001", "50", "52", 119, 2998},
                                     {"30", "0", "2", 60, 0}};
    for (const Case& c : cases) {
        const std::string dir = scratchDir("range");
        const Result r = capture({"--fps", c.fps, "--from", c.from, "--to", c.to, "--png-dir", dir});
        ASSERT_EQ(r.status, 0) << r.err;
        const Summary s = summaryOf(r);
        EXPECT_EQ(s.written, c.written) << c.fps;
        EXPECT_EQ(s.first, c.first) << c.fps;
        EXPECT_EQ(static_cast<unsigned long long>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())),
                  c.written);
    }
}

// Stills alone: the capture renders up to the last of them and stops, and the summary counts what
// it wrote; a still that an Escape moved past the end of the show is a failure, not a silence.
TEST(CaptureProgram, StillsStopTheCaptureAndAreCounted) {
    const std::string dir = scratchDir("stills");
    const Result r = capture({"--still", "2,1", "--png-dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    const Summary s = summaryOf(r);
    EXPECT_EQ(s.wrote, "2 stills");
    EXPECT_NEAR(s.music, 2.0, 0.02) << "no frame rendered after the last still";
    EXPECT_TRUE(fs::exists(dir + "/still_1.000.png"));
    EXPECT_TRUE(fs::exists(dir + "/still_2.000.png"));

    // Times that name the same file are one still.
    const std::string repeated = scratchDir("repeated");
    const Result twice = capture({"--still", "0.5,0.5,1,1.0", "--png-dir", repeated});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(summaryOf(twice).wrote, "2 stills");
    EXPECT_EQ(std::distance(fs::directory_iterator(repeated), fs::directory_iterator()), 2);

    const Result escaped = capture({"--escape-at", "10", "--still", "5,50", "--png-dir", scratchDir("escaped")});
    EXPECT_EQ(escaped.status, 1);
    EXPECT_EQ(summaryOf(escaped).wrote, "1 still");
    EXPECT_NE(escaped.err.find("--still 50.000 was not reached: the capture ended at 38."), std::string::npos)
        << escaped.err;
}

// An output that exists is kept unless --force says otherwise; the refusal comes before any work.
TEST(CaptureProgram, ExistingOutputsNeedForce) {
    const std::string dir = scratchDir("force");
    const std::string sheet = dir + "/sheet.png";
    const std::string frames = dir + "/frames";
    fs::create_directories(frames);
    std::ofstream(sheet) << "kept";
    std::ofstream(frames + "/frame_000030.png") << "kept";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--to", "1", "--contact-sheet", sheet}, sheet + " exists; --force replaces it"},
        {{"--from", "0.25", "--to", "1", "--png-dir", frames}, frames + "/frame_000030.png exists"},
        {{"--still", "0.5", "--png-dir", frames}, frames + "/still_0.500.png exists"},
    };
    std::ofstream(frames + "/still_0.500.png") << "kept";
    for (const Case& c : cases) {
        const Result r = capture(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the show did not start";
    }
    EXPECT_EQ(readWholeFile(sheet), "kept");
    const Result forced = capture({"--force", "--to", "1", "--contact-sheet", sheet});
    EXPECT_EQ(forced.status, 0) << forced.err;
    PngImage image;
    EXPECT_TRUE(readPng(sheet, &image));
    // Frames outside the range are not in the way.
    EXPECT_EQ(capture({"--from", "1", "--to", "1.1", "--png-dir", frames}).status, 0);
}

// Outputs are renamed over their paths when complete, so --force takes regular files only: a FIFO,
// a folder or a link at the path, or a file where the frames' folder should be, is refused before
// the show starts, and left as it was.
TEST(CaptureProgram, ForceReplacesRegularFilesOnly) {
    const std::string dir = scratchDir("forcekinds");
    const std::string fifo = dir + "/fifo.mp4";
    const std::string folder = dir + "/folder.mkv";
    const std::string link = dir + "/link.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directories(folder);
    std::ofstream(dir + "/target.png") << "kept";
    fs::create_symlink(dir + "/target.png", link);
    fs::create_directories(dir + "/frames/still_0.500.png");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--to", "1", "--out", fifo}, fifo + " is a FIFO; --force replaces regular files only"},
        {{"--to", "1", "--out", folder}, folder + " is a folder; --force replaces regular files only"},
        {{"--to", "1", "--contact-sheet", link}, link + " is a symbolic link; --force replaces regular files only"},
        {{"--still", "0.5", "--png-dir", dir + "/frames"}, "still_0.500.png is a folder"},
        {{"--to", "1", "--png-dir", dir + "/target.png"}, dir + "/target.png is not a folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--force");
        const Result r = capture(args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the show did not start";
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readWholeFile(dir + "/target.png"), "kept");
}

// The speed and the time left are shown only once frames have come for a while.
TEST(CaptureProgram, NoTimeLeftBeforeItMeansSomething) {
    const std::vector<std::string> args = {buildDir() + "/ombix-capture", "--still", "0.5", "--png-dir",
                                           scratchDir("eta")};
    const Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("frames"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("s left"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(" fps"), std::string::npos) << r.err;
}

// A build whose music does not decode has no clock to capture by: refused before any file is made.
TEST(CaptureProgram, MusicThatDoesNotDecodeIsRefusedBeforeAnyWork) {
    const std::string dir = scratchDir("nomusic");
    const std::vector<std::vector<std::string>> asks = {
        {"--to", "1", "--out", dir + "/x.mp4"},
        {"--still", "0.5", "--png-dir", dir + "/stills"},
    };
    for (const std::vector<std::string>& ask : asks) {
        std::vector<std::string> args = {buildDir() + "/tests/capture_placeholder_music", "--quiet"};
        args.insert(args.end(), ask.begin(), ask.end());
        const Result r = run(args);
        EXPECT_EQ(r.status, 1) << ask[0];
        EXPECT_NE(r.err.find("the music in this build does not decode"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the show did not start";
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(CaptureProgram, EscapeAtATimeReachesTheClosingPhases) {
    const Result r = capture({"--escape-at", "30", "--from", "30", "--to", "30.5", "--contact-sheet",
                              scratchDir("escape") + "/escape.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Summary s = summaryOf(r);
    EXPECT_GE(s.scene, 80);
    EXPECT_GT(s.music, 528.13);
    EXPECT_NE(r.out.find("time : "), std::string::npos) << "the key check prints the time";
}

bool haveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

TEST(CaptureProgram, VideoHasTheRightShapeAndTheMusicSlicedToItsFrames) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir("video");
    const std::string mkv = dir + "/range.mkv";
    const std::string mp4 = dir + "/range.mp4";
    ASSERT_EQ(capture({"--from", "200", "--to", "201", "--out", mkv, "--lossless", "--still", "200.5",
                       "--png-dir", dir}).status, 0);
    ASSERT_EQ(capture({"--from", "200", "--to", "202", "--out", mp4}).status, 0);

    const Result probe = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=width,height,r_frame_rate,codec_name", "-of", "csv=p=0", mp4});
    EXPECT_EQ(probe.out, "h264,640,480,60/1\n");
    // Tagged as converted: BT.601 in the limited range for H.264, RGB in full for FFV1; sRGB both.
    const std::vector<std::string> colours = {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "stream=profile,color_range,color_space,color_primaries,color_transfer",
                                              "-of", "csv=p=0"};
    std::vector<std::string> probeMp4 = colours;
    probeMp4.push_back(mp4);
    EXPECT_EQ(run(probeMp4).out, "Main,tv,smpte170m,iec61966-2-1,bt709\n");
    std::vector<std::string> probeMkv = colours;
    probeMkv.push_back(mkv);
    EXPECT_EQ(run(probeMkv).out, "unknown,pc,gbr,iec61966-2-1,bt709\n");
    const Result duration = run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", mp4});
    EXPECT_NEAR(std::atof(duration.out.c_str()), 2.0, 0.05);

    // One second at 60 fps is 60 slices of 2,940 bytes: 44,100 sample frames, decoded losslessly.
    const std::string pcm = dir + "/audio.raw";
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-i", mkv, "-map", "0:a", "-f", "s16le", pcm}).status, 0);
    EXPECT_EQ(fs::file_size(pcm), 176400u);

    // The still at 200.5 s is frame 30 of the video.
    const std::string frame = dir + "/frame30.png";
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-i", mkv, "-vf", "select=eq(n\\,30)", "-frames:v", "1", frame}).status, 0);
    PngImage still;
    PngImage fromVideo;
    ASSERT_TRUE(readPng(dir + "/still_200.500.png", &still));
    ASSERT_TRUE(readPng(frame, &fromVideo));
    EXPECT_EQ(still.pixels, fromVideo.pixels);

    // The H.264 video is lossy, but its colours are the frame's: a wrong matrix, range or chroma
    // placement shows as a large mean difference on this busy picture.
    const std::string lossy = dir + "/lossy30.png";
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-i", mp4, "-vf", "select=eq(n\\,30)", "-frames:v", "1", lossy}).status, 0);
    PngImage fromMp4;
    ASSERT_TRUE(readPng(lossy, &fromMp4));
    ASSERT_EQ(fromMp4.pixels.size(), still.pixels.size());
    for (const int shift : {16, 8, 0}) {
        double difference = 0.0;
        for (size_t i = 0; i < still.pixels.size(); ++i) {
            difference += std::abs(static_cast<int>((still.pixels[i] >> shift) & 0xFF) -
                                   static_cast<int>((fromMp4.pixels[i] >> shift) & 0xFF));
        }
        EXPECT_LT(difference / static_cast<double>(still.pixels.size()), 4.0) << "channel at bit " << shift;
    }
}

// --preset and --crf reach libx264: the default, the fastest preset, with arithmetic coding is
// Main profile, the next preset's 8x8 transforms make it High, and a coarser quality makes a
// smaller file of the same frames.
TEST(CaptureProgram, PresetAndQualityReachTheEncoder) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir("settings");
    struct Case {
        std::vector<std::string> settings;
        std::string profile;
    };
    const std::vector<Case> cases = {{{}, "Main"},
                                     {{"--preset", "superfast"}, "High"},
                                     {{"--crf", "35"}, "Main"}};
    std::vector<uintmax_t> sizes;
    for (const Case& c : cases) {
        const std::string out = dir + "/settings" + std::to_string(sizes.size()) + ".mp4";
        std::vector<std::string> args = {"--from", "300", "--to", "301", "--out", out};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const Result r = capture(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=profile", "-of",
                       "csv=p=0", out}).out,
                  c.profile + "\n");
        sizes.push_back(fs::file_size(out));
    }
    EXPECT_LT(sizes[2], sizes[0] / 2) << "--crf 35 against the default";
}

// Ctrl-C in the middle of a video capture: the frames encoded so far end up in a complete file
// under its own name, and the exit status says it was stopped.
TEST(CaptureProgram, CtrlCLeavesAPlayableVideo) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir("interrupt");
    const std::string video = dir + "/stopped.mp4";
    const std::string program = buildDir() + "/ombix-capture";
    std::vector<std::string> args = {program, "--quiet", "--from", "10", "--to", "300", "--out", video};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Stopped once the video has begun to grow, long before its end.
    const std::string partial = partialPath(video);
    std::error_code ignored;
    for (int i = 0; i < 6000 && !(fs::exists(partial) && fs::file_size(partial, ignored) > (64u << 10)); ++i) {
        usleep(10000);
    }
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(partial));
    const Result probe = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames", "-of", "csv=p=0", video});
    ASSERT_EQ(probe.status, 0) << probe.err;
    const int frames = std::atoi(probe.out.c_str());
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 290 * 60);
    const Result sound = run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                              "-of", "csv=p=0", video});
    EXPECT_EQ(sound.out, "aac\n");
}

// A capture that runs out of disk keeps only complete files and says which: no intermediate, no
// temporary, no cut-off picture or video is left behind.
TEST(CaptureProgram, AFullDiskLeavesOnlyCompleteFilesAndSaysWhich) {
    const bool encoder = haveFfmpeg();
    struct Case {
        const char* what;
        rlim_t bytes;
        bool video;
    };
    // No 640 x 480 PNG fits in 256 bytes: the first is cut short. The simple pictures around 20 s
    // take a few KB as PNGs, but a second of lossless sound alone is over 64 KB: the video fills up.
    const Case cases[] = {{"PNG frames, 256 bytes a file", 256, false},
                          {"PNG frames and video, 64 KB a file", 64 << 10, true}};
    for (const Case& c : cases) {
        if (c.video && !encoder) continue;
        const std::string dir = scratchDir("full");
        const std::string png = dir + "/png";
        const std::string video = dir + "/range.mkv";
        std::vector<std::string> args = {"--from", "20", "--to", "21", "--png-dir", png};
        if (c.video) args.insert(args.end(), {"--out", video, "--lossless"});
        Result r;
        {
            const FileSizeLimit limit(c.bytes);
            if (!limit.set()) GTEST_SKIP() << "the file size limit cannot be set here";
            r = capture(args);
        }
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file()) left.push_back(entry.path().filename());
        }
        int frames = 0;
        for (const std::string& name : left) {
            ASSERT_EQ(name.rfind("frame_", 0), 0u) << c.what << ": " << name << " is left";
            PngImage image;
            EXPECT_TRUE(readPng(png + "/" + name, &image)) << c.what << ": " << name << " is cut short";
            ++frames;
        }
        const std::string kept = frames == 0 ? "kept nothing" : "kept " + std::to_string(frames) + " PNG frame";
        EXPECT_NE(r.err.find("the capture failed; " + kept), std::string::npos) << c.what << ": " << r.err;
        if (c.video) {
            EXPECT_NE(r.err.find("not written: " + video), std::string::npos) << c.what << ": " << r.err;
        }
    }
}

TEST(CaptureProgram, ContactSheetHasACellForEveryScene) {
    const std::string sheet = scratchDir("sheet") + "/sheet.png";
    const Result r = capture({"--fps", "5", "--contact-sheet", sheet});
    ASSERT_EQ(r.status, 0) << r.err;
    PngImage image;
    ASSERT_TRUE(readPng(sheet, &image));
    // 86 cells (scenes 0 to 85) of 160 x 136, eight to a row.
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 11 * 136);
    auto labelled = [&](int cell) {
        const int x = (cell % 8) * 160 + 80;
        const int y = (cell / 8) * 136 + 128;
        return image.pixels[static_cast<size_t>(y) * 1280 + x] != 0x202020;
    };
    EXPECT_TRUE(labelled(85));
    EXPECT_FALSE(labelled(86));
    // "scene 12, 94.40 s": the only wide gaps between inked columns are the three spaces; the
    // font's wide full stop cell once left a fourth, "94. 40".
    for (int cell = 0; cell < 86; ++cell) {
        const int x0 = (cell % 8) * 160;
        const int y0 = (cell / 8) * 136 + 120;
        int wideGaps = 0;
        int blank = -1;  // blank columns since the last inked one; -1 before the first
        for (int x = x0; x < x0 + 160; ++x) {
            bool ink = false;
            for (int y = y0; y < y0 + 16; ++y) ink = ink || image.pixels[static_cast<size_t>(y) * 1280 + x] != 0xE8E8E8;
            if (ink && blank > 3) ++wideGaps;
            if (ink) blank = 0;
            else if (blank >= 0) ++blank;
        }
        EXPECT_EQ(wideGaps, 3) << "cell " << cell;
    }
}

}  // namespace
