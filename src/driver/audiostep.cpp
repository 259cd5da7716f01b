/*
 * Runs the music once per frame. The stream is opened, then started from a start position that can
 * be changed, and streamLength is read at that moment. Each audio step fills sampleWindow for the
 * moment the frame will be seen, sums loudness when asked, and turns the position being heard into
 * musicTime. Escape seeks to a scene boundary, and the next step picks up the new position.
 */
#include "audiostep.h"

#include "shared.h"
#include "timing.h"

uint32_t streamLength = 0;
uint32_t playPosition = 0;
uint32_t loudness = 0;

namespace {
uint32_t startPosition = 0;
}

AudioError openMusicStream(const void* mp3) { return audioOpenStream(mp3, musicDataLength); }

void setMusicStart(uint32_t position) { startPosition = position; }

uint32_t musicStart() { return startPosition; }

void startMusic() {
    streamLength = audioLength();
    audioPlayFrom(startPosition);
}

uint32_t sumLoudness(const int16_t* window) {
    uint32_t sum = 0;
    for (int i = 0; i < sampleWindowLength; i += 8) {
        // The arithmetic shift keeps the sign, so a negative sample adds its two's-complement
        // value and the wrapping unsigned sum comes out like a signed sum.
        sum += static_cast<uint32_t>(static_cast<int32_t>(window[i]) >> 8);
    }
    return sum;
}

void audioStep(bool sumLoudnessToo, uint64_t microsecondsToShow) {
    audioSampleWindow(sampleWindow, sampleWindowLength, microsecondsToShow);
    if (sumLoudnessToo) loudness = sumLoudness(sampleWindow);
    playPosition = audioPositionHeardIn(microsecondsToShow);
    musicTime = musicTimeAt(playPosition);
}

uint32_t escapeSeekPosition() {
    // The rate is first narrowed to float and only then widened, so the product carries float's
    // rounding of the rate.
    const float bytesPerSecond = static_cast<float>(musicBytesPerSecond);
    return static_cast<uint32_t>(
        truncToInt32(static_cast<double>(bytesPerSecond) * static_cast<double>(SceneTimes[escapeScene])));
}

void escapeSeek() { audioSeek(escapeSeekPosition()); }

bool musicEnded() { return !(playPosition < streamLength); }
