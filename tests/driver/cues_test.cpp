// The soundtrack is composed to the cues of tools/soundtrack, the show passes its scenes and events
// frame by frame: the two agree. In a stepped run of phase one the show passes exactly the events the
// cues list, one a frame, each on a frame past its cue; and the frame before it is not yet past the
// cue, or, when entries queued up one a frame, the frame before the queue began is not.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "showrun.h"
#include "soundtrack.h"
#include "timing.h"

namespace {

// A tenth of a second of music a frame, to a little past the end of phase one.
constexpr const char* step = "17640";
constexpr const char* until = "498.1";

// The frame on which each scene began or each entry of a table passed: counter(frame) is how many
// had come by the end of that frame.
template <typename Counter>
std::vector<size_t> framesOfArrival(const std::vector<Frame>& frames, Counter counter) {
    std::vector<size_t> arrivals;
    for (size_t k = 0; k < frames.size(); ++k) {
        while (static_cast<int>(arrivals.size()) < counter(frames[k])) arrivals.push_back(k);
    }
    return arrivals;
}

TEST(SoundtrackCues, TheSteppedShowPassesEveryCueOnItsFrame) {
    const ShowRun run = runHarness({"--step", step, "--until", until});
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.frames.empty());
    // Frame times as the show compares them: the position's float seconds.
    std::vector<float> frameTimes;
    for (const Frame& f : run.frames) frameTimes.push_back(musicTimeAt(static_cast<uint32_t>(f.position)));

    // Each kind's cue times by boundary or entry index.
    std::map<CueKind, std::vector<float>> cues;
    for (const Cue& cue : timelineCues()) {
        std::vector<float>& times = cues[cue.kind];
        if (static_cast<int>(times.size()) <= cue.index) times.resize(static_cast<size_t>(cue.index) + 1, -1.0f);
        times[static_cast<size_t>(cue.index)] = static_cast<float>(cue.time);
    }
    const std::map<CueKind, std::vector<size_t>> arrivals = {
        {CueKind::scene, framesOfArrival(run.frames, [](const Frame& f) { return f.scene; })},
        {CueKind::freeze, framesOfArrival(run.frames, [](const Frame& f) { return f.freezeNext; })},
        {CueKind::tile, framesOfArrival(run.frames, [](const Frame& f) { return f.tileNext; })},
    };
    const std::map<CueKind, std::string> names = {
        {CueKind::scene, "scene boundary"}, {CueKind::freeze, "freeze entry"}, {CueKind::tile, "tile entry"}};
    for (const auto& [kind, came] : arrivals) {
        const std::vector<float>& cueTimes = cues[kind];
        SCOPED_TRACE(names.at(kind));
        if (kind == CueKind::scene) {
            // The scenes go on past phase one, where the run stops.
            ASSERT_GE(cueTimes.size(), came.size());
            EXPECT_EQ(came.size(), static_cast<size_t>(phaseTwoScene)) << "phase one ends as scene 75 begins";
        } else {
            EXPECT_EQ(came.size(), cueTimes.size()) << "the show passes exactly the entries the cues list";
        }
        for (size_t i = 0; i < came.size() && i < cueTimes.size(); ++i) {
            SCOPED_TRACE("cue " + std::to_string(i) + " at " + std::to_string(cueTimes[i]) + " s, frame " +
                         std::to_string(came[i]));
            if (i > 0) {
                EXPECT_GT(came[i], came[i - 1]) << "one a frame, in order";
            }
            EXPECT_GT(frameTimes[came[i]], cueTimes[i]);
            size_t queued = 0;
            while (queued < i && came[i - 1 - queued] + 1 + queued == came[i]) ++queued;
            if (came[i] >= queued + 1) {
                EXPECT_LE(frameTimes[came[i] - queued - 1], cueTimes[i]);
            }
        }
    }
}

}  // namespace
