// The synthesizer: patches of up to three oscillators with a filter, envelopes and an LFO, played by
// polyphonic tracks that feed two buses, a shared reverb and a stereo delay.
#pragma once

#include <cstdint>
#include <vector>

// Slow controls (envelopes, pitch, filter coefficients) are updated once per block.
constexpr int controlBlock = 32;

enum class Wave : uint8_t { off, sine, triangle, saw, pulse, metal };
enum class FilterMode : uint8_t { lowPass, bandPass, highPass };

struct OscSettings {
    Wave wave = Wave::off;
    float semitones = 0.0f;   // against the note
    float cents = 0.0f;
    float level = 1.0f;
    float pulseWidth = 0.5f;
    float decay = 0.0f;       // seconds to fall 60 dB; 0 holds the level
};

// Times in seconds; decay and release are the times to fall by 60 dB.
struct Envelope {
    float attack = 0.002f;
    float decay = 0.3f;
    float sustain = 1.0f;
    float release = 0.2f;
};

struct Patch {
    OscSettings osc[3];
    float fmIndex = 0.0f;         // oscillator 2 only modulates the phase of oscillator 1 (in turns)
    float noiseLevel = 0.0f;
    float noiseDecay = 0.0f;      // seconds to fall 60 dB; 0 holds the level
    int unison = 1;               // copies of the oscillators, detuned and spread across the stereo field
    float unisonCents = 0.0f;     // detune of the outermost copies
    float unisonWidth = 0.0f;     // 0 mono .. 1 hard left and right

    FilterMode filterMode = FilterMode::lowPass;
    bool filterSteep = false;     // 24 dB per octave instead of 12
    float cutoff = 20000.0f;      // Hz, before modulation
    float resonance = 0.0f;       // 0 .. 0.95
    float keyTrack = 0.0f;        // 1 moves the cutoff with the note
    float envOctaves = 0.0f;      // modulation envelope depth on the cutoff
    float velOctaves = 0.0f;
    float lfoOctaves = 0.0f;
    float drive = 0.0f;           // soft saturation before the filter

    Envelope amp;
    Envelope mod;
    float pitchDrop = 0.0f;       // semitones above the note at the start, falling away
    float pitchDropTime = 0.05f;  // seconds to fall by 60 dB (in semitones)

    float lfoRate = 5.0f;         // Hz
    float lfoDelay = 0.0f;        // seconds before vibrato sets in
    float vibratoCents = 0.0f;
    float pwmDepth = 0.0f;

    float level = 1.0f;
};

enum class Bus : uint8_t { drums, music };

struct Track {
    Patch patch;
    int polyphony = 8;
    float gain = 1.0f;
    float pan = 0.0f;             // -1 left .. 1 right
    float reverbSend = 0.0f;
    float delaySend = 0.0f;
    Bus bus = Bus::music;
    float duck = 0.0f;            // how far the kick pushes the track down
};

struct Note {
    double time;       // seconds in the rendered buffer's own time
    double length;     // seconds held before the release
    int track;
    float pitch;       // MIDI note number
    float velocity;    // 0 .. 1
    float bright = 0.0f;   // cutoff offset in octaves
    float pan = 0.0f;      // added to the track's pan
};

struct MixSettings {
    double reverbSeconds = 2.4;     // decay time of the shared reverb
    double delaySeconds = 0.338;    // stereo delay time (a dotted eighth)
    double delayFeedback = 0.38;
    std::vector<double> kickTimes;  // the sidechain: tracks with `duck` dip on these
    // Breaks: the whole mix falls to breakFloor a moment before each of these times and comes back
    // to full level as the time begins, so that the hit there rises out of a hush.
    std::vector<double> breakTimes;
    double breakSeconds = 0.030;    // the hush, fall included
    double breakFloor = 0.25;       // -12 dB
    double fadeStart = 1e9;         // master fade to silence
    double fadeEnd = 1e9;
};

// Renders `frames` stereo frames of the notes (sorted by time) into `interleaved`, through the
// tracks, buses and effects, ending with a master high-pass and glue compression; no limiting yet.
// Prints progress. Runs the tracks on two threads; the result does not depend on the split.
void renderMix(const std::vector<Track>& tracks, const std::vector<Note>& notes, const MixSettings& mix,
               int64_t frames, std::vector<float>* interleaved);
