/*
 * Names the PNG files and finishes outputs. Each output is written under its partial path, then
 * moved into place by commitOutput or removed by giveUpOutput. CaptureOutputs records what was
 * kept, what was not written and the span of PNG frames, and keptSummary turns that into one
 * closing line.
 */
#include "outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pngfile.h"

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // Gives "a", "a and b", "a, b and c".
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

}  // namespace

std::string pngFrameName(uint64_t frame) {
    char name[32];
    // Frame 7 gives frame_000007.png. Past six digits the number simply grows wider.
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

std::string pngStillName(double t) {
    char name[48];
    // Three decimals: 2.5 gives still_2.500.png, and times closer than a millisecond share a name.
    std::snprintf(name, sizeof name, "still_%.3f.png", t);
    return name;
}

bool canCreate(const std::string& path, std::string* error) {
    const std::string probe = partialPath(path);
    // The partial path is created and then removed, so an unwritable place is found before
    // rendering while the final path is left untouched.
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool commitOutput(CaptureOutputs* outputs, const std::string& partial, const std::string& path,
                  std::string* error) {
    // rename replaces a regular file already at path. If it fails, the partial file is removed and
    // path is counted as not written.
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        giveUpOutput(outputs, partial, path);
        return false;
    }
    keptOutput(outputs, path);
    return true;
}

void giveUpOutput(CaptureOutputs* outputs, const std::string& partial, const std::string& path) {
    std::remove(partial.c_str());
    outputs->notWritten.push_back(path);
}

void keptOutput(CaptureOutputs* outputs, const std::string& path) { outputs->kept.push_back(path); }

void keptPngFrame(CaptureOutputs* outputs, uint64_t frame) {
    // The first frame is noted only on the first call, so the range shown assumes frames arrive in
    // increasing order.
    if (outputs->pngFrames == 0) outputs->firstPng = frame;
    outputs->lastPng = frame;
    outputs->pngFrames += 1;
}

std::string keptSummary(const CaptureOutputs& outputs) {
    std::vector<std::string> kept;
    if (outputs.pngFrames > 0) {
        kept.push_back(std::to_string(outputs.pngFrames) + " PNG frame" + (outputs.pngFrames == 1 ? "" : "s") +
                       " in " + outputs.pngDir + " (" + pngFrameName(outputs.firstPng) +
                       (outputs.pngFrames == 1 ? "" : " to " + pngFrameName(outputs.lastPng)) + ")");
    }
    kept.insert(kept.end(), outputs.kept.begin(), outputs.kept.end());
    // For example: "kept 3 PNG frames in out (frame_000000.png to frame_000002.png) and a.mp4; not
    // written: sheet.png".
    std::string text = kept.empty() ? "kept nothing" : "kept " + joined(kept);
    if (!outputs.notWritten.empty()) text += "; not written: " + joined(outputs.notWritten);
    return text;
}
