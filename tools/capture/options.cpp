/*
 * Reads the capture's command line into CaptureOptions and checks it before any rendering.
 * parseCaptureArgs takes the options one at a time and then refuses combinations that do not fit
 * together. Once the music's length gives the last frame, checkTimesWithinShow refuses times past
 * the show, and checkNothingOverwritten refuses outputs already on disk. captureRange turns
 * --from, --to and the stills into a half-open range of frames, used here and by the capture.
 * Times become frames only through frameAt and frameTime at the chosen rate.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "capture.h"
#include "outputs.h"

namespace {

// A time or a quality: a decimal number, not negative.
bool parseNonNegative(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // errno is cleared because strtod sets it on overflow but never resets it.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // A non-empty end rejects trailing text such as "5s". strtod accepts "inf" and "nan", and
    // isfinite turns them away. An overflow such as "1e999" sets errno.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0) return false;
    *value = v;
    return true;
}

bool parseCount(const std::string& text, uint64_t* value) {
    // Only digits are allowed, so signs and spaces are refused; strtoull alone would turn "-1"
    // into a huge value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    // Zero is refused, so a denominator is never zero. The cap of a million keeps 1000 * den far
    // from overflow.
    if (errno != 0 || v == 0 || v > 1000000) return false;
    *value = v;
    return true;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first so that s.size() - tail.size() cannot wrap around.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool parseFrameRate(const std::string& text, FrameRate* rate) {
    const size_t slash = text.find('/');
    FrameRate r;
    // "60" becomes 60/1 and "60000/1001" stays as written; the fraction is not reduced. "60/" and
    // "1/2/3" fail because a part is empty or holds a slash.
    if (slash == std::string::npos) {
        if (!parseCount(text, &r.num)) return false;
        r.den = 1;
    } else if (!parseCount(text.substr(0, slash), &r.num) || !parseCount(text.substr(slash + 1), &r.den)) {
        return false;
    }
    // Below one frame a second or above a thousand there is nothing sensible to capture.
    if (r.num < r.den || r.num > 1000 * r.den) return false;
    *rate = r;
    return true;
}

namespace {

std::string qualityText(double q) {
    char text[32];
    // %g drops trailing zeros, so 18.0 prints as "18" and 18.5 as "18.5".
    std::snprintf(text, sizeof text, "%g", q);
    return text;
}

}  // namespace

std::string captureUsage() {
    return
        "usage: ombix-capture [options]\n"
        "Renders the show frame by frame, each frame for an exact music position, and writes it out.\n"
        "\n"
        "  --fps RATE             frame rate: 60 (default), 30, 60000/1001, any N or N/D\n"
        "  --from T               write frames from T seconds on (earlier frames are still rendered)\n"
        "  --to T                 stop before T seconds (default: the end of the music)\n"
        "  --escape-at T          press Escape at music time T (the closing phases follow)\n"
        "  --key-at T             press a key at music time T (in phase one it prints the time;\n"
        "                         in the closing phases it ends the show)\n"
        "  --out FILE.mp4|.mkv    video with the music: H.264 + AAC\n"
        "  --preset NAME          H.264's speed against size (default: " + std::string(defaultVideoPreset) + "):\n"
        "                         ultrafast, superfast, veryfast, faster, fast, medium, slow,\n"
        "                         slower, veryslow or placebo\n"
        "  --crf Q                H.264's quality, 0 (lossless) to 51 (worst; default: " + qualityText(defaultVideoQuality) + ")\n"
        "  --lossless             with --out FILE.mkv: FFV1 + FLAC instead\n"
        "  --png-dir DIR          numbered PNG frames in DIR (frame_000000.png, ...)\n"
        "  --still T1,T2,...      with --png-dir: only the frames at these times (still_T.png)\n"
        "  --contact-sheet FILE   a PNG grid of the first frame of every scene, labelled\n"
        "  --force                replace output files that exist (else the capture refuses);\n"
        "                         only regular files: a folder, device, FIFO or link is refused\n"
        "  --quiet                no progress on standard error\n"
        "  --help                 this text\n"
        "  --version              the version\n"
        "\n"
        "Times are seconds of the capture's own timeline (frame k is at k / RATE); a time past the end\n"
        "of the show is refused, --escape-at and --key-at included. The show's console lines go to standard output, the capture's to\n"
        "standard error. Ctrl-C stops cleanly and leaves a playable file.\n";
}

bool parseCaptureArgs(int argc, char** argv, CaptureOptions* options, bool* help, std::string* error) {
    *help = false;
    // The options are built in a local and copied out only on success, so a refusal leaves the
    // caller's options as they were.
    CaptureOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value and steps i past it. Anything is accepted there,
        // even text starting with "--".
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            *help = true;
            // Help returns at once: later arguments and the combination checks are skipped.
            return true;
        } else if (arg == "--lossless") {
            o.lossless = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--fps") {
            if (!value(&v)) return false;
            if (!parseFrameRate(v, &o.rate)) {
                *error = "--fps takes N or N/D between 1 and 1000 frames a second, not '" + v + "'";
                return false;
            }
        } else if (arg == "--from" || arg == "--to" || arg == "--escape-at" || arg == "--key-at") {
            if (!value(&v)) return false;
            double t = 0.0;
            if (!parseNonNegative(v, &t)) {
                *error = arg + " takes a time in seconds, not '" + v + "'";
                return false;
            }
            (arg == "--from" ? o.from : arg == "--to" ? o.to : arg == "--escape-at" ? o.escapeAt : o.keyAt) = t;
        } else if (arg == "--preset") {
            if (!value(&o.preset)) return false;
            if (std::find(videoPresets.begin(), videoPresets.end(), o.preset) == videoPresets.end()) {
                *error = "--preset takes ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow "
                         "or placebo, not '" + o.preset + "'";
                return false;
            }
            // encoderChosen records that --preset or --crf was given, so the check after the loop
            // can refuse them without an H.264 --out.
            o.encoderChosen = true;
        } else if (arg == "--crf") {
            if (!value(&v)) return false;
            if (!parseNonNegative(v, &o.crf) || o.crf > maxVideoQuality) {
                *error = "--crf takes a quality from 0 to 51, not '" + v + "'";
                return false;
            }
            o.encoderChosen = true;
        } else if (arg == "--out") {
            if (!value(&o.out)) return false;
            if (!endsWith(o.out, ".mp4") && !endsWith(o.out, ".mkv")) {
                *error = "--out writes .mp4 or .mkv files, not '" + o.out + "'";
                return false;
            }
        } else if (arg == "--png-dir") {
            if (!value(&o.pngDir)) return false;
        } else if (arg == "--contact-sheet") {
            if (!value(&o.contactSheet)) return false;
        } else if (arg == "--still") {
            if (!value(&v)) return false;
            std::stringstream list(v);
            std::string item;
            // getline splits at commas. "5,,6" gives an empty item, which fails to parse. A
            // trailing comma adds nothing. Repeated --still options add to the same list.
            while (std::getline(list, item, ',')) {
                double t = 0.0;
                if (!parseNonNegative(item, &t)) {
                    *error = "--still takes times in seconds separated by commas, not '" + v + "'";
                    return false;
                }
                // A time that names a file already asked for (5 and 5.0) is that same still.
                const bool repeated = std::any_of(o.stills.begin(), o.stills.end(),
                                                  [&](double s) { return pngStillName(s) == pngStillName(t); });
                // pngStillName keeps three decimals, so 5, 5.0 and 5.0004 all name
                // still_5.000.png, and only the first is kept.
                if (!repeated) o.stills.push_back(t);
            }
            if (o.stills.empty()) {
                *error = "--still needs at least one time";
                return false;
            }
        } else {
            *error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // An empty --out also fails here, so --lossless always comes with a Matroska file.
    if (o.lossless && !endsWith(o.out, ".mkv")) {
        *error = "--lossless needs --out FILE.mkv";
        return false;
    }
    if (o.encoderChosen && (o.out.empty() || o.lossless)) {
        *error = "--preset and --crf set the H.264 video of --out, not " +
                 std::string(o.lossless ? "a --lossless one" : "PNG frames or a contact sheet");
        return false;
    }
    if (!o.stills.empty() && o.pngDir.empty()) {
        *error = "--still needs --png-dir DIR";
        return false;
    }
    // A negative --to means none was given. Equal times are refused too: --from 10 --to 10 would
    // capture no frame.
    if (o.to >= 0.0 && o.to <= o.from) {
        *error = "--to must lie after --from";
        return false;
    }
    if (o.out.empty() && o.pngDir.empty() && o.contactSheet.empty()) {
        *error = "nothing to write: give --out, --png-dir or --contact-sheet";
        return false;
    }
    *options = o;
    return true;
}

namespace {

// The first frame at or after t.
uint64_t frameFrom(double t, FrameRate rate) {
    uint64_t k = frameAt(t, rate);
    // If frameAt lands before t, the next frame is taken. The 1e-9 margin keeps a t that equals a
    // frame's time, give or take rounding, on that frame.
    if (frameTime(k, rate) < t - 1e-9) k += 1;
    return k;
}

std::string secondsText(double t) {
    char text[32];
    // %.3f is used for ordinary times. Very large ones print as %g, because %.3f of 1e300 would
    // run to hundreds of digits and be cut off at 32 characters.
    std::snprintf(text, sizeof text, t < 1e12 ? "%.3f" : "%g", t);
    return text;
}

// Whether t lies past frame `limit`. A time far past the show is caught as seconds, before it
// becomes a frame number, which it would not fit.
bool pastFrame(double t, FrameRate rate, uint64_t limit) {
    // The first test works in seconds: at 60 fps with limit 100, any t above frameTime(101) =
    // 1.683 s is past the limit without becoming a frame number. Nearer times are settled by their
    // frame.
    return t > frameTime(limit + 1, rate) || frameAt(t, rate) > limit;
}

const char* kindOf(mode_t mode) {
    // The mode comes from lstat, so a link is reported as a link, not as whatever it points to.
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

CaptureRange captureRange(const CaptureOptions& options) {
    CaptureRange range;
    range.firstFrame = frameFrom(options.from, options.rate);
    // frameFrom makes --to exclusive: at 60 fps, --to 1 ends before frame 60.
    if (options.to >= 0.0) range.endFrame = frameFrom(options.to, options.rate);
    // When stills are the only output, rendering stops after the latest still. Stills at 2 s and 5
    // s at 60 fps give last = 300 and an end of 301, unless --to ends sooner.
    if (!options.stills.empty() && options.out.empty() && options.contactSheet.empty()) {
        uint64_t last = 0;
        for (double t : options.stills) last = std::max(last, frameAt(t, options.rate));
        range.endFrame = std::min(range.endFrame, last + 1);
    }
    return range;
}

bool checkTimesWithinShow(const CaptureOptions& options, uint64_t lastFrame, std::string* error) {
    // The end is the time of the last frame; at 60 fps, frame 5999 gives 99.983 s.
    const std::string end = " lies past the end of the show (" + secondsText(frameTime(lastFrame, options.rate)) + " s)";
    for (double t : options.stills) {
        if (pastFrame(t, options.rate, lastFrame)) {
            *error = "--still " + secondsText(t) + end;
            return false;
        }
    }
    // A --from before the end can still round up to the frame after the last one, so the frame is
    // checked as well as the time.
    if (pastFrame(options.from, options.rate, lastFrame) || frameFrom(options.from, options.rate) > lastFrame) {
        *error = "--from " + secondsText(options.from) + end;
        return false;
    }
    // --to is an exclusive end, so it may reach one frame further: a --to at the very end of the
    // show stops after the last frame.
    if (options.to >= 0.0 &&
        (pastFrame(options.to, options.rate, lastFrame + 1) || frameFrom(options.to, options.rate) > lastFrame + 1)) {
        *error = "--to " + secondsText(options.to) + end;
        return false;
    }
    // A key past the end would never be pressed.
    for (const auto& [name, t] : {std::pair{"--escape-at ", options.escapeAt}, std::pair{"--key-at ", options.keyAt}}) {
        // A negative key time means none was asked for.
        if (t >= 0.0 && pastFrame(t, options.rate, lastFrame)) {
            *error = name + secondsText(t) + end;
            return false;
        }
    }
    return true;
}

bool checkNothingOverwritten(const CaptureOptions& options, uint64_t lastFrame, std::string* error) {
    // An output is renamed over its path when complete: a device, a FIFO or a folder there would be
    // replaced by a file, or found in the way only after the render.
    auto refuse = [&](const std::string& path) {
        // Returns true when the path must be refused, with the error set. An empty path, or one
        // that lstat does not find, is accepted.
        struct stat info {};
        if (path.empty() || lstat(path.c_str(), &info) != 0) return false;
        if (!options.force) {
            *error = path + " exists; --force replaces it";
            return true;
        }
        // Even with --force, a link is refused rather than followed, because lstat examines the
        // link itself.
        if (S_ISREG(info.st_mode)) return false;
        *error = path + " is " + kindOf(info.st_mode) + "; --force replaces regular files only";
        return true;
    };
    if (refuse(options.out) || refuse(options.contactSheet)) return false;
    if (options.pngDir.empty()) return true;
    // The frames go into the folder, never over what else has its name, forced or not.
    struct stat folder {};
    // stat follows links, so a link to a folder is accepted. A path that does not exist passes
    // this check.
    if (stat(options.pngDir.c_str(), &folder) == 0 && !S_ISDIR(folder.st_mode)) {
        *error = options.pngDir + " is not a folder";
        return false;
    }
    for (double t : options.stills) {
        if (refuse(options.pngDir + "/" + pngStillName(t))) return false;
    }
    // With stills, only the still names are written, so the frame names are not checked.
    if (!options.stills.empty()) return true;
    const CaptureRange range = captureRange(options);
    // endFrame may reach past the show, so the loop stops after the last frame. Each frame's name
    // is looked up, one lstat per frame.
    for (uint64_t k = range.firstFrame; k < std::min(range.endFrame, lastFrame + 1); ++k) {
        if (refuse(options.pngDir + "/" + pngFrameName(k))) return false;
    }
    return true;
}

