// The show's timing: the clock's positions as seconds, the timeline's tables, and the rules by which
// the scenes step and the events pass.
#include "timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

TEST(MusicClock, PositionsBecomeSecondsThroughAFloat) {
    EXPECT_EQ(musicBytesPerSecond, 176400u);
    EXPECT_EQ(musicTimeAt(0), 0.0f);
    EXPECT_EQ(musicTimeAt(176400), 1.0f);
    EXPECT_EQ(musicTimeAt(88200), 0.5f);
    // The position is a float first: 93,162,305 and 93,162,304 are the same float.
    EXPECT_EQ(musicTimeAt(93162305), musicTimeAt(93162304));
    EXPECT_EQ(musicTimeAt(0xFFFFFFFFu), static_cast<float>(4294967296.0 / 176400.0));
}

class Timeline : public ::testing::Test {
protected:
    void SetUp() override { initTimeline(); }
};

TEST_F(Timeline, TablesHoldTheirEntries) {
    EXPECT_EQ(freezeEvents.count, 16);
    EXPECT_EQ(tileEvents.count, 31);
    for (int i = 1; i < sceneCount; ++i) EXPECT_LT(SceneTimes[i - 1], SceneTimes[i]) << i;
    // The stored floats the phases and the Escape seek depend on.
    EXPECT_EQ(SceneTimes[0], 9.382789f);
    EXPECT_EQ(SceneTimes[74], 497.937775f);
    EXPECT_EQ(SceneTimes[80], 528.1309814453125f);
    EXPECT_EQ(SceneTimes[81], 528.637817f);
    EXPECT_EQ(SceneTimes[84], 551.139160f);
    EXPECT_EQ(phaseOneEndTime(), SceneTimes[74]);
    // Minutes and seconds make one float: 2 min 48.1 s.
    EXPECT_EQ(freezeEvents.time[3], static_cast<float>(120.0 + static_cast<double>(48.1f)));
    EXPECT_EQ(freezeEvents.value[3], 97);
    EXPECT_EQ(tileEvents.time[1], static_cast<float>(60.0 + static_cast<double>(20.2f)));
    EXPECT_EQ(freezeEvents.value[16], 0) << "unwritten entries stay 0";
    EXPECT_EQ(tileEvents.time[31], 0.0f);
}

TEST_F(Timeline, AddEventCountsUpToThePositionWritten) {
    EventTable table{};
    addEvent(&table, 0, 1, 2.5f, 200);
    addEvent(&table, 1, 0, 0.25f, 9);
    EXPECT_EQ(table.time[0], 62.5f);
    EXPECT_EQ(table.time[1], 0.25f);
    EXPECT_EQ(table.value[0], 200);
    EXPECT_EQ(table.count, 2);
}

TEST_F(Timeline, SceneStepMovesOneSceneAFrameOnlyWhenStrictlyPast) {
    const float boundary = SceneTimes[0];
    EXPECT_EQ(sceneStep(0, boundary), 0) << "equal time does not step";
    EXPECT_EQ(sceneStep(0, std::nextafter(boundary, 1000.0f)), 1);

    // A clock that jumped past many boundaries catches up one scene per frame.
    int32_t scene = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        scene = sceneStep(scene, 200.0f);
        EXPECT_EQ(scene, std::min(frame, 16)) << frame;  // 16 boundaries lie below 200 s
    }

    scene = 80;
    for (int frame = 0; frame < 10; ++frame) scene = sceneStep(scene, 600.0f);
    EXPECT_EQ(scene, 85);
    EXPECT_EQ(sceneStep(85, 1.0e9f), 85) << "85 stays";
}

// Runs the event step once a frame at time t from cursor `next` and returns what each frame added.
std::vector<int32_t> addedPerFrame(const EventTable& table, int32_t next, float t, int frames, int shift) {
    std::vector<int32_t> added;
    for (int i = 0; i < frames; ++i) {
        int32_t counter = 1000;
        eventStep(table, &next, t, &counter, shift);
        added.push_back(counter - 1000);
    }
    return added;
}

