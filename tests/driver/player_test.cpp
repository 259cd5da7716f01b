// The ombix program's command line: a table of lines and what each leads to, then the real program
// for the statuses and streams a user sees.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio.h"
#include "player.h"
#include "runprogram.h"

namespace {

// Parsed holds what one call to parsePlayerArgs gives back: the action it returned, the options it
// filled in and the message it wrote.
struct Parsed {
    PlayerAction action;
    PlayerOptions options;
    std::string message;
};

// The parser is handed a full argv, so the program name goes in front as argv[0] and the array
// ends with a null pointer. The char pointers point into the strings of args, which this function
// holds by value, so they stay valid for the whole call.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "ombix");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // p is value-initialised, so its options and message start from their defaults before the
    // parser writes into them.
    Parsed p{};
    p.action = parsePlayerArgs(static_cast<int>(args.size()), argv.data(), &p.options, &p.message);
    return p;
}

// Each good line maps to its action and, for play, to every option. windowed is -1 when neither
// --windowed nor --fullscreen is given, 1 for --windowed and 0 for --fullscreen. The last --fps
// wins: 1000 and then 1 gives 1. A help flag still yields help when other valid options follow it.
TEST(PlayerOptions, GoodLines) {
    struct Case {
        std::vector<std::string> args;
        PlayerAction action;
        int32_t windowed;
        int32_t depth;
        int32_t frameRate;
        double start;
        bool mute;
    };
    const PlayerAction play = PlayerAction::play;
    const std::vector<Case> cases = {
        {{}, play, -1, 0, tcFrameRateDisplay, 0.0, false},
        {{"--windowed"}, play, 1, 0, tcFrameRateDisplay, 0.0, false},
        {{"--fullscreen", "--depth", "16"}, play, 0, 16, tcFrameRateDisplay, 0.0, false},
        {{"--depth=32"}, play, -1, 32, tcFrameRateDisplay, 0.0, false},
        {{"--fps", "30"}, play, -1, 0, 30, 0.0, false},
        {{"--fps=1000", "--fps", "1"}, play, -1, 0, 1, 0.0, false},
        {{"--uncapped", "--mute"}, play, -1, 0, tcFrameRateUncapped, 0.0, true},
        {{"--start", "120.5", "--windowed"}, play, 1, 0, tcFrameRateDisplay, 120.5, false},
        {{"--win"}, play, 1, 0, tcFrameRateDisplay, 0.0, false},  // a unique abbreviation
        {{"--help"}, PlayerAction::help, -1, 0, tcFrameRateDisplay, 0.0, false},
        {{"-h", "--fps", "30"}, PlayerAction::help, -1, 0, tcFrameRateDisplay, 0.0, false},
        {{"--version"}, PlayerAction::version, -1, 0, tcFrameRateDisplay, 0.0, false},
    };
    // The arguments joined with spaces label each case's failures, so a failing line can be told
    // apart from the others.
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Parsed p = parse(c.args);
        ASSERT_EQ(p.action, c.action) << p.message;
        // Only play carries options worth checking; the help and version cases stop once their
        // action matches.
        if (c.action != play) continue;
        EXPECT_EQ(p.options.windowed, c.windowed);
        EXPECT_EQ(p.options.depth, c.depth);
        EXPECT_EQ(p.options.frameRate, c.frameRate);
        // The start is compared exactly; both 0.0 and 120.5 are exact binary fractions.
        EXPECT_EQ(p.options.start, c.start);
        EXPECT_EQ(p.options.mute, c.mute);
    }
}

TEST(PlayerOptions, TheScaleByName) {
    // The scale defaults to sharp when no --scale is given, and a later --scale overrides an
    // earlier one.
    const std::vector<std::pair<std::vector<std::string>, PictureScale>> cases = {
        {{}, PictureScale::sharp},
        {{"--scale", "integer"}, PictureScale::integer},
        {{"--scale=smooth", "--fullscreen"}, PictureScale::smooth},
        {{"--scale", "integer", "--scale", "sharp"}, PictureScale::sharp},
    };
    for (const auto& [args, scale] : cases) {
        const Parsed p = parse(args);
        ASSERT_EQ(p.action, PlayerAction::play) << p.message;
        EXPECT_EQ(p.options.scale, scale);
    }
}

