// What a capture leaves on disk, kept apart from how its frames are encoded. Every output is
// written under a temporary name beside its final one and renamed when complete; and when it
// fails, the closing line says what was kept and what was not written, so a full disk leaves
// nothing half-written behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CaptureOutputs {
    std::vector<std::string> kept;           // complete outputs besides the PNG frames
    std::vector<std::string> notWritten;     // outputs asked for that were given up
    std::string pngDir;
    uint64_t pngFrames = 0;  // complete frame PNGs, frame_<first>.png to frame_<last>.png
    uint64_t firstPng = 0;
    uint64_t lastPng = 0;
};

// Whether `path` can be made: its directory takes a new file (tried and removed at once), so a
// capture can stop before it starts rather than after rendering.
bool canCreate(const std::string& path, std::string* error);

// Gives the complete temporary file `partial` its final name; false (and `partial` removed) when
// that fails.
bool commitOutput(CaptureOutputs* outputs, const std::string& partial, const std::string& path,
                  std::string* error);
// `path` was asked for and is not written; its temporary file, if any, is removed.
void giveUpOutput(CaptureOutputs* outputs, const std::string& partial, const std::string& path);

void keptOutput(CaptureOutputs* outputs, const std::string& path);
void keptPngFrame(CaptureOutputs* outputs, uint64_t frame);

// "frame_000123.png": frame k's file in the PNG directory; "still_100.000.png": the still at 100 s.
std::string pngFrameName(uint64_t frame);
std::string pngStillName(double t);

// "kept 12 PNG frames in DIR (frame_000100.png to frame_000111.png) and sheet.png; not written:
// out.mp4" -- or "kept nothing".
std::string keptSummary(const CaptureOutputs& outputs);
