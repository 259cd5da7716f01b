/*
 * Holds the timeline in file-local storage and exposes it read-only through const references, so
 * only initTimeline and addEvent write it. initTimeline copies the 85 boundaries and fills both
 * tables entry by entry; it must run before anything reads SceneTimes or the tables. The step
 * functions take a cursor the caller owns, move it by at most one per call, skipEvents aside, and
 * compare with a strict greater-than.
 */
#include "timing.h"

#include <algorithm>

namespace {

// Static storage starts zeroed, so before initTimeline every scene time is 0.0 and both tables
// have count 0.
float sceneTimes[sceneCount];
EventTable freezeTable;
EventTable tileTable;

// Seconds of music at which scene i ends and scene i + 1 begins.
const float sceneBoundaries[sceneCount] = {
    9.382789f, 15.682336f, 23.272835f, 30.486303f, 55.975739f,
    62.465443f, 73.169640f, 82.072426f, 90.975189f, 94.779045f,
    117.571205f, 124.675354f, 140.664215f, 151.367645f, 171.272720f,
    192.670822f, 213.570969f, 229.655670f, 231.365509f, 249.166412f,
    261.556519f, 272.170654f, 306.055511f, 334.462250f, 338.059967f,
    344.355499f, 346.915985f, 357.452820f, 361.959961f, 363.050507f,
    364.760681f, 370.950104f, 386.550171f, 388.758362f, 400.247620f,
    409.746490f, 410.938904f, 417.953735f, 419.344543f, 424.552643f,
    429.147858f, 431.657288f, 441.156403f, 441.953278f, 442.852661f,
    443.737701f, 445.547485f, 446.446136f, 447.342224f, 448.254150f,
    449.155731f, 454.450745f, 455.353302f, 456.351105f, 458.949158f,
    459.847534f, 460.646271f, 462.545715f, 462.644226f, 462.840729f,
    463.049469f, 464.245300f, 465.046539f, 467.951080f, 473.447205f,
    478.447021f, 480.251434f, 482.046906f, 487.348846f, 488.246307f,
    489.146484f, 489.947174f, 490.146667f, 490.246521f, 497.937775f,
    499.742676f, 501.538177f, 518.247803f, 525.649414f, 526.336426f,
    528.130981f, 528.637817f, 529.730530f, 530.445923f, 551.139160f,
};

}  // namespace

// Read-only views of the storage above; only this file writes through the originals.
const float (&SceneTimes)[sceneCount] = sceneTimes;
const EventTable& freezeEvents = freezeTable;
const EventTable& tileEvents = tileTable;

// Entries must be added in increasing position, since count becomes position + 1 and a lower
// position would drop later entries from the count; position must stay below eventCapacity. The
// sum is taken in double and rounded once: 1 minute 45.882 gives 105.882.
void addEvent(EventTable* table, int32_t position, int32_t minutes, float seconds, uint8_t value) {
    const float m = static_cast<float>(minutes);
    table->time[position] = static_cast<float>(static_cast<double>(m) * 60.0 + static_cast<double>(seconds));
    table->value[position] = value;
    table->count = position + 1;
}

