// ombix-syncprobe: plays clicks through the sound card and shows a white frame for each, drawn by
// the same clock and pacing as the show; records what the sound server really plays and notes when
// each frame is really shown, and prints how far the picture is from the sound.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "monitor.h"
#include "player.h"
#include "playerlink.h"
#include "syncprobe.h"
#include "timing.h"

namespace {

// The first click falls 2 s into the track.
constexpr double firstClickSeconds = 2.0;  // after the start-up has settled
// A click is heard no earlier than this before where the one before it puts it (jitter), and no
// later than this after it (a stall of the sound); what lies outside is another sound.
constexpr double matchEarlySeconds = 0.03;
// The late side is wider because a stall of the sound server can delay a click far longer than
// jitter can bring it early.
constexpr double matchLateSeconds = 0.4;

const char* usage =
    "usage: ombix-syncprobe [options] [-- PLAYER...]\n"
    "Plays clicks through the sound card and shows a white frame for each at the same music\n"
    "position, as the show would; records the sound server's monitor, with the server's timing, and\n"
    "notes when each frame was shown (after the present returns, on the monotonic clock). Prints the\n"
    "offset of picture from sound per click (positive: the picture comes late) and\n"
    "  offset: mean X ms, spread Y ms, worst Z ms\n"
    "Needs a PulseAudio (or PipeWire) server with a monitor of its default sink, and a display.\n"
    "After --, the command of a player half to play and show instead (ombix-syncplayer, the Windows\n"
    "build's under wine say), given the options before -- too; its frames' times are put on this\n"
    "program's clock by round trips before and after the play.\n"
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

// Reports a runtime failure with exit code 1, the same code a failed check returns.
int fail(const std::string& why) {
    std::fprintf(stderr, "ombix-syncprobe: %s\n", why.c_str());
    return 1;
}

// Exits 0 after help or version, 2 on a bad command line, and 1 on any failure or failed check.
int run(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-syncprobe", usage)) return 0;
    Options o;
    int rest = 0;
    std::string error;
    const bool parsed = parseOptions(argc, argv, &o, &rest, &error);
    // getopt_long with "+" stops at the first word that is not an option and consumes "--" itself.
    // A "--" just before rest therefore means player mode, and rest > 1 keeps argv[0] out of the
    // test.
    const bool player = parsed && rest > 1 && std::strcmp(argv[rest - 1], "--") == 0;
    // Without "--", any word left over is an error.
    if (parsed && rest < argc && !player) error = "unexpected argument '" + std::string(argv[rest]) + "'";
    if (!error.empty() || (player && rest == argc)) {
        std::fprintf(stderr, "ombix-syncprobe: %s\n\n%s", error.empty() ? "no player after --" : error.c_str(), usage);
        return 2;
    }
    std::vector<uint8_t> mp3;
    try {
        // The click track is built and encoded before recording starts, so encoding time adds
        // nothing to the recording.
        mp3 = encodeMp3(clickTrack(o.clicks, firstClickSeconds, o.spacing));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // The monitor starts before playback so that the first click is recorded.
    if (!monitorStart(&error)) return fail(error);
    std::vector<uint32_t> clicks;
    std::vector<Flash> flashes;
    std::string clocks;
    // The player half gets the words after "--" as its command and the options before "--" as its
    // options. argv + rest - 1 leaves out the "--".
    const bool played = player ? playElsewhere(std::vector<std::string>(argv + rest, argv + argc),
                                               std::vector<std::string>(argv + 1, argv + rest - 1), mp3, &clicks,
                                               &flashes, &clocks, &error)
                               : playClicks(o, mp3, &clicks, &flashes, &error);
    // Stopped whether or not the play succeeded, so the server connection never outlives the run.
    const Recording recording = monitorStop();
    if (!played) return fail(error);
    if (!clocks.empty()) std::printf("%s\n", clocks.c_str());

    const size_t quiet = static_cast<size_t>(quietSeconds * musicSampleRate);
    std::vector<int64_t> heard;
    // The recording holds only the left channel, so the stride is 1.
    for (size_t at : findOnsets(recording.left.data(), recording.left.size(), 1, onsetThreshold, quiet)) {
        // Onsets recorded before the first timed stretch have no time and are dropped.
        const int64_t t = playedAt(recording, at);
        if (t >= 0) heard.push_back(t);
    }
    std::vector<int64_t> clickTimes;
    // Clicks are byte positions in the decoded music, and this converts them to nanoseconds of
    // music time. Multiplying before dividing keeps the integer precision. They are on a different
    // base from heard, which is steady-clock time, and the shift inside matchOnsets absorbs that
    // difference.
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
        // A click counts only when it was both shown and heard. Anything else is reported and left
        // out of every summary.
        if (!f.shown || pairs[k] < 0) {
            std::printf("event %2zu: %s\n", k, f.shown ? "not heard" : "no frame shown");
            continue;
        }
        const double soundMs = static_cast<double>(heard[static_cast<size_t>(pairs[k])]) * 1e-6;
        const double frameMs = static_cast<double>(f.shownAt) * 1e-6;
        // The frame shows a moment a little after the click (frames come in steps): it is due that
        // much after the click is heard.
        const double drawnAfterMs = static_cast<double>(f.position - clicks[k]) * 1000.0 / musicBytesPerSecond;
        // Positive means the picture is late. If the sound is heard at 1000 ms, the frame is shown
        // at 1045 ms, and it was drawn 10 ms past the click, the offset is 35 ms.
        const double offset = frameMs - soundMs - drawnAfterMs;
        // How much of the offset is the present's own lateness (a busy machine), not the clock's.
        const double lateMs = static_cast<double>(f.shownAt - f.dueAt) * 1e-6;
        offsets.push_back(offset);
        lateness.push_back(lateMs);
        // What is left once the present's own lateness is taken out is the clock's share of the
        // offset.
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
    // Flushed so the report comes out before any failure messages on stderr.
    std::fflush(stdout);
    bool ok = true;
    // All the checks run and each failure is reported. Any limit below 0 disables its check.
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
    // run's exit code passes through finishStandardOutput.
    return finishStandardOutput("ombix-syncprobe", run(argc, argv));
}
