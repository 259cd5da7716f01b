// What every program of the tree does with its command line: --help and --version, and paths that
// cannot be used, found before any work starts (the work's console lines never appear).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runprogram.h"

namespace {

namespace fs = std::filesystem;

const char* const programs[] = {"ombix",         "ombix-capture",  "ombix-media",      "ombix-mediagen",
                                "ombix-soundtrack", "ombix-gallery", "ombix-glyphsheet", "ombix-icon",
                                "ombix-syncprobe"};

ProgramRun run(const std::string& program, std::vector<std::string> args,
               StandardOutput output = StandardOutput::captured) {
    args.insert(args.begin(), buildDir() + "/" + program);
    return runProgram(args, nullptr, output);
}

TEST(Programs, EveryOneAnswersHelpAndVersion) {
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const ProgramRun help = run(program, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + program, 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        const ProgramRun version = run(program, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(program) + " " + OMBIX_VERSION + "\n");
        EXPECT_EQ(version.err, "");
    }
}

class ProgramPaths : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("programs_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "text.mp3") << "This is not an MP3 stream, only a few words of text.\n";
        std::ofstream(dir / "file") << "a file where a folder is wanted\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(ProgramPaths, UnusablePathsFailBeforeTheWork) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::string missingFolder = "/nonexistent-folder/out";
    const std::vector<Case> cases = {
        {"ombix-soundtrack", {missingFolder + ".mp3"}, 1, "cannot write /nonexistent-folder/out.mp3: its folder does not exist"},
        {"ombix-soundtrack", {at("ok.mp3"), "--wav", missingFolder + ".wav"}, 1, "cannot write /nonexistent-folder/out.wav"},
        {"ombix-soundtrack", {at("file") + "/x.mp3"}, 1, "cannot write " + at("file") + "/x.mp3"},
        {"ombix-soundtrack", {"--sonogram", at("text.mp3"), at("out.png")}, 1, "not an MP3 stream"},
        {"ombix-soundtrack", {"--sonogram", at("missing.mp3"), at("out.png")}, 1, "cannot read " + at("missing.mp3")},
        {"ombix-soundtrack", {"--sonogram", at("text.mp3"), missingFolder + ".png"}, 1, "cannot write"},
        {"ombix-soundtrack", {"--salience", at("text.mp3")}, 1, "not an MP3 stream"},
        {"ombix-soundtrack", {"--salience", at("missing.mp3"), at("out.tsv")}, 1, "cannot read " + at("missing.mp3")},
        {"ombix-soundtrack", {"--salience", at("text.mp3"), missingFolder + ".tsv"}, 1, "cannot write"},
        {"ombix-soundtrack", {"--salience"}, 2, "usage: ombix-soundtrack"},
        {"ombix-soundtrack", {"--salience", at("text.mp3"), "--wav"}, 2, "usage: ombix-soundtrack"},
        {"ombix-soundtrack", {"--bogus"}, 2, "usage: ombix-soundtrack"},
        {"ombix-soundtrack", {at("a.mp3"), "--wav", "--help2"}, 2, "usage: ombix-soundtrack"},
        {"ombix-gallery", {at("file")}, 1, "cannot create " + at("file")},
        {"ombix-gallery", {}, 2, "usage: ombix-gallery"},
        {"ombix-glyphsheet", {at("file")}, 1, "cannot create " + at("file")},
        {"ombix-glyphsheet", {"a", "b"}, 2, "usage: ombix-glyphsheet"},
        {"ombix-icon", {at("file")}, 1, "cannot create " + at("file")},
        {"ombix-mediagen", {missingFolder + ".bin"}, 1, "cannot write /nonexistent-folder/out.bin"},
        {"ombix-mediagen", {at("block.bin"), "--music", at("missing.mp3")}, 1, "cannot read " + at("missing.mp3")},
        {"ombix-media", {"extract", at("text.mp3"), at("file")}, 1, "cannot create " + at("file")},
        {"ombix-media", {"flc2png", at("text.mp3"), at("file")}, 1, "cannot create " + at("file")},
    };
    for (const Case& c : cases) {
        std::string line = c.program;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        const ProgramRun r = run(c.program, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "work started";
    }
    EXPECT_FALSE(fs::exists(at("out.png")));
    EXPECT_FALSE(fs::exists(at("out.tsv")));
    EXPECT_FALSE(fs::exists(at("ok.mp3")));
}

// Output that cannot be written is a failure, not a success with the output lost.
TEST(Programs, OutputThatCannotBeWrittenIsAFailure) {
    std::vector<std::pair<std::string, std::vector<std::string>>> cases;
    for (const char* program : programs) {
        cases.push_back({program, {"--help"}});
        cases.push_back({program, {"--version"}});
    }
    cases.push_back({"ombix-media", {"info"}});
    for (const auto& [program, args] : cases) {
        SCOPED_TRACE(program + " " + args[0]);
        const ProgramRun r = run(program, args, StandardOutput::full);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(program + ": cannot write standard output: No space left on device"), std::string::npos)
            << r.err;
    }
}

// With standard output closed, the first file a program opens would take its descriptor and the
// console lines with it: a video, a window's connection. The capture's video stays clean.
TEST_F(ProgramPaths, ClosedStandardStreamsTakeNoFileTheProgramOpens) {
    const std::string video = at("closed.mkv");
    const ProgramRun r = run("ombix-capture", {"--quiet", "--to", "0.1", "--lossless", "--out", video},
                             StandardOutput::closed);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = readWholeFile(video);
    EXPECT_GT(bytes.size(), 0u);
    EXPECT_EQ(bytes.find("Init TC"), std::string::npos) << "the console lines went into the video";
}

// An item cut short by a full disk is not left under its name.
TEST_F(ProgramPaths, ExtractOntoAFullDiskLeavesNoItemCutShort) {
    const std::string out = at("items");
    ProgramRun r;
    {
        const FileSizeLimit limit(1 << 20);
        if (!limit.set()) GTEST_SKIP() << "the file size limit cannot be set here";
        r = run("ombix-media", {"extract", buildDir() + "/media/media.bin", out});
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(out + "/music.mp3: File too large"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out + "/music.mp3"));
    EXPECT_FALSE(fs::exists(out + "/music.mp3.partial"));
}

}  // namespace
