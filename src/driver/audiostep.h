// The driver's side of the music: the stream it plays, the step at the start of every frame that
// reads the sound now playing and the play position into the music clock, the Escape seek and
// the end of the music.
#pragma once

#include <cstdint>

#include "audio.h"
#include "media.h"

// The part of the embedded MP3 handed to the audio library, and the flags it is handed with.
constexpr uint32_t musicDataLength = mediaMusicPlayedSize;
constexpr uint32_t musicStreamFlags = 0x20000;
constexpr double musicBytesPerSecond = audioBytesPerSecond;

extern AudioStream stream;      // 0 when creation failed
extern uint32_t streamLength;   // bytes of decoded sound, read once after creation
extern uint32_t playPosition;   // bytes, as of the last audio step
extern uint32_t loudness;       // phase one's sum over the sample window

// Creates the music stream over the first musicDataLength bytes of mp3 into stream; false when
// that failed (the code is then audioErrorGetCode()).
bool createMusicStream(const void* mp3);

// Where startMusic starts the music, in bytes of sound: 0 unless the host moves it. The scenes then
// catch up one per frame, as after any jump of the clock.
void setMusicStart(uint32_t position);
uint32_t musicStart();

// Reads streamLength and starts playback from the start of the stream, or where setMusicStart said.
void startMusic();

// Sixty left-channel samples, indices 0, 8, ..., 472, each shifted right by 8 with its sign,
// summed in an unsigned 32-bit value that wraps.
uint32_t sumLoudness(const int16_t* window);

// Seconds of music at a play position: the position as a float over 176,400.
float musicTimeAt(uint32_t position);

// The audio step: the sound now playing into sampleWindow, loudness from it when sumLoudnessToo
// (phase one), then playPosition and musicTime.
void audioStep(bool sumLoudnessToo);

// The byte position of the closing part's scene boundary, SceneTimes[80] (93,162,305), and the
// seek there that Escape makes; the audio step after it already reads the new position.
uint32_t escapeSeekPosition();
void escapeSeek();

// The music has ended once the last audio step read a position at or beyond streamLength.
bool musicEnded();
