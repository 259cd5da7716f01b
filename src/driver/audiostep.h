// The driver's side of the music: the stream it plays, the step at the start of every frame that
// reads the sound being heard and its position into the music clock, the Escape seek and the end of
// the music.
#pragma once

#include <cstdint>

#include "audio.h"
#include "media.h"

// The part of the embedded MP3 handed to the audio library.
constexpr uint32_t musicDataLength = mediaMusicPlayedSize;

extern uint32_t streamLength;  // bytes of decoded sound, read once when the music starts
extern uint32_t playPosition;  // bytes, as of the last audio step
extern uint32_t loudness;      // phase one's sum over the sample window

// Opens the stream over the first musicDataLength bytes of mp3; audioErrorNone when it opened.
AudioError openMusicStream(const void* mp3);

// Where startMusic starts the music, in bytes of sound: 0 unless the host moves it. The scenes then
// catch up one per frame, as after any jump of the clock.
void setMusicStart(uint32_t position);
uint32_t musicStart();

// Reads streamLength and plays the music from its start, or where setMusicStart said.
void startMusic();

// Sixty left-channel samples, indices 0, 8, ..., 472, each shifted right by 8 with its sign,
// summed in an unsigned 32-bit value that wraps.
uint32_t sumLoudness(const int16_t* window);

// The audio step: the sound being heard into sampleWindow, loudness from it when sumLoudnessToo
// (phase one), then playPosition and musicTime. The frame is seen microsecondsToShow from now, and
// everything is read for that moment: the picture and the sound then meet.
void audioStep(bool sumLoudnessToo, uint64_t microsecondsToShow);

// The byte position of the Escape scene's boundary, SceneTimes[escapeScene] (93,162,305), and the
// seek there that Escape makes; the audio step after it already reads the new position.
uint32_t escapeSeekPosition();
void escapeSeek();

// The music has ended once the last audio step read a position at or beyond streamLength (which a
// show without a stream reads at once).
bool musicEnded();
