// The tempo map: a sixteenth-note grid bent so that the cut lands on it.
#pragma once

#include <cstdint>
#include <vector>

struct GridCue {
    double time;
    bool section;  // the arrangement restarts here: wants a bar line
};

// Anchors (time, step) with a constant tempo between neighbours and the nominal tempo outside.
struct TempoMap {
    std::vector<double> times;
    std::vector<int64_t> steps;
    double stepSeconds;  // the nominal sixteenth
};

// Chooses a grid step for every cue, or -1 for a cue left off the grid (it becomes a one-shot at
// its exact time). Trades tempo changes against bar and beat alignment; the first cue is placed on
// `firstStep`, a bar line.
std::vector<int64_t> fitGrid(const std::vector<GridCue>& cues, double stepSeconds, int64_t firstStep);

TempoMap makeTempoMap(const std::vector<GridCue>& cues, const std::vector<int64_t>& steps, double stepSeconds);

double timeAtStep(const TempoMap& map, double step);
double stepAtTime(const TempoMap& map, double time);
