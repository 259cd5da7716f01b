#include "soundtrack.h"

#include <algorithm>

#include "timing.h"

namespace {

// The entries that pass before phase one ends, each at the time the timeline's passing rule gives it;
// the show never looks at the others.
void addPassingEvents(const EventTable& table, CueKind kind, std::vector<Cue>* cues) {
    for (int i = 0; i < table.count; ++i) {
        const double passes = eventPassingTime(table, i);
        if (passes >= phaseOneEndTime()) break;
        cues->push_back({passes, kind, i});
    }
}

}  // namespace

std::vector<Cue> timelineCues() {
    initTimeline();
    std::vector<Cue> cues;
    for (int i = 0; i < sceneCount; ++i) cues.push_back({static_cast<double>(SceneTimes[i]), CueKind::scene, i});
    addPassingEvents(freezeEvents, CueKind::freeze, &cues);
    addPassingEvents(tileEvents, CueKind::tile, &cues);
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
