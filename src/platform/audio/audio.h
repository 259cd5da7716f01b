// Our audio library: plays one MP3 held in memory and tells the show where the music is.
//
// One call per thing the show asks of its audio library, each with the same meaning:
//
//   audioGetVersion           the version word; audioVersion (0x80000) is the one the show accepts
//   audioInit                 open output on the default device (-1) at 44,100 Hz
//   audioStart                start output
//   audioStreamCreateMemory   a stream over MP3 bytes in memory; 0 and an error code on failure
//   audioErrorGetCode         the code of the last call that failed
//   audioStreamGetLength      the length in bytes of decoded sound
//   audioStreamPlay           play from the stream's position (its start, for a new stream)
//   audioChannelGetData       the sound now playing, 960 bytes for the show's sample window
//   audioChannelGetPosition   the play position in bytes
//   audioChannelSetPosition   seek to a byte position
//
// Sound is 16-bit signed stereo at 44,100 sample frames per second, four bytes per sample frame:
// 176,400 bytes a second. Every position and length counts bytes of that sound, always a
// multiple of four. The play position never decreases except by a seek, which takes effect for the
// very next position read; from the end on, it stays equal to the length and the data is silence.
// Before audioStreamPlay the position is 0 and the data silence.
//
// Where the clock comes from is chosen before audioInit (audioSelectBackend):
//   automatic  what the show uses: the sound card, else the wall clock. The wall clock is also
//              taken when SDL's audio driver is "dummy" or "disk" (they do not keep real time);
//              either fallback says so in one line on standard error. A missing or failing sound
//              card never stops the show.
//   device     the sound card through SDL2 audio only; audioInit fails when it does not open.
//   wallClock  silent; the position follows the monotonic clock from audioStreamPlay on.
//   stepped    silent and exact, for capture and tests: no device, no threads; the position moves
//              only by audioAdvance / audioAdvanceTo (and seeks), so positions and data are
//              reproducible to the bit.
// audioUseFake selects the stepped clock with faults for testing the show's start-up: another
// version word, a failing audioInit, a failing stream creation with a given code.
//
// The decoded sound is never held whole: the stream keeps a scanned frame index, its MP3 bytes
// (not copied: the caller keeps them alive and unchanged until audioFree) and a few frames of
// decoded sound per decoder. The device adds a second decoder for its own thread.
//
// Threads: call everything from one thread. With the device, SDL runs the output on a thread of
// its own; the calls here only poll it.
#pragma once

#include <cstdint>

using AudioStream = uint32_t;  // 0: no stream

constexpr uint32_t audioVersion = 0x80000;
constexpr int32_t audioDefaultDevice = -1;
constexpr uint32_t audioRate = 44100;
constexpr uint32_t audioBytesPerFrame = 4;  // one sample frame: two 16-bit channels
// Bytes of decoded sound per second of music: every clock and position in the tree counts in these.
constexpr uint32_t audioBytesPerSecond = audioRate * audioBytesPerFrame;
// Reads of length, position or data on a handle that is not a live stream return this.
constexpr uint32_t audioInvalid = 0xFFFFFFFF;
// Streams whose decoded sound would not fit the 32-bit positions are refused.
constexpr uint64_t audioLengthLimit = 0xFFFFFFFCu;

// Error codes, as audioErrorGetCode reports them.
enum AudioError : int32_t {
    audioErrorNone = 0,
    audioErrorMemory = 1,          // out of memory
    audioErrorNotInitialised = 2,  // audioInit has not succeeded
    audioErrorAlreadyInitialised = 3,
    audioErrorDevice = 4,          // no output could be opened (or the fake said so)
    audioErrorParameter = 5,       // a device other than -1, a rate other than 44,100, no bytes
    audioErrorFormat = 6,          // the bytes do not decode to 44,100 Hz MPEG audio
    audioErrorHandle = 7,          // not a live stream
    audioErrorBusy = 8,            // a stream exists already: one at a time
};

enum class AudioBackend { automatic, device, wallClock, stepped };

struct AudioFake {
    uint32_t version = audioVersion;  // what audioGetVersion reports
    bool failInit = false;            // audioInit fails with audioErrorDevice
    int32_t streamError = 0;          // nonzero: audioStreamCreateMemory fails with this code
};

// Choosing the clock: before audioInit, or after audioFree (ignored in between). Both default to
// automatic, no fake.
void audioSelectBackend(AudioBackend backend);
void audioUseFake(const AudioFake& fake);
// The clock in use since audioInit (automatic until then).
AudioBackend audioActiveBackend();

uint32_t audioGetVersion();

// device: audioDefaultDevice; rate: audioRate. flags and window have no meaning here and are
// ignored. Returns false with an error code when output cannot be set up.
bool audioInit(int32_t device, uint32_t rate, uint32_t flags, void* window);

// Starts output: a playing stream advances only once output runs. Never stopped again.
bool audioStart();

// A stream over data[offset, offset + length): only those bytes are ever read. flags are
// ignored. The frames are scanned once for the exact length; nothing is decoded in advance.
AudioStream audioStreamCreateMemory(const void* data, uint32_t offset, uint32_t length, uint32_t flags);

int32_t audioErrorGetCode();

uint32_t audioStreamGetLength(AudioStream stream);

// Again while playing: nothing changes.
bool audioStreamPlay(AudioStream stream);

// Writes bytes of the sound starting at the play position of this moment (silence before play
// and past the end) and returns bytes.
uint32_t audioChannelGetData(AudioStream stream, void* buffer, uint32_t bytes);

uint32_t audioChannelGetPosition(AudioStream stream);

// Rounds down to a whole sample frame, and to the length when beyond it.
bool audioChannelSetPosition(AudioStream stream, uint32_t position);

// Host calls, outside what the show itself uses.

// The length audioStreamGetLength would report for a stream over these bytes, without any output
// or stream: for checking a position before the show starts. audioInvalid when they do not decode.
uint32_t audioMeasureLength(const void* data, uint32_t length);

// The wall clock reads this source (microseconds that never go back) instead of the monotonic
// clock: a test host runs the music on a virtual clock with it. Null brings the real clock back.
void audioSetWallClockSource(uint64_t (*microseconds)());

// The decoded sound at [position, position + bytes) whatever the play position: sample-exact and
// the same bytes playback produces there, silence past the end. For writing the music as the
// audio track of a capture. Returns bytes, or audioInvalid on a bad handle.
uint32_t audioStreamReadPcm(AudioStream stream, uint32_t position, void* buffer, uint32_t bytes);

// The stepped clock: move the play position of the playing stream on by bytes, or to position.
// Rounded down to whole sample frames, held at the length. False, and nothing moves, when the
// stepped clock is not in use, output was not started, nothing plays, or position lies behind
// the clock (going back is what a seek is for).
bool audioAdvance(uint32_t bytes);
bool audioAdvanceTo(uint32_t position);

void audioStreamFree(AudioStream stream);

// Closes output and the stream and forgets the backend choice: back to the state before audioInit.
void audioFree();
