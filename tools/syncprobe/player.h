// The probe's player half: the click track played through the sound card and a white frame shown
// for each click, by the same audio library, layer and pacing as the show. It builds wherever the
// show does, so that a Windows build can play while the Linux probe listens (ombix-syncplayer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "truecolor.h"

constexpr int onsetThreshold = 8000;  // a third of a click's height
constexpr double quietSeconds = 0.1;  // between clicks, far less than their spacing

// The probe's command line; the player half reads the same one and uses what concerns it.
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

// Reads the options up to the first argument that is not one (or "--"), which it leaves at
// `*rest`; false with the reason on a bad one.
bool parseOptions(int argc, char** argv, Options* o, int* rest, std::string* error);

struct Flash {
    bool shown = false;
    uint32_t position = 0;  // the music position the frame was drawn for, bytes
    int64_t shownAt = 0;    // monotonic nanoseconds after its present returned
    int64_t dueAt = 0;      // when the pacing said it would be seen
};

// The monotonic clock the flashes are stamped with (the performance counter on Windows).
int64_t steadyNanoseconds();

// Plays the track (MP3) and shows the flashes; the clicks, where the decoder puts them, are at
// `clicks` (byte positions), one flash for each. False with the reason when nothing could play.
bool playClicks(const Options& o, const std::vector<uint8_t>& mp3, std::vector<uint32_t>* clicks,
                std::vector<Flash>* flashes, std::string* why);
