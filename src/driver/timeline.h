// The timeline: the 85 scene boundaries and the two event tables that cut the show to the music.
#pragma once

#include <cstdint>

constexpr int sceneCount = 85;
constexpr int eventCapacity = 50;

struct EventTable {
    float time[eventCapacity];     // seconds of music; unwritten entries stay 0.0
    uint8_t value[eventCapacity];  // unwritten entries stay 0
    int32_t count;                 // entries written
    int32_t next;                  // entry awaited next
};

extern float SceneTimes[sceneCount];
extern EventTable freezeEvents;
extern EventTable tileEvents;

void initTimeline();
void addEvent(EventTable* table, int32_t position, int32_t minutes, float seconds, uint8_t value);

// One scene step: sceneIndex moves on by one when the clock is strictly past its boundary.
int32_t sceneStep(int32_t sceneIndex, float time);

// One event step: when the clock is strictly past the awaited entry, that entry passes and the
// value of the entry after it, shifted right, is added to the counter.
void eventStep(EventTable* table, float time, int32_t* counter, int shift);

// Lets every entry the clock is already past pass at once, adding nothing: for a show that starts
// later in the music, whose earlier events were never played.
void skipEvents(EventTable* table, float time);
