/*
 * Reads the player's command line with getopt_long into PlayerOptions. A bad value or a pair of
 * conflicting options becomes a one-line message, followed by the usage text and status 2. When
 * the options pass, --start is checked against the measured length of the music, and then the
 * options go to the display, the audio backend and the music start. takePlayerCommandLine returns
 * 0 after help or version, 2 after an error, and -1 when the show should run. inAddressTerms turns
 * text that names long options into a ?name=value form.
 */
#include "player.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio.h"
#include "audiostep.h"
#include "cli.h"
#include "media.h"

namespace {

// This is the upper bound for --fps, and the error message quotes it.
constexpr int32_t highestFrameRate = 1000;

// Codes for long-only options start at 256, above any char, so they never collide with a short
// option letter; only help also has a letter, 'h'.
enum OptionCode : int {
    optionHelp = 'h',
    optionVersion = 256,
    optionWindowed,
    optionFullscreen,
    optionDepth,
    optionScale,
    optionFps,
    optionUncapped,
    optionStart,
    optionMute,
};

// getopt_long stops at the all-null entry. optionName and inAddressTerms scan this same table and
// skip that entry by its null name.
const option longOptions[] = {
    {"help", no_argument, nullptr, optionHelp},
    {"version", no_argument, nullptr, optionVersion},
    {"windowed", no_argument, nullptr, optionWindowed},
    {"fullscreen", no_argument, nullptr, optionFullscreen},
    {"depth", required_argument, nullptr, optionDepth},
    {"scale", required_argument, nullptr, optionScale},
    {"fps", required_argument, nullptr, optionFps},
    {"uncapped", no_argument, nullptr, optionUncapped},
    {"start", required_argument, nullptr, optionStart},
    {"mute", no_argument, nullptr, optionMute},
    {nullptr, 0, nullptr, 0},
};

// Gives the spelling of an option for messages. A code that has no long entry is shown as a dash
// and that character.
std::string optionName(int code) {
    for (const option& o : longOptions) {
        if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
    }
    return std::string("-") + static_cast<char>(code);
}

// Accepts a decimal only when it spells out the whole text and lies in low..high: for --fps, '60'
// passes, '60fps' fails on the trailing text, '0' fails the range, and a number too large for long
// fails on errno.
bool parseWhole(const char* text, int32_t low, int32_t high, int32_t* value) {
    char* end = nullptr;
    // Cleared first, because strtol only sets errno when it fails.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// The seconds must fill the whole text and be finite and non-negative: '1e2' gives 100, while
// 'nan', 'inf' and '-1' are refused.
bool parseSeconds(const char* text, double* value) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || v < 0.0) return false;
    *value = v;
    return true;
}

// Stores the text and returns usageError, so each failing check is a single return.
PlayerAction usageError(std::string* message, const std::string& text) {
    *message = text;
    return PlayerAction::usageError;
}

}  // namespace

