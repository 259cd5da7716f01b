/*
 * Checks the timeline: the two event tables and the scene times that initTimeline fills,
 * addEvent's minute-and-second entries, sceneStep's advance of one scene a frame, and eventStep.
 * While the time is strictly past the entry at the cursor, eventStep adds the next entry's value
 * shifted right and moves the cursor on, one entry a frame. The fixture empties both global tables
 * before each test so initTimeline starts from zeroed tables.
 */
#include "timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

class Timeline : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the reset, counts and cursors left by an earlier test would carry into
        // initTimeline's result.
        freezeEvents = EventTable{};
        tileEvents = EventTable{};
        initTimeline();
    }
};

TEST_F(Timeline, TablesHoldTheirEntriesAndAwaitTheFirst) {
    EXPECT_EQ(freezeEvents.count, 16);
    EXPECT_EQ(freezeEvents.next, 0);
    EXPECT_EQ(tileEvents.count, 31);
    EXPECT_EQ(tileEvents.next, 0);
    for (int i = 1; i < sceneCount; ++i) EXPECT_LT(SceneTimes[i - 1], SceneTimes[i]) << i;
    // The stored floats the phases and the Escape seek depend on.
    EXPECT_EQ(SceneTimes[0], 9.382789f);
    EXPECT_EQ(SceneTimes[74], 497.937775f);
    EXPECT_EQ(SceneTimes[80], 528.1309814453125f);
    EXPECT_EQ(SceneTimes[81], 528.637817f);
    EXPECT_EQ(SceneTimes[84], 551.139160f);
    // Minutes and seconds make one float: 2 min 48.1 s.
    EXPECT_EQ(freezeEvents.time[3], static_cast<float>(120.0 + static_cast<double>(48.1f)));
    EXPECT_EQ(freezeEvents.value[3], 97);
    EXPECT_EQ(tileEvents.time[1], static_cast<float>(60.0 + static_cast<double>(20.2f)));
    EXPECT_EQ(freezeEvents.value[16], 0) << "unwritten entries stay 0";
    EXPECT_EQ(tileEvents.time[31], 0.0f);
}

TEST_F(Timeline, AddEventCountsUpToThePositionWrittenAndRestarts) {
    EventTable table{};
    // A cursor set before the writes shows that addEvent puts it back to 0.
    table.next = 7;
    addEvent(&table, 0, 1, 2.5f, 200);
    addEvent(&table, 1, 0, 0.25f, 9);
    EXPECT_EQ(table.time[0], 62.5f);
    EXPECT_EQ(table.time[1], 0.25f);
    EXPECT_EQ(table.value[0], 200);
    // The count is one past the highest position written: index 1 gives 2.
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table.next, 0);
}

TEST_F(Timeline, SceneStepMovesOneSceneAFrameOnlyWhenStrictlyPast) {
    const float boundary = SceneTimes[0];
    EXPECT_EQ(sceneStep(0, boundary), 0) << "equal time does not step";
    EXPECT_EQ(sceneStep(0, std::nextafter(boundary, 1000.0f)), 1);

    // A clock that jumped past many boundaries catches up one scene per frame.
    int32_t scene = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        scene = sceneStep(scene, 200.0f);
        // From scene 0 at 200 s each frame adds one scene until the 16 boundaries below 200 s are
        // passed, so frame 20 still reads 16.
        EXPECT_EQ(scene, std::min(frame, 16)) << frame;  // 16 boundaries lie below 200 s
    }

    scene = 80;
    for (int frame = 0; frame < 10; ++frame) scene = sceneStep(scene, 600.0f);
    // From 80, five of the ten frames reach 85 and the other five leave it there.
    EXPECT_EQ(scene, 85);
    EXPECT_EQ(sceneStep(85, 1.0e9f), 85) << "85 stays";
}

// Runs the event step once a frame at time t and returns what each frame added.
std::vector<int32_t> addedPerFrame(EventTable* table, float t, int frames, int shift) {
    std::vector<int32_t> added;
    for (int i = 0; i < frames; ++i) {
        // The counter restarts at 1000 each frame, so the difference is that frame's addition
        // alone.
        int32_t counter = 1000;
        eventStep(table, t, &counter, shift);
        added.push_back(counter - 1000);
    }
    return added;
}

TEST_F(Timeline, EventStepAddsTheNextEntrysValueShifted) {
    struct Case {
        const char* what;
        EventTable* table;
        int32_t next;
        float time;
        int shift;
        std::vector<int32_t> added;
    };
    const Case cases[] = {
        {"freeze entry 3 adds entry 4's 45 >> 3", &freezeEvents, 3, 168.2f, 3, {5, 0}},
        {"equal time passes nothing", &freezeEvents, 3, freezeEvents.time[3], 3, {0}},
        {"tile entry 1, then the earlier 2 to 4 a frame each", &tileEvents, 1, 80.3f, 2, {1, 2, 7, 5, 0}},
        {"the last entry adds the unwritten 0", &freezeEvents, 15, 536.0f, 3, {0}},
        {"one entry a frame whatever the clock", &tileEvents, 0, 1000.0f, 2, {4, 1, 2, 7, 5, 0, 8}},
    };
    for (const Case& c : cases) {
        c.table->next = c.next;
        EXPECT_EQ(addedPerFrame(c.table, c.time, static_cast<int>(c.added.size()), c.shift), c.added) << c.what;
    }
}

TEST_F(Timeline, ATableRunsOutAfterItsLastEntry) {
    int32_t counter = 0;
    // Forty frames at a time past every entry are more than enough to walk all 16 entries.
    for (int frame = 0; frame < 40; ++frame) eventStep(&freezeEvents, 1000.0f, &counter, 3);
    EXPECT_EQ(freezeEvents.next, 16);
    // Every value but entry 0's, shifted right by 3.
    EXPECT_EQ(counter, 12 + 12 + 12 + 5 + 8 + 3 + 12 + 3 + 6 + 12 + 1 + 0 + 1 + 11 + 11 + 0);
}

TEST(TimelineFull, AFullTableStopsAtItsCapacity) {
    EventTable table{};
    for (int i = 0; i < eventCapacity; ++i) addEvent(&table, i, 0, static_cast<float>(i), 255);
    // With the cursor on the last entry, one step moves it to the capacity, and the slot after the
    // last entry has nothing to add.
    table.next = eventCapacity - 1;
    int32_t counter = 0;
    eventStep(&table, 1000.0f, &counter, 2);
    EXPECT_EQ(table.next, eventCapacity);
    EXPECT_EQ(counter, 0) << "nothing lies past the last entry";
}

}  // namespace
