// Our audio library: plays the show's music, one MP3 held in memory, and tells the show where the
// music is being heard. The library decodes (libmpg123, the same samples on every machine); a back
// end hears the music and keeps its clock. Each back end is one table of operations, chosen by the
// host before audioOpen:
//
//   sdlAudio()        the sound card through SDL2 (library ombix_audio_sdl, not in the browser)
//   webAudio()        the page's Web Audio context (library ombix_audio_web, browser build only)
//   wallClockAudio()  silent; the position follows the monotonic clock (or a source the host gives)
//   steppedAudio()    silent and exact, for capture and tests: no device, no threads; the position
//                     moves only by audioAdvance (and seeks), reproducible to the bit
//
// The music is 16-bit stereo at 44,100 sample frames a second (timing.h): every position and
// length counts bytes of that sound, always whole sample frames. The position never decreases except
// by a seek, which the very next position read already shows; from the end on it stays at the length
// and the sound is silence. Before the music plays the position is 0 and the sound silence.
//
// Life: audioSetBackend, audioOpen (output), audioStart, audioOpenStream, audioPlayFrom; once a
// frame audioSampleWindow and audioPositionHeard; audioSeek when the show jumps; audioClose at the
// end. Without a stream the reads of length and position give audioInvalid and the window is left
// as it is. Call everything from one thread; a back end with a thread of its own (the sound card)
// is only polled.
//
// The decoded sound is never held whole: the stream keeps a scanned frame index, its MP3 bytes (not
// copied: the caller keeps them alive and unchanged until audioClose) and a few frames of decoded
// sound per decoder. The sound card adds a second decoder for its own thread.
#pragma once

#include <cstdint>
#include <string>

#include "timing.h"

// Length and position without a stream.
constexpr uint32_t audioInvalid = 0xFFFFFFFF;
// Music whose decoded sound would not fit the 32-bit positions is refused.
constexpr uint64_t audioLengthLimit = 0xFFFFFFFCu;

// What a failed audioOpenStream reports; the driver prints the number.
enum AudioError : int32_t {
    audioErrorNone = 0,
    audioErrorMemory = 1,   // out of memory
    audioErrorNotOpen = 2,  // output is not open
    audioErrorDevice = 3,   // the back end could not take the music
    audioErrorFormat = 4,   // no bytes, or bytes that do not decode to 44,100 Hz MPEG audio
    audioErrorBusy = 5,     // the stream is open already
};

struct PcmDecoder;

// A back end: where the music is heard and where the position heard comes from.
struct AudioBackend {
    const char* name;
    // The libraries this back end relies on, as found at run time: null when they offer what it
    // needs, else the reason in one line. Null when there are none to check.
    const char* (*checkLibraries)();
    // Opens output; false with a one-line reason when it cannot. realTimeOnly refuses an output
    // that does not keep real time (SDL's dummy and disk drivers), which a fallback then replaces.
    bool (*open)(bool realTimeOnly, std::string* why);
    void (*close)();
    // Output runs from here on: a playing stream is heard and its position moves.
    void (*start)();
    // The stream was opened over `decoder` (the library's own; a back end with a thread of its own
    // opens a decoder like it), or is closed.
    bool (*attach)(const PcmDecoder& decoder, AudioError* error);
    void (*detach)();
    // The stream plays from where it stands (0, or where a seek took it).
    void (*play)();
    // The position of the sound being heard now: a whole number of sample frames, 0 to the length.
    uint64_t (*positionHeard)();
    void (*seek)(uint64_t position);
    // A clock the host moves (the stepped one): on to `position`, never back; false when it does not
    // move (output not started, nothing playing, or `position` behind it). Null for a clock that runs.
    bool (*advanceTo)(uint64_t position);
};

const AudioBackend& wallClockAudio();
const AudioBackend& steppedAudio();
const AudioBackend& sdlAudio();
// The sound card's callback size in sample frames, from its next open on (1,024 unless set): a
// smaller one is heard sooner, a larger one is safer from gaps on a busy machine.
void sdlAudioSetCallbackFrames(int frames);
// Whether the sound card asks the sound server for its latency where there is one (the default), or
// keeps to SDL's own buffering as if there were none: to compare the two.
void sdlAudioAskServer(bool ask);
const AudioBackend& webAudio();

// When the chosen back end cannot be opened (or does not keep real time): fail, or play silently on
// the wall clock, saying so in one line on standard error. A missing sound card never stops the show.
enum class AudioFallback { none, wallClock };

// The back end of the next audioOpen, and its fallback. Until a host chooses: the wall clock.
void audioSetBackend(const AudioBackend& backend, AudioFallback fallback = AudioFallback::none);
// The back end in use since audioOpen, else the one chosen.
const AudioBackend& audioBackendInUse();

// Whether the libraries found at run time offer what the show relies on: libmpg123's generic
// decoder (the same samples on every machine) and what the chosen back end checks. Null when they
// do, else the reason in one line.
const char* audioCheckLibraries();

// Opens output on the chosen back end (or its fallback); false when it cannot be had.
bool audioOpen();
// Starts output. Nothing plays until the stream does.
void audioStart();

// The stream over mp3[0, bytes): only those bytes are ever read. Its frames are scanned once for
// the exact length; nothing is decoded in advance. audioErrorNone on success.
AudioError audioOpenStream(const void* mp3, uint32_t bytes);

uint32_t audioLength();

// Plays the stream from `position` (rounded down to a whole sample frame, held at the length).
void audioPlayFrom(uint32_t position);

// The position being heard now.
uint32_t audioPositionHeard();

// The position that will be heard `microseconds` from now, for a frame that will be seen then: the
// position heard now moved on at the music's rate while it plays, held at the length. The stepped
// clock moves only when the host moves it, so it reads as the position heard now. While a clock runs
// its reads never go back, whatever each one looks ahead, until a seek.
uint32_t audioPositionHeardIn(uint64_t microseconds);

// The sound being heard now, or `microseconds` from now as audioPositionHeardIn has it: `samples`
// 16-bit samples, interleaved stereo.
void audioSampleWindow(int16_t* window, int samples, uint64_t microseconds = 0);

// Rounded down to a whole sample frame, held at the length.
void audioSeek(uint32_t position);

// The decoded sound at [position, position + bytes) whatever is being heard: sample-exact, the bytes
// playback gives there, silence past the end. For the capture's audio track. Returns bytes, or
// audioInvalid without a stream.
uint32_t audioReadPcm(uint32_t position, void* buffer, uint32_t bytes);

// The stepped clock: moves the position heard on by bytes (rounded down to whole sample frames,
// held at the length). False, and nothing moves, on a back end whose clock runs by itself, before
// output starts and the stream plays.
bool audioAdvance(uint32_t bytes);

// Closes the stream and output: back to the state before audioOpen, the back end still chosen.
void audioClose();

// Host calls, outside what the show itself uses.

// The length the stream over these bytes would have, without any output or stream: for checking
// a position before the show starts. audioInvalid when they do not decode.
uint32_t audioMeasureLength(const void* mp3, uint32_t bytes);

// The wall clock reads this source (microseconds that never go back) instead of the monotonic
// clock: a test host runs the music on a virtual clock with it. Null brings the real clock back.
void audioSetWallClockSource(uint64_t (*microseconds)());
