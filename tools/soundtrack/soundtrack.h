// The soundtrack: a composition cut to the show's timeline, rendered by our own synthesizer and
// packed into an MPEG-1 Layer III stream of the exact size the media block reserves for it.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media.h"
#include "timing.h"

constexpr int soundRate = static_cast<int>(musicSampleRate);
constexpr int mp3FrameSamples = 1152;

// The stream's fixed shape: a VBRI header frame and 21,307 audio frames, then a 128-byte ID3v1
// tag. The player is handed only the first musicPlayedBytes.
constexpr int64_t musicStreamBytes = mediaMusicSize;
constexpr int64_t musicFramesBytes = 6442649;
constexpr int musicFrameCount = 21308;
constexpr int musicAudioFrames = musicFrameCount - 1;
constexpr int64_t musicPlayedBytes = mediaMusicPlayedSize;
constexpr int id3v1Bytes = 128;

// ---------------------------------------------------------------------------------------------
// The cut: every moment the listener must hear.

enum class CueKind : uint8_t { scene, freeze, tile };

struct Cue {
    double time;  // seconds of music, as the player counts them
    CueKind kind;
    int index;    // boundary or entry index in its table
};

// Every scene boundary and every event entry that passes in a normal run, in time order. An entry
// stored after a later one passes with it (tile entries 2 to 4 pass at entry 1's 80.2 s).
std::vector<Cue> timelineCues();

// The climax: the scenes that begin at boundaries 42 to 72 and end at 43 to 73, cut every 0.1 to
// 0.9 s.
constexpr int firstClimaxScene = 43;
constexpr int lastClimaxScene = 73;

// The cue times with those that coincide (within a millisecond) counted once.
std::vector<double> distinctCueTimes(const std::vector<Cue>& cues);

// ---------------------------------------------------------------------------------------------
// Rendering.

// Renders the whole piece as interleaved stereo floats at soundRate. Sample s is heard at player
// time (s + codecDelay) / soundRate: the sound is placed early by the delay the stream adds.
// Prints its progress. `frames` is the length to render.
void renderSoundtrack(int codecDelay, int64_t frames, std::vector<float>* interleaved);

// Scales interleaved stereo to the loudness target (LUFS) and limits its peaks, oversampled, to
// `ceilingDb`, in place.
void masterMix(std::vector<float>* interleaved, double targetLufs, double ceilingDb);

// ---------------------------------------------------------------------------------------------
// Measuring.

struct LoudnessReport {
    double integratedLufs;
    double truePeakDb;    // 4x oversampled, dB relative to full scale
    double samplePeakDb;
};

// EBU R128 integrated loudness of interleaved stereo, in LUFS.
double integratedLoudness(const float* interleaved, int64_t frames);

// In-place radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<double>>* data);

// EBU R128 integrated loudness (K-weighted, gated) and peaks of interleaved stereo.
LoudnessReport measureLoudness(const float* interleaved, int64_t frames);

// Onset strength: a log-spectral flux sampled every onsetHop samples (the value at index k
// describes the attack around sample k * onsetHop). Mono mix of interleaved stereo.
constexpr int onsetHop = 128;
std::vector<float> onsetStrength(const float* interleaved, int64_t frames);

struct OnsetCheck {
    double time;      // cue time
    double margin;    // strongest onset within the window divided by the local background level
    double offset;    // where that onset lies, seconds relative to the cue
};

// For every time, the strongest onset within +/- window seconds measured against the median
// strength of the surrounding seconds.
std::vector<OnsetCheck> checkOnsets(const std::vector<float>& strength, const std::vector<double>& times,
                                    double window);

// Salience: how far a moment's attack stands out from the music around it, measured on the sound
// as the player hears it. The flux is the summed rise, bin by bin, of log(1 + |X|) from one frame
// to the next, fluxHop samples on, X the spectrum of the mono mix in 16-bit sample units under a
// Hann window of fluxWindow samples; value k belongs to the frame centred on sample k * fluxHop. A moment's salience is the largest flux within 30 ms of it divided
// by the median flux within 2 s of it.
constexpr int fluxWindow = 1024;
constexpr int fluxHop = 220;
std::vector<float> spectralFlux(const int16_t* interleaved, int64_t frames);