TEST_F(Timeline, EventStepAddsTheNextEntrysValueShifted) {
    struct Case {
        const char* what;
        const EventTable& table;
        int32_t next;
        float time;
        int shift;
        std::vector<int32_t> added;
    };
    const Case cases[] = {
        {"freeze entry 3 adds entry 4's 45 >> 3", freezeEvents, 3, 168.2f, 3, {5, 0}},
        {"equal time passes nothing", freezeEvents, 3, freezeEvents.time[3], 3, {0}},
        {"tile entry 1, then the earlier 2 to 4 a frame each", tileEvents, 1, 80.3f, 2, {1, 2, 7, 5, 0}},
        {"the last entry adds the unwritten 0", freezeEvents, 15, 536.0f, 3, {0}},
        {"one entry a frame whatever the clock", tileEvents, 0, 1000.0f, 2, {4, 1, 2, 7, 5, 0, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addedPerFrame(c.table, c.next, c.time, static_cast<int>(c.added.size()), c.shift), c.added) << c.what;
    }
}

TEST_F(Timeline, ATableRunsOutAfterItsLastEntry) {
    int32_t next = 0;
    int32_t counter = 0;
    for (int frame = 0; frame < 40; ++frame) eventStep(freezeEvents, &next, 1000.0f, &counter, 3);
    EXPECT_EQ(next, 16);
    // Every value but entry 0's, shifted right by 3.
    EXPECT_EQ(counter, 12 + 12 + 12 + 5 + 8 + 3 + 12 + 3 + 6 + 12 + 1 + 0 + 1 + 11 + 11 + 0);
}

TEST(TimelineFull, AFullTableStopsAtItsCapacity) {
    EventTable table{};
    for (int i = 0; i < eventCapacity; ++i) addEvent(&table, i, 0, static_cast<float>(i), 255);
    int32_t next = eventCapacity - 1;
    int32_t counter = 0;
    eventStep(table, &next, 1000.0f, &counter, 2);
    EXPECT_EQ(next, eventCapacity);
    EXPECT_EQ(counter, 0) << "nothing lies past the last entry";
}

// In a show whose frames come without end an entry passes once the clock is past its own time and
// that of every entry ahead of it: tile entries 2 to 4 wait for entry 1's 80.2 s.
TEST_F(Timeline, AnEntryPassesAfterTheLatestTimeUpToIt) {
    EXPECT_EQ(eventPassingTime(tileEvents, 0), tileEvents.time[0]);
    for (int entry = 1; entry <= 4; ++entry) EXPECT_EQ(eventPassingTime(tileEvents, entry), tileEvents.time[1]) << entry;
    EXPECT_EQ(eventPassingTime(tileEvents, 5), tileEvents.time[5]);
    for (int entry = 0; entry < freezeEvents.count; ++entry) {
        EXPECT_EQ(eventPassingTime(freezeEvents, entry), freezeEvents.time[entry]) << "freeze times rise";
    }
    // The rule a frame applies agrees: just past the passing time the awaited entry passes.
    EXPECT_FALSE(eventPasses(tileEvents, 5, tileEvents.time[5]));
    EXPECT_TRUE(eventPasses(tileEvents, 5, std::nextafter(tileEvents.time[5], 1000.0f)));
    EXPECT_FALSE(eventPasses(tileEvents, tileEvents.count, 1000.0f)) << "no entry past the last";
}

TEST_F(Timeline, ALaterStartSkipsTheEntriesBeforeItAddingNothing) {
    int32_t next = 0;
    skipEvents(tileEvents, &next, 70.0f);
    EXPECT_EQ(next, 1) << "entry 1 at 80.2 s holds back the earlier ones behind it";
    skipEvents(tileEvents, &next, 100.0f);
    EXPECT_EQ(next, 6);
}

}  // namespace
