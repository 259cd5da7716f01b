// The show's timing: the music clock that every timed decision reads, and the timeline that cuts the
// show to the music (85 scene boundaries, two event tables, the scenes that end the phases, the rule
// by which an event passes). The driver fills the clock once a frame; the effects, the line renderer,
// the audio library and the soundtrack tools read it. It uses nothing.
#pragma once

#include <cstdint>

// The music as it is played: 44,100 sample frames a second of 16-bit stereo. Every position and
// length of the music counts bytes of this sound.
constexpr uint32_t musicSampleRate = 44100;
constexpr uint32_t musicBytesPerSampleFrame = 4;
constexpr uint32_t musicBytesPerSecond = musicSampleRate * musicBytesPerSampleFrame;

constexpr int sampleWindowLength = 480;  // interleaved stereo, 240 sample frames, 960 bytes

extern float musicTime;  // seconds of music played, as of the last audio step
extern int16_t sampleWindow[sampleWindowLength];  // the sound heard then, for the scanline bars

float getMusicTime();

// Seconds of music at a play position: the position as a float over 176,400.
float musicTimeAt(uint32_t position);

// The timeline.
constexpr int sceneCount = 85;
constexpr int eventCapacity = 50;

// The scenes that end the phases. Phase one runs while the scene counter is below phaseTwoScene;
// Escape takes it to escapeScene and the music to that scene's boundary; phase two runs while the
// counter is below phaseThreeScene; phase three runs until the music ends.
constexpr int32_t phaseTwoScene = 75;
constexpr int32_t escapeScene = 80;
constexpr int32_t phaseThreeScene = 82;

struct EventTable {
    float time[eventCapacity];     // seconds of music; unwritten entries stay 0.0
    uint8_t value[eventCapacity];  // unwritten entries stay 0
    int32_t count;                 // entries written
};

// Written once by initTimeline, read-only from then on. SceneTimes[i] is the time at which scene i
// ends and scene i + 1 begins.
extern const float (&SceneTimes)[sceneCount];
extern const EventTable& freezeEvents;
extern const EventTable& tileEvents;

void initTimeline();
void addEvent(EventTable* table, int32_t position, int32_t minutes, float seconds, uint8_t value);

// The music time after which phase one has ended: the boundary at which phaseTwoScene begins.
float phaseOneEndTime();

// One scene step: sceneIndex moves on by one when the clock is strictly past its boundary.
int32_t sceneStep(int32_t sceneIndex, float time);

// The passing rule. `next` is the entry a show awaits (its cursor, which the show keeps): it passes
// once the clock is strictly past its time, one entry a frame, in stored order.
bool eventPasses(const EventTable& table, int32_t next, float time);

// When entry `entry` passes in a show whose frames come without end: once the clock is past its own
// time and past that of every entry stored ahead of it, which pass first.
float eventPassingTime(const EventTable& table, int32_t entry);

// One event step: when the awaited entry passes, the cursor moves on and the value of the entry
// after it, shifted right, is added to the counter.
void eventStep(const EventTable& table, int32_t* next, float time, int32_t* counter, int shift);

// Lets every entry the clock is already past pass at once, adding nothing: for a show that starts
// later in the music, whose earlier events were never played.
void skipEvents(const EventTable& table, int32_t* next, float time);