struct Salience {
    double time;
    double peak;        // the largest flux within 30 ms
    double background;  // the median flux within 2 s
    double ratio;       // peak / background
    double offset;      // where the peak lies, seconds relative to the moment
};

std::vector<Salience> measureSalience(const std::vector<float>& flux, const std::vector<double>& times);

// `count` moments spread at random (the same ones every time) over from .. to seconds, ascending:
// what an ordinary moment of the music scores.
std::vector<double> randomMoments(int count, double from, double to);

int countAtLeast(const std::vector<Salience>& moments, double ratio);

// The cut measured: every distinct cue time, and ordinaryMoments random moments of the music
// beside them, on the played part of a stream decoded to interleaved 16-bit stereo.
constexpr double standsOut = 2.5;
constexpr int ordinaryMoments = 1000;
struct CutSalience {
    std::vector<Salience> cues;
    std::vector<Salience> ordinary;
};
CutSalience measureCutSalience(const std::vector<int16_t>& pcm);

// ---------------------------------------------------------------------------------------------
// The MP3 stream.

struct Mp3Frame {
    size_t offset;
    int size;
    int bitrateKbps;
    bool padding;
    bool crc;
    int channelMode;     // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int sampleRate;
    int mainDataBegin;   // bytes the frame borrows from earlier frames
    int mainDataBits;    // bits of scale factors and Huffman data after the side information
    int mainDataBytes;   // the bytes those bits occupy
};

// MPEG-1 Layer III frames back to back from `data`; stops at the first bytes that are not one
// (returned as the number of bytes the frames cover).
size_t parseMp3Frames(const uint8_t* data, size_t size, std::vector<Mp3Frame>* frames);

int mp3FrameBytes(int bitrateKbps, bool padding);

struct VbriHeader {
    int version;
    int delay;
    int quality;
    uint32_t streamBytes;
    uint32_t frameCount;
    int tocEntries;
    int tocScale;
    int tocEntryBytes;
    int tocFramesPerEntry;
    std::vector<uint32_t> toc;  // bytes per entry, already multiplied by the scale
};

// Reads the VBRI header of a header frame; false if the frame carries none.
bool readVbriHeader(const uint8_t* frame, size_t size, VbriHeader* header);

struct EncodeReport {
    float vbrQuality;
    int lowpassHz;
    int raisedFrames;   // frames lifted one bit-rate step
    int paddedFrames;   // frames given the padding byte
    double averageKbps;
};

// Encodes interleaved stereo with libmp3lame and packs the result into the catalogued stream:
// VBRI header frame, musicAudioFrames self-contained audio frames, ID3v1 tag, musicStreamBytes in
// all. Tries lower qualities, then narrower bands, until the frames fit. False with a reason in
// `error` otherwise.
bool encodeSoundtrack(const float* interleaved, int64_t frames, std::vector<uint8_t>* stream,
                      EncodeReport* report, std::string* error);

// Decodes an MP3 from memory with libmpg123's generic decoder, as the show does, into interleaved
// 16-bit stereo.
std::vector<int16_t> decodeMp3(const uint8_t* data, size_t size);

// Whether bytes are an MP3 stream the sonogram can read: after an optional ID3v2 tag, at least two
// MPEG-1 Layer III frames at 44,100 Hz back to back. False with the reason otherwise.
bool isMp3Stream(const uint8_t* data, size_t size, std::string* why);

// The lag between a sound in the encoder's input and the same sound in the decoded stream, in
// samples, with the header frame counted: measured by encoding and decoding a click.
int measureCodecDelay();

// ---------------------------------------------------------------------------------------------
// The picture.

// A sonogram of interleaved stereo, the whole piece and the climax drawn wider, with the cue times
// and the salience of each distinct one (measureSalience) marked, written as a PNG.
bool writeSonogram(const std::string& path, const float* interleaved, int64_t frames, const std::vector<Cue>& cues,
                   const std::vector<Salience>& salience, std::string* error);
