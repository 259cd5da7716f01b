// The player half run as a program of its own (ombix-syncplayer, say the Windows build under wine)
// while this process records the sound server: the click track handed over in a file, the frames'
// times brought onto this process's monotonic clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player.h"

// A clock of the player's against ours, from the round trip that took least: ours = player's +
// `offset`, at `at` on the player's clock.
struct ClockPair {
    int64_t at = 0;
    int64_t offset = 0;
    int64_t roundTrip = 0;
};

// The player's time `t` on our clock, from a pair taken before the play and one after: the offset
// is drawn straight between them, so that a clock that runs at another rate (the host's raw clock
// under wine, say) is followed.
int64_t onOurClock(const ClockPair& before, const ClockPair& after, int64_t t);

// Runs `command` with `options` appended, plays `mp3` through it and fills `clicks` and `flashes`
// as playClicks does, the flashes' times on our clock. `clocks` says what was found of the player's
// clock. False with the reason when the player could not be run or failed.
bool playElsewhere(const std::vector<std::string>& command, const std::vector<std::string>& options,
                   const std::vector<uint8_t>& mp3, std::vector<uint32_t>* clicks, std::vector<Flash>* flashes,
                   std::string* clocks, std::string* why);
