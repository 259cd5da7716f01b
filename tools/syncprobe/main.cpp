// ombix-syncprobe: plays clicks through the sound card and shows a white frame for each, drawn by
// the same clock and pacing as the show; records what the sound server really plays and notes when
// each frame is really shown, and prints how far the picture is from the sound.
#include <getopt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio.h"
#include "cli.h"
#include "monitor.h"
#include "shared.h"
#include "syncprobe.h"
#include "truecolor.h"

namespace {

constexpr double firstClickSeconds = 2.0;  // after the start-up has settled
constexpr int onsetThreshold = 8000;           // a third of the burst's height
constexpr double quietSeconds = 0.1;           // between clicks, far less than their spacing
// A click is heard no earlier than this before where the one before it puts it (jitter), and no
// later than this after it (a stall of the sound); what lies outside is another sound.
constexpr double matchEarlySeconds = 0.03;
constexpr double matchLateSeconds = 0.4;
constexpr double tailSeconds = 0.5;            // played after the last click, so that it is surely heard

struct Options {
    int callbackFrames = 1024;
    int clicks = 36;
    double spacing = 0.6;
    int32_t frameRate = tcFrameRateDisplay;
    bool askServer = true;
    bool lead = true;
    int minEvents = 30;
    double maxMean = -1.0;
    double maxWorst = -1.0;
    double maxClockWorst = -1.0;
};

const char* usage =
    "usage: ombix-syncprobe [options]\n"
    "Plays clicks through the sound card and shows a white frame for each at the same music\n"
    "position, as the show would; records the sound server's monitor, with the server's timing, and\n"
    "notes when each frame was shown (after the present returns, on the monotonic clock). Prints the\n"
    "offset of picture from sound per click (positive: the picture comes late) and\n"
    "  offset: mean X ms, spread Y ms, worst Z ms\n"
    "Needs a PulseAudio (or PipeWire) server with a monitor of its default sink, and a display.\n"
    "\n"
    "  --callback-frames N  the sound card's callback size in sample frames (default 1024)\n"
    "  --clicks N           how many clicks (default 36, about 30 seconds)\n"
    "  --spacing SECONDS    the shortest time between clicks (default 0.6); 0.1, 0.2 and 0.3 s more\n"
    "                       in turn between the others\n"
    "  --fps N              frames a second by the limiter; by default the display's refresh where\n"
    "                       presents wait for it, else 60, as the show\n"
    "  --uncapped           no limiter\n"
    "  --rule               do not ask the sound server for its latency: SDL's buffering only\n"
    "  --no-lead            read the music for the moment the frame is drawn, not when it is seen\n"
    "  --min-events N       fail when fewer clicks are both heard and shown (default 30)\n"
    "  --max-mean MS        fail when the mean offset is further than MS from 0\n"
    "  --max-worst MS       fail when any offset is further than MS from 0\n"
    "  --max-clock-worst MS fail when any offset less its frame's lateness (the clock's part) is\n"
    "                       further than MS from 0\n"
    "  -h, --help           this text\n"
    "  --version            the version\n";

bool parseNumber(const char* text, double low, double high, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= low && v <= high)) return false;
    *out = v;
    return true;
}

bool parseOptions(int argc, char** argv, Options* o, std::string* error) {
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
    opterr = 0;
    optind = 1;
    for (;;) {
        const int c = getopt_long(argc, argv, "", longOptions, nullptr);
        if (c == -1) break;
        double v = 0.0;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (c) {
            case callbackFrames:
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
            default: return *error = "unknown option '" + std::string(argv[optind - 1]) + "'", false;
        }
    }
    if (optind < argc) return *error = "unexpected argument '" + std::string(argv[optind]) + "'", false;
    return true;
}

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Flash {
    bool shown = false;
    uint32_t position = 0;  // the music position the frame was drawn for, bytes
    int64_t shownAt = 0;    // monotonic nanoseconds after its present returned
    int64_t dueAt = 0;      // when the pacing said it would be seen
};

int fail(const std::string& why) {
    std::fprintf(stderr, "ombix-syncprobe: %s\n", why.c_str());
    return 1;
}

// Plays the track and shows the flashes; the clicks are at `clicks` (byte positions).
bool play(const Options& o, const std::vector<uint8_t>& mp3, std::vector<uint32_t>* clicks, std::vector<Flash>* flashes,
          std::string* why) {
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
        clicks->push_back(static_cast<uint32_t>(at * musicBytesPerSampleFrame));
    }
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
    const uint32_t end = clicks->back() + static_cast<uint32_t>(tailSeconds * musicBytesPerSecond);
    size_t next = 0;
    audioPlayFrom(0);
    for (;;) {
        const uint64_t toShow = tcTimeToShow();
        const int64_t dueAt = steadyNanoseconds() + static_cast<int64_t>(toShow) * 1000;
        const uint32_t position = audioPositionHeardIn(o.lead ? toShow : 0);
        if (position >= end || position >= audioLength() || tcWindowClosed() != 0) break;
        // A frame that passes more than one click flashes for the last; the ones before it are lost.
        size_t flash = clicks->size();
        while (next < clicks->size() && position >= (*clicks)[next]) flash = next++;
        const PackedColor colour = flash < clicks->size() ? 0x00FFFFFF : 0;
        for (int i = 0; i < framePixels; ++i) framebuffer[i] = colour;
        tcPresent();
        if (flash < clicks->size()) (*flashes)[flash] = {true, position, steadyNanoseconds(), dueAt};
    }
    tcClose();
    audioClose();
    return true;
}

