/*
 * Parses the probe's options and plays the click track locally through the show's audio and
 * display layers. playClicks sets up the SDL backend from the options before opening audio. It
 * decodes the track to find where each click really lies, using findOnsets. It then presents
 * frames until the music passes the last click, filling a frame white when the position heard
 * reaches a click and noting for that click when the frame was shown. The flashes are indexed like
 * the clicks, which main relies on to pair them.
 */
#include "player.h"

#include <getopt.h>

#include <chrono>
#include <cstdlib>

#include "audio.h"
#include "shared.h"
#include "syncprobe.h"

namespace {

// Half a second after the last click.
constexpr double tailSeconds = 0.5;  // played after the last click, so that it is surely heard

bool parseNumber(const char* text, double low, double high, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole text must be a number. NaN fails the range test, and the range includes both ends.
    if (end == text || *end != '\0' || !(v >= low && v <= high)) return false;
    *out = v;
    return true;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options* o, int* rest, std::string* error) {
    // Values start at 1000 so they cannot clash with a character code or with the '?' that
    // getopt_long returns.
    enum { callbackFrames = 1000, clicks, spacing, fps, uncapped, rule, noLead, minEvents, maxMean, maxWorst, maxClockWorst };
    const option longOptions[] = {
        {"callback-frames", required_argument, nullptr, callbackFrames},
        {"clicks", required_argument, nullptr, clicks},
        {"spacing", required_argument, nullptr, spacing},
        {"fps", required_argument, nullptr, fps},
        {"uncapped", no_argument, nullptr, uncapped},
        {"rule", no_argument, nullptr, rule},
        {"no-lead", no_argument, nullptr, noLead},
        {"min-events", required_argument, nullptr, minEvents},
        {"max-mean", required_argument, nullptr, maxMean},
        {"max-worst", required_argument, nullptr, maxWorst},
        {"max-clock-worst", required_argument, nullptr, maxClockWorst},
        {nullptr, 0, nullptr, 0},
    };
    // opterr = 0 silences getopt's own messages. optind = 1 restarts scanning from the first
    // argument.
    opterr = 0;
    optind = 1;
    for (;;) {
        // With "+" and no short options, scanning stops at the first word that is not an option,
        // so a player command's own options are left alone.
        const int c = getopt_long(argc, argv, "+", longOptions, nullptr);
        if (c == -1) break;
        double v = 0.0;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (c) {
            case callbackFrames:
                // Fractions are accepted and cut off, so "--clicks 2.7" gives 2 clicks.
                if (!parseNumber(optarg, 64, 16384, &v)) return *error = "--callback-frames takes 64 to 16384", false;
                o->callbackFrames = static_cast<int>(v);
                break;
            case clicks:
                if (!parseNumber(optarg, 1, 1000, &v)) return *error = "--clicks takes 1 to 1000", false;
                o->clicks = static_cast<int>(v);
                break;
            case spacing:
                if (!parseNumber(optarg, 0.5, 10, &v)) return *error = "--spacing takes 0.5 to 10 seconds", false;
                o->spacing = v;
                break;
            case fps:
                if (!parseNumber(optarg, 1, 1000, &v)) return *error = "--fps takes 1 to 1000", false;
                o->frameRate = static_cast<int32_t>(v);
                break;
            case uncapped: o->frameRate = tcFrameRateUncapped; break;
            case rule: o->askServer = false; break;
            case noLead: o->lead = false; break;
            case minEvents:
                if (!parseNumber(optarg, 0, 1000, &v)) return *error = "--min-events takes 0 to 1000", false;
                o->minEvents = static_cast<int>(v);
                break;
            case maxMean:
            case maxWorst:
            case maxClockWorst:
                if (!parseNumber(optarg, 0, 10000, &v)) {
                    return *error = "--max-mean, --max-worst and --max-clock-worst take milliseconds", false;
                }
                (c == maxMean ? o->maxMean : c == maxWorst ? o->maxWorst : o->maxClockWorst) = v;
                break;
            // getopt_long returns '?' both for an unknown option and for a long option missing its
            // value, so both land here.
            default: return *error = "unknown option '" + std::string(argv[optind - 1]) + "'", false;
        }
    }
    *rest = optind;
    return true;
}

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An onset is a sample at or above the threshold after at least `quiet` samples below it. stride
// picks one channel of interleaved data. For example, with quiet 3 and threshold 500, the sequence
// 0, 0, 0, 0, 900, 50, 900 gives a single onset, at index 4.
std::vector<size_t> findOnsets(const int16_t* samples, size_t count, size_t stride, int threshold, size_t quiet) {
    std::vector<size_t> onsets;
    // Starting the count at `quiet` lets a sound at index 0 count as an onset.
    size_t quietRun = quiet;  // the start of the sound counts as quiet
    for (size_t i = 0; i < count; ++i) {
        if (std::abs(static_cast<int>(samples[i * stride])) >= threshold) {
            if (quietRun >= quiet) onsets.push_back(i);
            quietRun = 0;
        } else {
            quietRun += 1;
        }
    }
    return onsets;
}

bool playClicks(const Options& o, const std::vector<uint8_t>& mp3, std::vector<uint32_t>* clicks,
                std::vector<Flash>* flashes, std::string* why) {
    sdlAudioSetCallbackFrames(o.callbackFrames);
    sdlAudioAskServer(o.askServer);
    audioSetBackend(sdlAudio());
    if (const char* bad = audioCheckLibraries()) return *why = bad, false;
    if (!audioOpen()) return *why = "no sound card", false;
    audioStart();
    if (audioOpenStream(mp3.data(), static_cast<uint32_t>(mp3.size())) != audioErrorNone) {
        audioClose();
        return *why = "the click track does not play", false;
    }
    // The clicks where the decoder puts them: the encoder's delay moves them a little.
    std::vector<int16_t> decoded(audioLength() / sizeof(int16_t));
    audioReadPcm(0, decoded.data(), audioLength());
    const size_t quiet = static_cast<size_t>(quietSeconds * musicSampleRate);
    for (size_t at : findOnsets(decoded.data(), decoded.size() / 2, 2, onsetThreshold, quiet)) {
        // Sample frames are turned into byte positions, the same units as audioPositionHeardIn,
        // which the loop compares them with.
        clicks->push_back(static_cast<uint32_t>(at * musicBytesPerSampleFrame));
    }
    // Every click must be found, or flashes could not be indexed by click.
    if (clicks->size() != static_cast<size_t>(o.clicks)) {
        audioClose();
        return *why = "the decoded track has " + std::to_string(clicks->size()) + " clicks, not " +
                      std::to_string(o.clicks),
               false;
    }
    flashes->assign(clicks->size(), Flash{});

    tcSetDisplay(sdlDisplay());
    tcSetTitle("ombix sync probe");
    tcChooseMode(1);
    tcSetFrameRate(o.frameRate);
    tcOpen(frameWidth, frameHeight);
    tcInitSurfaces();
    // Playback ends 0.5 s of bytes after the last click.
    const uint32_t end = clicks->back() + static_cast<uint32_t>(tailSeconds * musicBytesPerSecond);
    size_t next = 0;
    audioPlayFrom(0);
    for (;;) {
        const uint64_t toShow = tcTimeToShow();
        // toShow is the microseconds until this frame appears. With lead on, the position read is
        // the music heard at that moment.
        const int64_t dueAt = steadyNanoseconds() + static_cast<int64_t>(toShow) * 1000;
        const uint32_t position = audioPositionHeardIn(o.lead ? toShow : 0);
        // The loop also stops at the end of the track, or when the window closes.
        if (position >= end || position >= audioLength() || tcWindowClosed() != 0) break;
        // A frame that passes more than one click flashes for the last; the ones before it are lost.
        size_t flash = clicks->size();
        while (next < clicks->size() && position >= (*clicks)[next]) flash = next++;
        const PackedColor colour = flash < clicks->size() ? 0x00FFFFFF : 0;
        for (int i = 0; i < framePixels; ++i) framebuffer[i] = colour;
        tcPresent();
        // The time is taken after tcPresent returns. Position, shown time and due time are stored
        // for the click that this frame flashed.
        if (flash < clicks->size()) (*flashes)[flash] = {true, position, steadyNanoseconds(), dueAt};
    }
    tcClose();
    audioClose();
    return true;
}