// Fills a local PlayerOptions and copies it out only on play, so *options stays untouched after
// help, version or an error. A bad value fails at once during the scan. Conflicts are judged
// afterwards, so help and version win over them, but not over a stray argument.
PlayerAction parsePlayerArgs(int argc, char** argv, PlayerOptions* options, std::string* message) {
    PlayerOptions o;
    bool help = false;
    bool version = false;
    bool fps = false;
    bool uncapped = false;
    bool windowed = false;
    bool fullscreen = false;
    // Our own messages, and a fresh scan each call (glibc starts over when optind is 0).
    opterr = 0;
    optind = 0;
    for (;;) {
        // The leading ':' makes a missing value come back as ':' rather than '?', which keeps it
        // apart from an unknown option.
        const int code = getopt_long(argc, argv, ":h", longOptions, nullptr);
        if (code == -1) break;
        // optarg is null for an option without a value. The string copy serves the comparisons and
        // the messages, while the number parsers read optarg directly.
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
            case optionHelp: help = true; break;
            case optionVersion: version = true; break;
            case optionWindowed: windowed = true; break;
            case optionFullscreen: fullscreen = true; break;
            case optionUncapped: uncapped = true; break;
            case optionMute: o.mute = true; break;
            case optionDepth:
                if (value != "16" && value != "32") {
                    return usageError(message, "--depth takes 32 or 16 bits per pixel, not '" + value + "'");
                }
                o.depth = value == "16" ? 16 : 32;
                break;
            case optionScale:
                if (value == "sharp") {
                    o.scale = PictureScale::sharp;
                } else if (value == "integer") {
                    o.scale = PictureScale::integer;
                } else if (value == "smooth") {
                    o.scale = PictureScale::smooth;
                } else {
                    return usageError(message, "--scale takes sharp, integer or smooth, not '" + value + "'");
                }
                break;
            case optionFps:
                if (!parseWhole(optarg, 1, highestFrameRate, &o.frameRate)) {
                    return usageError(message, "--fps takes a whole number of frames a second from 1 to " +
                                                   std::to_string(highestFrameRate) + ", not '" + value + "'");
                }
                fps = true;
                break;
            case optionStart:
                if (!parseSeconds(optarg, &o.start)) {
                    return usageError(message, "--start takes a time in seconds, not '" + value + "'");
                }
                break;
            case ':': return usageError(message, optionName(optopt) + " needs a value");
            default: {
                // A long option as it was written (--help=yes included), a short one by its letter.
                const std::string written = argv[optind - 1];
                const bool isLong = written.rfind("--", 0) == 0;
                return usageError(message, "unrecognised option '" +
                                               (isLong ? written : std::string("-") + static_cast<char>(optopt)) +
                                               "'");
            }
        }
    }
    // Any word left from optind after the scan is a non-option argument, and the player takes
    // none.
    if (optind < argc) return usageError(message, std::string("unexpected argument '") + argv[optind] + "'");
    if (help) return PlayerAction::help;
    if (version) return PlayerAction::version;
    if (windowed && fullscreen) return usageError(message, "--windowed and --fullscreen exclude each other");
    if (fps && uncapped) return usageError(message, "--fps and --uncapped exclude each other");
    // o.depth is still 0 unless --depth was given, so this refuses --depth combined with
    // --windowed.
    if (windowed && o.depth != 0) {
        return usageError(message, "--depth is the fullscreen depth; a window always shows 32-bit frames");
    }
    // The mode is set only when one was named, 1 for a window and 0 for fullscreen. Otherwise it
    // keeps the value that applyPlayerOptions leaves alone (-1).
    if (windowed || fullscreen) o.windowed = windowed ? 1 : 0;
    // --uncapped replaces whatever rate is there; it cannot come with --fps, since that pair was
    // refused above.
    if (uncapped) o.frameRate = tcFrameRateUncapped;
    *options = o;
    return PlayerAction::play;
}

// Turns the music's byte length into seconds and accepts only a start strictly before the end, so
// a start equal to the length is refused. audioInvalid marks music that could not be measured.
bool checkStart(double start, uint32_t musicLength, std::string* message) {
    if (musicLength == audioInvalid) {
        *message = "--start needs the music, and the music in this build does not decode";
        return false;
    }
    const double end = static_cast<double>(musicLength) / musicBytesPerSecond;
    if (start < end) return true;
    char text[96];
    std::snprintf(text, sizeof text, "--start %g lies beyond the end of the music (%.1f s)", start, end);
    *message = text;
    return false;
}

std::string playerUsage() {
    return "usage: ombix [options]\n"
           "Plays the show: nine minutes of music with the pictures rendered in step with it. Without\n"
           "options a small window offers fullscreen or a window; fullscreen is taken after six seconds.\n"
           "\n"
           "  --windowed           play in a window, without the selector\n"
           "  --fullscreen         play fullscreen, without the selector\n"
           "  --depth 32|16        bits per pixel of the fullscreen screen (16: the 5:6:5 conversion)\n"
           "  --scale sharp|integer|smooth\n"
           "                       how the picture fills the screen or a resized window, 4:3 kept:\n"
           "                       sharp (the default) enlarges it by a whole multiple, then filters it\n"
           "                       to size, so every pixel is as large as the next; integer takes the\n"
           "                       largest whole multiple that fits, with black around it; smooth\n"
           "                       filters it straight to size\n"
           "  --fps N              show N frames a second (1 to 1000); by default the display's refresh\n"
           "                       rate where presents can wait for it, else 60\n"
           "  --uncapped           no frame limiter: as many frames a second as the machine makes\n"
           "  --start SECONDS      start the music SECONDS in; the scenes catch up one per frame and the\n"
           "                       freezes and tile flashes before it are skipped, so the picture differs\n"
           "                       from a run from the start: only a capture from 0 (ombix-capture)\n"
           "                       gives the exact picture of a whole run\n"
           "  --mute               no sound: the music runs silently on the wall clock\n"
           "  -h, --help           this text\n"
           "  --version            the version\n"
           "\n"
           "Keys: any key prints the music time; Escape skips to the closing part, where any key ends the\n"
           "show. Alt+Enter or F11 switch between the window and fullscreen. Closing the window ends the\n"
           "show.\n";
}