int run(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-syncprobe", usage)) return 0;
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, &o, &error)) {
        std::fprintf(stderr, "ombix-syncprobe: %s\n\n%s", error.c_str(), usage);
        return 2;
    }
    std::vector<uint8_t> mp3;
    try {
        mp3 = encodeMp3(clickTrack(o.clicks, firstClickSeconds, o.spacing));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!monitorStart(&error)) return fail(error);
    std::vector<uint32_t> clicks;
    std::vector<Flash> flashes;
    const bool played = play(o, mp3, &clicks, &flashes, &error);
    const Recording recording = monitorStop();
    if (!played) return fail(error);

    const size_t quiet = static_cast<size_t>(quietSeconds * musicSampleRate);
    std::vector<int64_t> heard;
    for (size_t at : findOnsets(recording.left.data(), recording.left.size(), 1, onsetThreshold, quiet)) {
        const int64_t t = playedAt(recording, at);
        if (t >= 0) heard.push_back(t);
    }
    std::vector<int64_t> clickTimes;
    for (uint32_t c : clicks) clickTimes.push_back(static_cast<int64_t>(c) * 1000000000 / musicBytesPerSecond);
    const std::vector<int> pairs =
        matchOnsets(clickTimes, heard, static_cast<int64_t>(matchEarlySeconds * 1e9), static_cast<int64_t>(matchLateSeconds * 1e9));

    std::printf("callback %d sample frames, %s, %s; %zu clicks heard of %zu\n", o.callbackFrames,
                o.askServer ? "latency from the server where it tells" : "latency from SDL's buffering",
                o.lead ? "music read for the moment the frame is seen" : "music read when the frame is drawn",
                heard.size(), clicks.size());
    std::vector<double> offsets;
    std::vector<double> lateness;
    std::vector<double> clockParts;
    for (size_t k = 0; k < clicks.size(); ++k) {
        const Flash& f = flashes[k];
        if (!f.shown || pairs[k] < 0) {
            std::printf("event %2zu: %s\n", k, f.shown ? "not heard" : "no frame shown");
            continue;
        }
        const double soundMs = static_cast<double>(heard[static_cast<size_t>(pairs[k])]) * 1e-6;
        const double frameMs = static_cast<double>(f.shownAt) * 1e-6;
        // The frame shows a moment a little after the click (frames come in steps): it is due that
        // much after the click is heard.
        const double drawnAfterMs = static_cast<double>(f.position - clicks[k]) * 1000.0 / musicBytesPerSecond;
        const double offset = frameMs - soundMs - drawnAfterMs;
        // How much of the offset is the present's own lateness (a busy machine), not the clock's.
        const double lateMs = static_cast<double>(f.shownAt - f.dueAt) * 1e-6;
        offsets.push_back(offset);
        lateness.push_back(lateMs);
        clockParts.push_back(offset - lateMs);
        std::printf("event %2zu: music %7.3f s, frame drawn for %+5.1f ms after the click, shown %+5.1f ms after its "
                    "time, offset %+6.1f ms\n",
                    k, static_cast<double>(clicks[k]) / musicBytesPerSecond, drawnAfterMs, lateMs, offset);
    }
    const OffsetSummary summary = summarize(offsets);
    const OffsetSummary late = summarize(lateness);
    const OffsetSummary clock = summarize(clockParts);
    std::printf("%d events\nframes shown after their time: mean %.1f ms, worst %.1f ms\n%s\n%s\n", summary.count,
                late.mean, late.worst, summaryLine(clock, "the clock's part").c_str(), summaryLine(summary).c_str());
    std::fflush(stdout);
    bool ok = true;
    if (summary.count < o.minEvents) {
        std::fprintf(stderr, "ombix-syncprobe: %d events, fewer than %d\n", summary.count, o.minEvents);
        ok = false;
    }
    if (o.maxMean >= 0.0 && std::abs(summary.mean) > o.maxMean) {
        std::fprintf(stderr, "ombix-syncprobe: the mean offset lies beyond %.1f ms\n", o.maxMean);
        ok = false;
    }
    if (o.maxWorst >= 0.0 && std::abs(summary.worst) > o.maxWorst) {
        std::fprintf(stderr, "ombix-syncprobe: the worst offset lies beyond %.1f ms\n", o.maxWorst);
        ok = false;
    }
    if (o.maxClockWorst >= 0.0 && std::abs(clock.worst) > o.maxClockWorst) {
        std::fprintf(stderr, "ombix-syncprobe: the clock's worst part of an offset lies beyond %.1f ms\n",
                     o.maxClockWorst);
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("ombix-syncprobe", run(argc, argv));
}
