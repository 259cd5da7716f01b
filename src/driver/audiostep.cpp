#include "audiostep.h"

#include "musicclock.h"
#include "shared.h"
#include "timeline.h"

AudioStream stream = 0;
uint32_t streamLength = 0;
uint32_t playPosition = 0;
uint32_t loudness = 0;

namespace {
uint32_t startPosition = 0;
}

bool createMusicStream(const void* mp3) {
    stream = audioStreamCreateMemory(mp3, 0, musicDataLength, musicStreamFlags);
    return stream != 0;
}

void setMusicStart(uint32_t position) { startPosition = position; }

uint32_t musicStart() { return startPosition; }

void startMusic() {
    streamLength = audioStreamGetLength(stream);
    if (startPosition != 0) audioChannelSetPosition(stream, startPosition);
    audioStreamPlay(stream);
}

uint32_t sumLoudness(const int16_t* window) {
    uint32_t sum = 0;
    for (int i = 0; i < sampleWindowLength; i += 8) {
        sum += static_cast<uint32_t>(static_cast<int32_t>(window[i]) >> 8);
    }
    return sum;
}

float musicTimeAt(uint32_t position) {
    const float bytes = static_cast<float>(position);
    return static_cast<float>(static_cast<double>(bytes) / musicBytesPerSecond);
}

void audioStep(bool sumLoudnessToo) {
    audioChannelGetData(stream, sampleWindow, sampleWindowLength * sizeof(int16_t));
    if (sumLoudnessToo) loudness = sumLoudness(sampleWindow);
    playPosition = audioChannelGetPosition(stream);
    musicTime = musicTimeAt(playPosition);
}

uint32_t escapeSeekPosition() {
    const float bytesPerSecond = static_cast<float>(musicBytesPerSecond);
    return static_cast<uint32_t>(
        truncToInt32(static_cast<double>(bytesPerSecond) * static_cast<double>(SceneTimes[80])));
}

void escapeSeek() { audioChannelSetPosition(stream, escapeSeekPosition()); }

bool musicEnded() { return !(playPosition < streamLength); }
