// The seam behind the audio library's calls: where the play position comes from and where the
// sound goes. One table of operations per backend, chosen by audioInit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "audio.h"
#include "decoder.h"

struct AudioBackendOps {
    // Sets output up. On failure fills why (one line, for standard error) and the error code.
    bool (*open)(std::string* why, int32_t* error);
    void (*close)();
    void (*start)();
    // A stream was created (its decoder is the host's; a backend with a thread of its own opens
    // its own decoder like it) or is going away.
    bool (*attach)(const PcmDecoder* decoder, int32_t* error);
    void (*detach)();
    void (*play)();
    // The play position in bytes, a whole number of sample frames, 0 to the stream's length.
    uint64_t (*position)();
    void (*seek)(uint64_t position);
};

extern const AudioBackendOps wallClockOps;
extern const AudioBackendOps steppedOps;
extern const AudioBackendOps deviceOps;

// The device backend refuses SDL's dummy and disk drivers unless told to take any driver.
void deviceAcceptAnyDriver(bool accept);

// The stepped clock's own control: moves the position on to position, never back.
bool steppedAdvanceTo(uint64_t position);
uint64_t steppedPosition();

inline int64_t monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr uint64_t bytesPerSampleFrame = audioBytesPerFrame;
constexpr uint64_t sampleFramesPerSecond = audioRate;
