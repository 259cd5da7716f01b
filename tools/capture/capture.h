// ombix-capture: the show rendered frame by frame on the headless display, each frame for an exact
// music position, to video, PNG frames, stills and a contact sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "steppedrun.h"

struct CaptureOptions {
    FrameRate rate;
    double from = 0.0;
    double to = -1.0;          // below 0: to the end of the music
    double escapeAt = -1.0;    // music time at which Escape is queued; below 0: never
    double keyAt = -1.0;       // music time at which another key is queued; below 0: never
    int key = ' ';
    std::string out;           // .mp4 or .mkv through ffmpeg; empty: no video
    bool lossless = false;
    std::string pngDir;
    std::vector<double> stills;
    std::string contactSheet;
    bool quiet = false;        // no progress
    bool force = false;        // replace output files that exist
};

// The frames a capture writes: from firstFrame on, stopping before endFrame (UINT64_MAX: to the end
// of the show).
struct CaptureRange {
    uint64_t firstFrame = 0;
    uint64_t endFrame = UINT64_MAX;
};

// Parses the command line. On a bad one returns false with a message; `help` is set for --help.
bool parseCaptureArgs(int argc, char** argv, CaptureOptions* options, bool* help, std::string* error);
std::string captureUsage();

// "60", "30", "60000/1001".
bool parseFrameRate(const std::string& text, FrameRate* rate);

// --from and --to as frames. With stills alone to write, the capture stops after the last of them.
CaptureRange captureRange(const CaptureOptions& options);

// False with the one line when a --still, --from, --to, --escape-at or --key-at lies past the end
// of a show whose last frame is `lastFrame`, however far.
bool checkTimesWithinShow(const CaptureOptions& options, uint64_t lastFrame, std::string* error);

// False with the one line when a file the capture would write exists already (the video, the
// contact sheet, a still, or a PNG frame of the range; the show ends with `lastFrame`): without
// --force whatever it is, with it anything but a regular file.
bool checkNothingOverwritten(const CaptureOptions& options, uint64_t lastFrame, std::string* error);

// Runs the whole capture; returns the exit status.
int runCapture(const CaptureOptions& options);