void initTimeline() {
    for (int i = 0; i < sceneCount; ++i) sceneTimes[i] = sceneBoundaries[i];

    // The freeze entries rise in time, so each passes at its own time; sixteen entries leave count
    // 16.
    addEvent(&freezeTable, 0, 1, 45.882f, 100);
    addEvent(&freezeTable, 1, 2, 46.875f, 99);
    addEvent(&freezeTable, 2, 2, 47.514f, 98);
    addEvent(&freezeTable, 3, 2, 48.1f, 97);
    addEvent(&freezeTable, 4, 3, 21.012f, 45);
    addEvent(&freezeTable, 5, 4, 4.776f, 70);
    addEvent(&freezeTable, 6, 4, 19.939f, 30);
    addEvent(&freezeTable, 7, 4, 45.996f, 96);
    addEvent(&freezeTable, 8, 5, 45.641f, 25);
    addEvent(&freezeTable, 9, 6, 2.431f, 50);
    addEvent(&freezeTable, 10, 6, 11.955f, 96);
    addEvent(&freezeTable, 11, 7, 22.927f, 10);
    addEvent(&freezeTable, 12, 8, 33.059f, 5);
    addEvent(&freezeTable, 13, 8, 37.051f, 15);
    addEvent(&freezeTable, 14, 8, 47.952f, 95);
    addEvent(&freezeTable, 15, 8, 55.73f, 94);

    addEvent(&tileTable, 0, 0, 16.532f, 10);
    // Stored order is not time order here: entry 1 at 80.2 s comes before entries 2 to 4 at 26.69,
    // 47.055 and 64.249 s, which pass only once 80.2 s is past, one a frame.
    addEvent(&tileTable, 1, 1, 20.2f, 17);
    addEvent(&tileTable, 2, 0, 26.69f, 5);
    addEvent(&tileTable, 3, 0, 47.055f, 8);
    addEvent(&tileTable, 4, 1, 4.249f, 30);
    addEvent(&tileTable, 5, 1, 23.559f, 20);
    addEvent(&tileTable, 6, 1, 52.256f, 2);
    addEvent(&tileTable, 7, 1, 56.263f, 35);
    addEvent(&tileTable, 8, 2, 2.903f, 22);
    addEvent(&tileTable, 9, 2, 50.933f, 40);
    addEvent(&tileTable, 10, 3, 3.347f, 45);
    addEvent(&tileTable, 11, 3, 13.146f, 70);
    addEvent(&tileTable, 12, 3, 16.162f, 35);
    addEvent(&tileTable, 13, 3, 36.158f, 29);
    addEvent(&tileTable, 14, 4, 4.23f, 56);
    addEvent(&tileTable, 15, 4, 10.97f, 6);
    addEvent(&tileTable, 16, 4, 16.238f, 62);
    addEvent(&tileTable, 17, 4, 25.147f, 57);
    addEvent(&tileTable, 18, 4, 42.496f, 65);
    addEvent(&tileTable, 19, 5, 26.94f, 80);
    addEvent(&tileTable, 20, 5, 34.926f, 95);
    addEvent(&tileTable, 21, 5, 36.162f, 69);
    addEvent(&tileTable, 22, 5, 57.863f, 82);
    addEvent(&tileTable, 23, 6, 11.809f, 51);
    addEvent(&tileTable, 24, 6, 49.121f, 89);
    addEvent(&tileTable, 25, 6, 59.79f, 67);
    addEvent(&tileTable, 26, 7, 10.913f, 39);
    addEvent(&tileTable, 27, 7, 31.7f, 100);
    addEvent(&tileTable, 28, 7, 52.244f, 74);
    addEvent(&tileTable, 29, 8, 5.587f, 29);
    addEvent(&tileTable, 30, 8, 51.231f, 9);
}

// Boundary 74, 497.937775 s.
float phaseOneEndTime() { return SceneTimes[phaseTwoScene - 1]; }

// sceneIndex must be 0 or more. At exactly 9.382789 s scene 0 stays, a moment later it becomes 1;
// at 84, past 551.139160 s, it becomes 85 and stays there.
int32_t sceneStep(int32_t sceneIndex, float time) {
    if (sceneIndex < sceneCount && time > SceneTimes[sceneIndex]) return sceneIndex + 1;
    return sceneIndex;
}

bool eventPasses(const EventTable& table, int32_t next, float time) {
    return next < table.count && time > table.time[next];
}

// The largest time among entries 0 to entry, clipped to count: for tileEvents entry 2 gives
// max(16.532, 80.2, 26.69) = 80.2. On an empty table it returns the unwritten 0.0.
float eventPassingTime(const EventTable& table, int32_t entry) {
    float passes = table.time[0];
    for (int32_t i = 1; i <= entry && i < table.count; ++i) passes = std::max(passes, table.time[i]);
    return passes;
}

// With freezeEvents, next 0, time 106 and shift 1: entry 0 passes, next becomes 1 and 99 >> 1 = 49
// is added. Past the last written entry the value read is an unwritten 0.
void eventStep(const EventTable& table, int32_t* next, float time, int32_t* counter, int shift) {
    if (!eventPasses(table, *next, time)) return;
    *next += 1;
    // A full table has no unwritten entry after its last: that passing adds nothing either.
    if (*next < eventCapacity) *counter += table.value[*next] >> shift;
}

// Stops at the first entry the clock is not strictly past, or at count.
void skipEvents(const EventTable& table, int32_t* next, float time) {
    while (eventPasses(table, *next, time)) *next += 1;
}