// Copies the line, but rewrites each '--' that is followed by a lowercase letter into '?name',
// adding '=' when the table says the option takes a value. 'try --start 10 now' becomes 'try
// ?start=10 now', and '--mute' becomes '?mute'.
std::string inAddressTerms(const std::string& line) {
    const auto isNameChar = [](char c) {
        return std::islower(static_cast<unsigned char>(c)) != 0 || std::isdigit(static_cast<unsigned char>(c)) != 0 ||
               c == '-';
    };
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        // A '--' at the very end of the line, or one followed by anything but a lowercase letter,
        // is copied as plain text one character at a time.
        if (line.compare(i, 2, "--") != 0 || i + 2 >= line.size() ||
            std::islower(static_cast<unsigned char>(line[i + 2])) == 0) {
            out += line[i++];
            continue;
        }
        size_t end = i + 2;
        while (end < line.size() && isNameChar(line[end])) ++end;
        const std::string name = line.substr(i + 2, end - i - 2);
        bool takesValue = false;
        for (const option& o : longOptions) {
            // A name not in the table still becomes '?name', but without '='.
            if (o.name != nullptr && name == o.name) takesValue = o.has_arg == required_argument;
        }
        out += "?" + name;
        // Only a digit after one space is joined to the option, so '--fps N' becomes '?fps= N'
        // with its space kept.
        if (takesValue) {
            out += "=";
            // A value written after the option is the option's own: "--start 10" is "?start=10".
            if (end + 1 < line.size() && line[end] == ' ' && std::isdigit(static_cast<unsigned char>(line[end + 1])) != 0) {
                ++end;
            }
        }
        i = end;
    }
    return out;
}

// The message comes first, then a blank line and the full usage; 2 is the status run hands back
// for any bad option.
int playerUsageError(const std::string& message) {
    std::fprintf(stderr, "ombix: %s\n\n%s", message.c_str(), playerUsage().c_str());
    return 2;
}

// The music is measured only for a positive --start, so a run from 0 decodes nothing here. The -1
// at the end tells run to go on to the show.
int takePlayerCommandLine(int argc, char** argv) {
    PlayerOptions options;
    std::string message;
    switch (parsePlayerArgs(argc, argv, &options, &message)) {
        case PlayerAction::help: std::fputs(playerUsage().c_str(), stdout); return 0;
        case PlayerAction::version: printVersion("ombix"); return 0;
        case PlayerAction::usageError: return playerUsageError(message);
        case PlayerAction::play: break;
    }
    if (options.start > 0.0 &&
        !checkStart(options.start, audioMeasureLength(mediaMusic(), musicDataLength), &message)) {
        return playerUsageError(message);
    }
    applyPlayerOptions(options);
    return -1;
}

// A windowed value of -1 and a depth of 0 mean nothing was chosen, so the display keeps its own
// choices; scale and frame rate are always passed on.
void applyPlayerOptions(const PlayerOptions& options) {
    if (options.windowed != -1) tcChooseMode(options.windowed);
    if (options.depth != 0) tcSetDepth(options.depth);
    tcSetScale(options.scale);
    tcSetFrameRate(options.frameRate);
    // Mute replaces the backend that main selected with the wall clock.
    if (options.mute) audioSetBackend(wallClockAudio());
    // The cast truncates the seconds to whole bytes, and the division rounds down to a whole
    // sample frame, so playback starts on a frame boundary; were a frame 4 bytes, 1003 would
    // become 1000.
    const uint32_t position = static_cast<uint32_t>(options.start * musicBytesPerSecond);
    setMusicStart(position / musicBytesPerSampleFrame * musicBytesPerSampleFrame);
}
