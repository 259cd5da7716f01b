// The capture: the show's own driver in a stepped run (steppedrun.h) on the headless display and the
// stepped audio clock. Every frame reaches the sink below, which writes it out before the run moves
// the clock on to the next frame's music, so nothing is ever dropped and two runs give the same
// frames. The capture ends as a viewer would end the show, by closing its window.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio.h"
#include "audiostep.h"
#include "capture.h"
#include "display.h"
#include "driver.h"
#include "effects.h"
#include "encoder.h"
#include "outputs.h"
#include "pngfile.h"
#include "steppedrun.h"
#include "timing.h"
#include "truecolor.h"

namespace {

constexpr int thumbWidth = frameWidth / 4;
constexpr int thumbHeight = frameHeight / 4;
constexpr int labelHeight = 16;
constexpr int sheetColumns = 8;
constexpr PackedColor labelBackground = 0x00E8E8E8;
// Seconds of rendering before the speed and the time left are shown.
constexpr double minimumMeasured = 2.0;

struct Thumbnail {
    int scene;
    float time;
    std::vector<PackedColor> pixels;
};

// The capture's state, one instance: the sink is called from inside the show's presents.
struct Capture {
    CaptureOptions options;
    uint64_t firstFrame = 0;        // frames from here on are written
    uint64_t endFrame = UINT64_MAX;  // and stop before this one
    CaptureOutputs files;
    std::vector<Thumbnail> thumbnails;
    int lastScene = -1;
    std::vector<uint8_t> pcm;
    bool escapeQueued = false;
    bool keyQueued = false;
    uint64_t framesRendered = 0;
    uint64_t framesWritten = 0;     // to the video or as PNG frames
    std::vector<bool> stillsWritten;  // one for each --still
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point firstFrameShown;  // the speed is measured from here
    std::chrono::steady_clock::time_point lastProgress;
    bool terminal = false;
    bool failed = false;
    bool stopped = false;  // ended before the show did: the range is done, a failure, an interrupt
    int status = 0;        // the exit status when stopped
};

Capture capture;
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

void fail(const std::string& message) {
    std::fprintf(stderr, "ombix-capture: %s\n", message.c_str());
    capture.failed = true;
}

// The video goes to its temporary name until it is complete.
bool startEncoder() {
    const CaptureOptions& o = capture.options;
    VideoSettings settings;
    settings.path = partialPath(o.out);
    settings.mp4 = o.out.size() >= 4 && o.out.compare(o.out.size() - 4, 4, ".mp4") == 0;
    settings.lossless = o.lossless;
    settings.rate = o.rate;
    settings.preset = o.preset;
    settings.crf = o.crf;
    std::string error;
    if (!openVideo(settings, &error)) {
        fail(error);
        return false;
    }
    return true;
}

// Encodes what is queued and completes the video, also after Ctrl-C, so that whatever was
// captured ends up as a playable file; then gives it its name.
bool finishEncoder() {
    if (!videoOpen()) return true;
    const std::string& out = capture.options.out;
    const std::string partial = partialPath(out);
    std::string error;
    const bool encoded = closeVideo(&error);
    const EncoderWork work = encoderWork();
    if (work.frames > 0 && work.seconds > 0.0) {
        std::fprintf(stderr, "ombix-capture: the encoder took %.1f s for %llu frames (%.1f fps)\n", work.seconds,
                     static_cast<unsigned long long>(work.frames), static_cast<double>(work.frames) / work.seconds);
    }
    if (!encoded) {
        fail(error);
        giveUpOutput(&capture.files, partial, out);
        return false;
    }
    if (!commitOutput(&capture.files, partial, out, &error)) {
        fail(error);
        return false;
    }
    return true;
}

void addThumbnail(const uint32_t* pixels, int scene) {
    Thumbnail t{scene, musicTime, std::vector<PackedColor>(thumbWidth * thumbHeight)};
    for (int y = 0; y < thumbHeight; ++y) {
        for (int x = 0; x < thumbWidth; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 4; ++dy) {
                for (int dx = 0; dx < 4; ++dx) {
                    const uint32_t p = pixels[(y * 4 + dy) * frameWidth + x * 4 + dx];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            t.pixels[y * thumbWidth + x] = ((r / 16) << 16) | ((g / 16) << 8) | (b / 16);
        }
    }
    capture.thumbnails.push_back(std::move(t));
}

// The show's font sets its full stop in a cell ten columns wide, which leaves a label reading
// "9. 38 s": here each glyph advances as the font says, but never beyond its ink.
int labelAdvance(unsigned char ch) {
    const int g = glyphFor(ch);
    if (g < 0) return blankAdvance;
    int ink = 0;  // one past the rightmost column with ink
    for (int c = 0; c < glyphWidths[g]; ++c) {
        for (int r = 0; r < glyphRows; ++r) {
            if (glyphStore[g * glyphBytes + c * glyphRows + r] != glyphTransparent) ink = c + 1;
        }
    }
    return std::min(glyphWidths[g] - 2, ink);
}

void drawLabel(const char* text, int x, int y) {
    for (const char* p = text; *p != '\0'; ++p) {
        const char one[2] = {*p, '\0'};
        drawText(one, x, y);
        x += labelAdvance(static_cast<unsigned char>(*p));
    }
}

// The labels are drawn with the show's own font, into a scratch frame once the show is over.
bool writeContactSheet() {
    const std::vector<Thumbnail>& cells = capture.thumbnails;
    const int rows = std::max<int>(1, (static_cast<int>(cells.size()) + sheetColumns - 1) / sheetColumns);
    const int cellHeight = thumbHeight + labelHeight;
    const int width = sheetColumns * thumbWidth;
    const int height = rows * cellHeight;
    std::vector<PackedColor> sheet(static_cast<size_t>(width) * height, 0x00202020);
    std::vector<PackedColor> scratch(framePixels);
    PackedColor* const showFrame = framebuffer;
    framebuffer = scratch.data();
    for (size_t i = 0; i < cells.size(); ++i) {
        const int x0 = static_cast<int>(i % sheetColumns) * thumbWidth;
        const int y0 = static_cast<int>(i / sheetColumns) * cellHeight;
        for (int y = 0; y < thumbHeight; ++y) {
            std::copy_n(&cells[i].pixels[y * thumbWidth], thumbWidth, &sheet[(y0 + y) * width + x0]);
        }
        std::fill(scratch.begin(), scratch.end(), labelBackground);
        char label[64];
        std::snprintf(label, sizeof label, "scene %d, %.2f s", cells[i].scene, static_cast<double>(cells[i].time));
        drawLabel(label, 4, 0);
        for (int y = 0; y < labelHeight; ++y) {
            std::copy_n(&scratch[y * frameWidth], thumbWidth, &sheet[(y0 + thumbHeight + y) * width + x0]);
        }
    }
    framebuffer = showFrame;
    const std::string& path = capture.options.contactSheet;
    std::string error;
    if (!writePng(path, sheet.data(), width, height, width, &error)) {
        fail(error);
        giveUpOutput(&capture.files, partialPath(path), path);
        return false;
    }
    keptOutput(&capture.files, path);
    return true;
}

void showProgress(bool last) {
    if (capture.options.quiet) return;
    const auto now = std::chrono::steady_clock::now();
    const double sinceLast = std::chrono::duration<double>(now - capture.lastProgress).count();
    if (!last && sinceLast < (capture.terminal ? 0.25 : 10.0)) return;
    capture.lastProgress = now;
    const uint64_t musicFrames = lastShowFrame(streamLength, capture.options.rate) + 1;
    const uint64_t total = std::max<uint64_t>(1, std::min(capture.endFrame, musicFrames));
    const uint64_t done = std::min(capture.framesRendered, total);
    const double share = static_cast<double>(done) / static_cast<double>(total);
    // The speed, and with it the time left, only once frames have come for a while: the start-up
    // before the first frame and the first few frames say nothing of it.
    char speed[40] = "                         ";
    const double rendering = done > 0 ? std::chrono::duration<double>(now - capture.firstFrameShown).count() : 0.0;
    if (rendering >= minimumMeasured && done > 1) {
        const double fps = static_cast<double>(done - 1) / rendering;
        std::snprintf(speed, sizeof speed, "%6.1f fps %5.0f s left", fps, static_cast<double>(total - done) / fps);
    }
    char bar[31];
    const int filled = static_cast<int>(share * 30.0);
    for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '.';
    bar[30] = '\0';
    std::fprintf(stderr, "%s[%s] %llu/%llu frames %5.1f%% %s%s", capture.terminal ? "\r" : "", bar,
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total), share * 100.0, speed,
                 capture.terminal && !last ? "" : "\n");
    std::fflush(stderr);
}

// What was written, as the summary says it: "600 frames from frame 3000, 2 stills and a contact
// sheet of 12 scenes".
std::string writtenText() {
    std::vector<std::string> parts;
    if (capture.framesWritten > 0) {
        parts.push_back(std::to_string(capture.framesWritten) + " frames from frame " +
                        std::to_string(capture.firstFrame));
    }
    const auto stills = std::count(capture.stillsWritten.begin(), capture.stillsWritten.end(), true);
    if (stills > 0) parts.push_back(std::to_string(stills) + (stills == 1 ? " still" : " stills"));
    if (!capture.options.contactSheet.empty()) {
        parts.push_back("a contact sheet of " + std::to_string(capture.thumbnails.size()) + " scenes");
    }
    if (parts.empty()) return "nothing";
    std::string text = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// What was asked for and could not be had: a still past --to, or past the end of a show that a key
// ended early; a range with no frame of such a show in it.
void checkEverythingCame(bool stopped) {
    const CaptureOptions& o = capture.options;
    for (size_t i = 0; i < o.stills.size(); ++i) {
        if (capture.stillsWritten[i] || stopped) continue;
        char line[96];
        std::snprintf(line, sizeof line, "--still %.3f was not reached: the capture ended at %.3f s", o.stills[i],
                      frameTime(capture.framesRendered > 0 ? capture.framesRendered - 1 : 0, o.rate));
        fail(line);
    }
    const bool framesWanted = !o.out.empty() || (!o.pngDir.empty() && o.stills.empty());
    if (framesWanted && capture.framesWritten == 0 && !stopped) fail("no frame of the show lies between --from and --to");
}

bool finish(bool stopped) {
    showProgress(true);
    std::fprintf(stderr, "ombix-capture: wrote %s; the last at scene %d, music %.3f s\n", writtenText().c_str(),
                 showState.sceneIndex, static_cast<double>(musicTime));
    checkEverythingCame(stopped);
    bool ok = finishEncoder();
    if (!capture.options.contactSheet.empty()) ok = writeContactSheet() && ok;
    ok = ok && !capture.failed;
    if (!ok) std::fprintf(stderr, "ombix-capture: the capture failed; %s\n", keptSummary(capture.files).c_str());
    return ok;
}

// The show ends at its next look at the keyboard; the capture finishes once runShow has returned.
void stopWith(int status) {
    if (capture.stopped) return;
    capture.stopped = true;
    capture.status = status;
    steppedRunStop();
}

// False when writing failed, which stops the capture.
bool writeFrame(const uint32_t* pixels, uint64_t k, uint32_t sliceBytes) {
    const CaptureOptions& o = capture.options;
    bool written = false;
    if (videoOpen()) {
        written = true;
        capture.pcm.resize(sliceBytes);
        audioReadPcm(playPosition, capture.pcm.data(), sliceBytes);
        std::string error;
        if (!writeVideoFrame(pixels, capture.pcm.data(), sliceBytes, &error)) {
            fail(error);
            return false;
        }
    }
    if (!o.pngDir.empty() && o.stills.empty()) {
        written = true;
        std::string error;
        if (!writePng(o.pngDir + "/" + pngFrameName(k), pixels, frameWidth, frameHeight, frameWidth, &error)) {
            fail(error);
            return false;
        }
        keptPngFrame(&capture.files, k);
    }
    if (!o.contactSheet.empty() && showState.sceneIndex != capture.lastScene) {
        capture.lastScene = showState.sceneIndex;
        addThumbnail(pixels, showState.sceneIndex);
    }
    if (written) capture.framesWritten += 1;
    return true;
}

bool writeStills(const uint32_t* pixels, uint64_t k) {
    const std::vector<double>& stills = capture.options.stills;
    for (size_t i = 0; i < stills.size(); ++i) {
        if (frameAt(stills[i], capture.options.rate) != k) continue;
        const std::string path = capture.options.pngDir + "/" + pngStillName(stills[i]);
        std::string error;
        if (!writePng(path, pixels, frameWidth, frameHeight, frameWidth, &error)) {
            fail(error);
            return false;
        }
        capture.stillsWritten[i] = true;
        keptOutput(&capture.files, path);
    }
    return true;
}

// Every frame of the show; the black frame of the start-up is no frame of the capture.
void onFrame(const SteppedFrame& frame, void*) {
    if (frame.startup || capture.stopped) return;
    const uint64_t k = frame.index;
    if (k == 0) capture.firstFrameShown = std::chrono::steady_clock::now();
    const bool inRange = k >= capture.firstFrame && k < capture.endFrame;
    if ((inRange && !writeFrame(frame.pixels, k, frame.slice)) || !writeStills(frame.pixels, k)) {
        stopWith(1);
        return;
    }
    capture.framesRendered = k + 1;
    showProgress(false);

    if (interrupted) {
        std::fprintf(stderr, "\nombix-capture: interrupted; finishing what was captured\n");
        stopWith(130);
        return;
    }
    if (k + 1 >= capture.endFrame) {
        stopWith(0);
        return;
    }

    // Keys are taken by the next frame's key check, which comes before its audio step.
    const CaptureOptions& o = capture.options;
    if (o.escapeAt >= 0.0 && !capture.escapeQueued && static_cast<double>(musicTime) >= o.escapeAt) {
        steppedRunQueueKey(27, k + 1);
        capture.escapeQueued = true;
    }
    if (o.keyAt >= 0.0 && !capture.keyQueued && static_cast<double>(musicTime) >= o.keyAt) {
        steppedRunQueueKey(o.key, k + 1);
        capture.keyQueued = true;
    }
}

bool prepareOutputs() {
    const CaptureOptions& o = capture.options;
    capture.files.pngDir = o.pngDir;
    if (!o.pngDir.empty()) {
        if (mkdir(o.pngDir.c_str(), 0777) != 0 && errno != EEXIST) {
            fail("cannot create " + o.pngDir + ": " + std::strerror(errno));
            return false;
        }
        if (access(o.pngDir.c_str(), W_OK) != 0) {
            fail("cannot write to " + o.pngDir + ": " + std::strerror(errno));
            return false;
        }
    }
    for (const std::string& path : {o.out, o.contactSheet}) {
        std::string error;
        if (!path.empty() && !canCreate(path, &error)) {
            fail(error);
            return false;
        }
    }
    return o.out.empty() || startEncoder();
}

}  // namespace

int runCapture(const CaptureOptions& options) {
    capture.options = options;
    const CaptureRange range = captureRange(options);
    capture.firstFrame = range.firstFrame;
    capture.endFrame = range.endFrame;
    capture.stillsWritten.assign(options.stills.size(), false);
    capture.terminal = isatty(STDERR_FILENO) != 0;
    std::signal(SIGPIPE, SIG_IGN);
    if (!prepareOutputs()) return 1;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    tcSetDisplay(steppedRun(headlessDisplay(), options.rate, onFrame, nullptr));
    audioSetBackend(steppedAudio());
    capture.started = std::chrono::steady_clock::now();
    capture.lastProgress = capture.started;
    // A show that ended early by itself (media that did not load, music that did not open) said why
    // on standard error; whatever was captured is kept, and the capture fails.
    if (const int shown = runShow(); shown != 0) {
        fail("the show stopped with status " + std::to_string(shown));
        stopWith(1);
    }
    const bool ok = finish(capture.stopped && capture.status != 0);
    return ok ? capture.status : 1;
}
