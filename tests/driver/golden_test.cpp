// Golden frames: the whole show through the show harness on the stepped clock, ten frames a second
// of music, and the hash of the picture at a dozen moments of all three phases. A change to the look
// fails exactly the rows whose pictures it changes, and says what the rows are now.
//
// When a change of the look is meant, run
//     OMBIX_PRINT_GOLDEN=1 ctest --preset default -R GoldenFrames --verbose
// and paste the rows it prints over goldenFrames below (a failing run prints them as well).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "showrun.h"

namespace {

// A tenth of a second of music per frame: every moment below takes one run of about 5,600 frames.
constexpr const char* step = "17640";
// The key check of frame 1000 (music time 99.9 s) takes the Escape in the escaped run.
constexpr const char* escapeKey = "1000:27";

enum class Run { plain, escaped };

struct GoldenFrame {
    const char* moment;
    Run run;
    size_t frame;      // show frame k shows music time k / 10
    const char* hash;  // the harness's 64-bit hash of all 640 x 480 words
};

const GoldenFrame goldenFrames[] = {
    {"first frame: title layer 24 blackens all but bars", Run::plain, 0, "bbbb18dffe854383"},
    {"scene 3: background clip through the mosaic", Run::plain, 250, "9becc3a3cc7bcc17"},
    {"a tile flash", Run::plain, 806, "b70e65639168ba82"},
    {"scene 10: both line objects", Run::plain, 1000, "6ebdbf9c58f1b166"},
    {"freeze hold, its sixth held frame", Run::plain, 1065, "91305c6df1bf1021"},
    {"scene 16", Run::plain, 2000, "44006a22f39e6e6d"},
    {"scene 41", Run::plain, 4300, "3bc867108e556b04"},
    {"scene 62: the mosaic's last layers", Run::plain, 4650, "a36803057e891791"},
    {"phase two: grey, tiles and bars climbing", Run::plain, 5000, "d2766fc4269e173a"},
    {"phase two, later", Run::plain, 5200, "dbee039c41cc2667"},
    {"phase three: zoom through the title", Run::plain, 5300, "ecb3118f88589516"},
    {"phase three, later", Run::plain, 5450, "4f8873099ec2f2f4"},
    {"the last frame", Run::plain, 5565, "a04534e310edb008"},
    {"Escape frame: no mosaic", Run::escaped, 1000, "a09a9cc6e0cc60e2"},
    {"phase two after Escape", Run::escaped, 1002, "33dfda3845429060"},
    {"phase three after Escape: last frame", Run::escaped, 1284, "cef29a23e676a6e9"},
};

std::string rowSource(const GoldenFrame& row, const std::string& hash) {
    char line[256];
    std::snprintf(line, sizeof line, "    {\"%s\", Run::%s, %zu, \"%s\"},\n", row.moment,
                  row.run == Run::plain ? "plain" : "escaped", row.frame, hash.c_str());
    return line;
}

TEST(GoldenFrames, EveryMomentLooksAsPinned) {
    const ShowRun plain = runHarness({"--step", step});
    const ShowRun escaped = runHarness({"--step", step, "--key", escapeKey});
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(escaped.status, 0);
    std::string table;
    bool changed = false;
    for (const GoldenFrame& row : goldenFrames) {
        const ShowRun& run = row.run == Run::plain ? plain : escaped;
        const std::string hash =
            row.frame < run.frames.size() ? run.frames[row.frame].hash : "no such frame";
        table += rowSource(row, hash);
        if (hash != row.hash) {
            changed = true;
            ADD_FAILURE() << row.moment << " (frame " << row.frame
                          << ") looks different; if that is meant, the row is now\n"
                          << rowSource(row, hash);
        }
    }
    if (changed || std::getenv("OMBIX_PRINT_GOLDEN") != nullptr) {
        std::printf("The golden frames as this tree renders them, for tests/driver/golden_test.cpp\n"
                    "(OMBIX_PRINT_GOLDEN=1 prints them without a failure):\n%s",
                    table.c_str());
    }
}

}  // namespace
