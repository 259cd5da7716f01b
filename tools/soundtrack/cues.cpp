#include "soundtrack.h"

#include <algorithm>

#include "timeline.h"

namespace {

// Phase one ends with the first frame past this boundary; event entries still waiting then never pass.
constexpr int lastPhaseOneScene = 74;

// An entry passes on the frame its time is exceeded, but never before the entry stored ahead of it.
void addPassingEvents(const EventTable& table, CueKind kind, double phaseOneEnd, std::vector<Cue>* cues) {
    double previous = 0.0;
    for (int i = 0; i < table.count; ++i) {
        const double passes = std::max(static_cast<double>(table.time[i]), previous);
        previous = passes;
        if (passes >= phaseOneEnd) break;
        cues->push_back({passes, kind, i});
    }
}

}  // namespace

std::vector<Cue> timelineCues() {
    initTimeline();
    std::vector<Cue> cues;
    for (int i = 0; i < sceneCount; ++i) cues.push_back({static_cast<double>(SceneTimes[i]), CueKind::scene, i});
    const double phaseOneEnd = SceneTimes[lastPhaseOneScene];
    addPassingEvents(freezeEvents, CueKind::freeze, phaseOneEnd, &cues);
    addPassingEvents(tileEvents, CueKind::tile, phaseOneEnd, &cues);
    std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.time < b.time; });
    return cues;
}

std::vector<double> distinctCueTimes(const std::vector<Cue>& cues) {
    std::vector<double> times;
    for (const Cue& cue : cues) {
        if (times.empty() || cue.time - times.back() > 0.001) times.push_back(cue.time);
    }
    return times;
}
