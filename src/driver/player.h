// The ombix program's command line: what the viewer asked for, checked before any window opens,
// and applied to the layer, the audio clock and the music's start.
#pragma once

#include <cstdint>
#include <string>

#include "truecolor.h"

struct PlayerOptions {
    int32_t windowed = -1;  // -1: the selector decides; 0: fullscreen; 1: a window
    int32_t depth = 0;  // the fullscreen screen's bits per pixel; 0: the mode table's order
    PictureScale scale = PictureScale::sharp;
    int32_t frameRate = tcFrameRateDisplay;
    double start = 0.0;  // seconds into the music
    bool mute = false;  // the silent wall clock instead of the sound card
};

enum class PlayerAction { play, help, version, usageError };

// The arguments as main has them. On usageError `message` is the one line that says what is wrong.
PlayerAction parsePlayerArgs(int argc, char** argv, PlayerOptions* options, std::string* message);

// False with the one line when `start` seconds lie at or beyond the end of music `musicLength`
// bytes of sound long, or when there is no music (audioInvalid: it does not decode).
bool checkStart(double start, uint32_t musicLength, std::string* message);

std::string playerUsage();

// Hands the options to the layer, the audio library and the driver; before runShow, after the host
// chose its audio back end (--mute replaces it by the wall clock).
void applyPlayerOptions(const PlayerOptions& options);

// A line about the command line as the page's address says it, where the options are the query's:
// "--start takes ..." is "?start= takes ...", "--start 10 lies ..." is "?start=10 lies ...", a flag
// "--mute" is "?mute".
std::string inAddressTerms(const std::string& line);

// The one line and the usage, on standard error; returns the status for it, 2.
int playerUsageError(const std::string& message);

// The whole command line of a program that plays the show: parsed, checked against the music and
// applied. Returns -1 when the show is to be played, else the status to end with now, after --help,
// --version or a usage error, which it has printed.
int takePlayerCommandLine(int argc, char** argv);