// Every bad line yields usageError and one exact message. --f is refused because it prefixes both
// --fps and --fullscreen, unlike --win. A help flag does not hide a later unrecognised option.
TEST(PlayerOptions, BadLinesSayWhatIsWrongInOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "unrecognised option '--bogus'"},
        {{"-x"}, "unrecognised option '-x'"},
        {{"--f"}, "unrecognised option '--f'"},  // --fps or --fullscreen
        {{"--help=yes"}, "unrecognised option '--help=yes'"},
        {{"--fps"}, "--fps needs a value"},
        {{"--start"}, "--start needs a value"},
        {{"--fps", "0"}, "--fps takes a whole number of frames a second from 1 to 1000, not '0'"},
        {{"--fps", "1001"}, "--fps takes a whole number of frames a second from 1 to 1000, not '1001'"},
        {{"--fps", "59.94"}, "--fps takes a whole number of frames a second from 1 to 1000, not '59.94'"},
        {{"--fps", ""}, "--fps takes a whole number of frames a second from 1 to 1000, not ''"},
        {{"--depth", "24"}, "--depth takes 32 or 16 bits per pixel, not '24'"},
        {{"--scale", "nearest"}, "--scale takes sharp, integer or smooth, not 'nearest'"},
        {{"--scale"}, "--scale needs a value"},
        {{"--start", "-1"}, "--start takes a time in seconds, not '-1'"},
        {{"--start", "1m"}, "--start takes a time in seconds, not '1m'"},
        {{"--start", "nan"}, "--start takes a time in seconds, not 'nan'"},
        {{"show.mp3"}, "unexpected argument 'show.mp3'"},
        {{"--windowed", "--fullscreen"}, "--windowed and --fullscreen exclude each other"},
        {{"--fps", "30", "--uncapped"}, "--fps and --uncapped exclude each other"},
        {{"--windowed", "--depth", "16"}, "--depth is the fullscreen depth; a window always shows 32-bit frames"},
        {{"--help", "--bogus"}, "unrecognised option '--bogus'"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Parsed p = parse(c.args);
        // The action is checked with EXPECT, not ASSERT, so a wrong action still lets the message
        // be compared.
        EXPECT_EQ(p.action, PlayerAction::usageError);
        EXPECT_EQ(p.message, c.message);
    }
}

TEST(PlayerOptions, TheStartMustLieWithinTheMusic) {
    // The music length is given in bytes: ten seconds' worth of musicBytesPerSecond.
    const uint32_t tenSeconds = 10 * musicBytesPerSecond;
    std::string message;
    EXPECT_TRUE(checkStart(0.0, tenSeconds, &message));
    EXPECT_TRUE(checkStart(9.99, tenSeconds, &message));
    // The start must lie strictly before the end, so 9.99 passes and 10.0 fails. The message gives
    // the length to one decimal place.
    EXPECT_FALSE(checkStart(10.0, tenSeconds, &message));
    EXPECT_EQ(message, "--start 10 lies beyond the end of the music (10.0 s)");
    // A length of audioInvalid means there is no music, so any start is refused with its own
    // message. The message is overwritten by each failing call.
    EXPECT_FALSE(checkStart(1.0, audioInvalid, &message));
    EXPECT_EQ(message, "--start needs the music, and the music in this build does not decode");
}

// The page's address carries the options as its query, so the page says a bad line in its terms.
TEST(PlayerOptions, LinesInTheAddressTerms) {
    // Each pair maps a command-line message to the address form. An option that takes a value,
    // written "--fps", becomes "?fps=", and a flag such as --windowed becomes "?windowed". Dashes
    // that do not begin an option name, as in the last case, are left as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--start takes a time in seconds, not 'abc'", "?start= takes a time in seconds, not 'abc'"},
        {"--start 600 lies beyond the end of the music (540.0 s)", "?start=600 lies beyond the end of the music (540.0 s)"},
        {"--fps needs a value", "?fps= needs a value"},
        {"--windowed and --fullscreen exclude each other", "?windowed and ?fullscreen exclude each other"},
        {"--depth is the fullscreen depth; a window always shows 32-bit frames",
         "?depth= is the fullscreen depth; a window always shows 32-bit frames"},
        {"unrecognised option '--bogus'", "unrecognised option '?bogus'"},
        {"unrecognised option '--help=yes'", "unrecognised option '?help=yes'"},
        {"unexpected argument 'x' - -- --9", "unexpected argument 'x' - -- --9"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(inAddressTerms(line), expected) << line;
}

// The real program: a bad line gets one line and the usage on standard error and status 2, with
// nothing started (no "Init:", no display wanted: DISPLAY is not even set).
TEST(PlayerProgram, StatusesAndStreams) {
    // Each case sets the exit status and the prefixes that standard output and standard error must
    // start with.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart;
        std::string errStart;
    };
    const std::vector<Case> cases = {
        {{"--version"}, 0, "ombix 1.0.0\n", ""},
        {{"--help"}, 0, "usage: ombix [options]\n", ""},
        {{"--fps", "0"}, 2, "", "ombix: --fps takes a whole number"},
        {{"--start", "600"}, 2, "", "ombix: --start 600 lies beyond the end of the music ("},
        {{"--nonsense"}, 2, "", "ombix: unrecognised option '--nonsense'\n\nusage: ombix [options]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // /usr/bin/env runs the program with DISPLAY and WAYLAND_DISPLAY removed from its
        // environment. The binary is found under buildDir().
        std::vector<std::string> all = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", buildDir() + "/ombix"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        const ProgramRun run = runProgram(all);
        EXPECT_EQ(run.status, c.status);
        // Only prefixes are compared: substr cuts each stream to the expected length. An empty
        // expected prefix matches any stream.
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart);
        // For a usage error, standard output must be empty and the usage text must appear
        // somewhere in standard error, not only at its start.
        if (c.status == 2) {
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("usage: ombix [options]"), std::string::npos);
        }
    }
}

}  // namespace
