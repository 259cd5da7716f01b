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

ProgramRun run(const std::string& program, std::vector<std::string> args) {
    // The first argument becomes the program's path in the build folder; args is taken by value,
    // so the caller's vector is untouched.
    args.insert(args.begin(), buildDir() + "/" + program);
    return runProgram(args);
}

TEST(Programs, EveryOneAnswersHelpAndVersion) {
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const ProgramRun help = run(program, {"--help"});
        EXPECT_EQ(help.status, 0);
        // rfind with position 0 returns 0 only if the output starts with "usage: " and the program
        // name.
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + program, 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        const ProgramRun version = run(program, {"--version"});
        EXPECT_EQ(version.status, 0);
        // The version line must match exactly: program name, a space, OMBIX_VERSION and a newline,
        // with nothing on standard error.
        EXPECT_EQ(version.out, std::string(program) + " " + OMBIX_VERSION + "\n");
        EXPECT_EQ(version.err, "");
    }
}

class ProgramPaths : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the process id and emptied first, so leftovers of an earlier
        // run with the same id cannot affect the cases.
        dir = fs::path(::testing::TempDir()) / ("programs_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // text.mp3 exists but holds text, and `file` is a regular file that the cases use where a
        // folder is expected.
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
    // The folder does not exist, so every path under it is unwritable.
    const std::string missingFolder = "/nonexistent-folder/out";
    // Status 1 marks a path that cannot be used, and status 2 marks a command line that cannot be
    // parsed, with the usage text on standard error.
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
        // The full command line goes into the trace, so a failing case shows which invocation it
        // was.
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        const ProgramRun r = run(c.program, c.args);
        EXPECT_EQ(r.status, c.status);
        // The message only has to appear somewhere in standard error; empty standard output shows
        // that the work never began.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "work started";
    }
    // None of the outputs named by the failing cases may exist, which shows that the checks came
    // before any file was created.
    EXPECT_FALSE(fs::exists(at("out.png")));
    EXPECT_FALSE(fs::exists(at("out.tsv")));
    EXPECT_FALSE(fs::exists(at("ok.mp3")));
}

}  // namespace
