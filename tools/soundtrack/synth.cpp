/*
 * Renders note lists into a stereo mix and masters it. Each track owns a fixed pool of voices.
 * renderTrackChunk starts notes on free or stolen voices, and renderVoice builds each voice from
 * oscillators, noise, drive, a state-variable filter and envelopes, updating its controls once per
 * control block. renderMix splits the tracks between two threads that meet at a barrier each
 * chunk. The calling thread then sums every track into drum and music buses with kick ducking,
 * compression, echo and reverb sends, master EQ, break hushes, a glue compressor and the closing
 * fade. masterMix afterwards sets the loudness and limits the peaks.
 */
#include "synth.h"

#include <xmmintrin.h>
#include <pmmintrin.h>

#include <algorithm>
#include <barrier>
#include <deque>
#include <cmath>
#include <cstdio>
#include <thread>

#include "detmath.h"
#include "soundtrack.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float fs = static_cast<float>(soundRate);
constexpr int maxUnison = 4;
constexpr int chunkFrames = 4096;  // the two render threads meet once per chunk
constexpr float silentLevel = 1e-4f;
// ln(1000): a "time to fall 60 dB" is this many time constants.
constexpr double sixtyDb = 6.907755278982137;

// Flush denormals to zero: decaying filters and reverb tails would otherwise crawl.
void quietDenormals() {
    // The flush modes live in each thread's floating-point control register, so every rendering
    // thread has to call this itself.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}

struct Rng {
    uint32_t state;
};

// White noise in [-1, 1).
inline float rngNext(Rng* rng) {
    // Xorshift keeps a zero state at zero forever, which is why startVoice never seeds one; the
    // signed reinterpretation scaled by 2^-31 maps the state onto [-1, 1).
    uint32_t x = rng->state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng->state = x;
    return static_cast<float>(static_cast<int32_t>(x)) * (1.0f / 2147483648.0f);
}

// sin(2 pi t) for |t| < 2^31, by a polynomial on the quarter wave: fast and the same on every
// machine.
inline float sinTurns(float t) {
    // Example: t = -0.7 truncates to x = -0.7, wraps to 0.3 and folds to 0.2, whose sine equals
    // that of -0.7 turns. After folding, |z| is at most pi / 2, where the series up to z^9 holds
    // closely.
    float x = t - static_cast<float>(static_cast<int32_t>(t));  // -1 .. 1
    if (x >= 0.5f) x -= 1.0f;
    if (x < -0.5f) x += 1.0f;
    if (x > 0.25f) x = 0.5f - x;
    if (x < -0.25f) x = -0.5f - x;
    const float z = x * 6.28318530717958647f;
    const float z2 = z * z;
    return z * (1.0f + z2 * (-1.0f / 6.0f + z2 * (1.0f / 120.0f + z2 * (-1.0f / 5040.0f + z2 * (1.0f / 362880.0f)))));
}

// The correction that takes the step out of a saw or pulse edge (polynomial band-limited step).
inline float polyBlep(float t, float dt) {
    // t is the phase in [0, 1) and dt the phase step per sample. A correction is returned only
    // within one step of a wrap, where a short polynomial rounds off the jump; elsewhere it is
    // zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// 12 semitones give 2, and -12 give 0.5.
float semitoneRatio(float semitones) { return static_cast<float>(detExp2(static_cast<double>(semitones) / 12.0)); }

// Note 69 is 440 Hz, and note 81 is 880 Hz.
float noteHz(float note) { return 440.0f * semitoneRatio(note - 69.0f); }

// Per-sample factor of a decay that falls 60 dB in `seconds`.
double decayPerSample(double seconds) { return detExp(-sixtyDb / (seconds * soundRate)); }

// ---------------------------------------------------------------------------------------------
// Filters.

struct SvfCoefs {
    float a1, a2, a3, k;
};

// A state-variable filter in trapezoidal form: stable under fast cutoff changes.
SvfCoefs svfCoefs(float cutoff, float resonance) {
    // g is the prewarped integrator gain. k is the damping: 2 at resonance 0, and 0 at resonance
    // 1, where the filter is undamped.
    const float g = static_cast<float>(detTan(pi * static_cast<double>(cutoff) / soundRate));
    const float k = 2.0f - 2.0f * resonance;
    SvfCoefs c;
    c.a1 = 1.0f / (1.0f + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    c.k = k;
    return c;
}

struct Svf {
    float ic1 = 0.0f;
    float ic2 = 0.0f;
};

template <FilterMode mode>
void svfRun(Svf* s, const SvfCoefs& c, float* x, int n) {
    // The integrator states are copied to locals for the loop and stored back, so consecutive
    // blocks continue without a seam.
    float ic1 = s->ic1;
    float ic2 = s->ic2;
    for (int i = 0; i < n; ++i) {
        const float v0 = x[i];
        const float v3 = v0 - ic2;
        const float v1 = c.a1 * ic1 + c.a2 * v3;
        const float v2 = ic2 + c.a2 * ic1 + c.a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        // The mode is fixed at compile time, so only one output is computed per sample.
        if constexpr (mode == FilterMode::lowPass) x[i] = v2;
        if constexpr (mode == FilterMode::bandPass) x[i] = v1;
        if constexpr (mode == FilterMode::highPass) x[i] = v0 - c.k * v1 - v2;
    }
    s->ic1 = ic1;
    s->ic2 = ic2;
}

void svfProcess(FilterMode mode, Svf* s, const SvfCoefs& c, float* x, int n) {
    switch (mode) {
        case FilterMode::lowPass: svfRun<FilterMode::lowPass>(s, c, x, n); break;
        case FilterMode::bandPass: svfRun<FilterMode::bandPass>(s, c, x, n); break;
        case FilterMode::highPass: svfRun<FilterMode::highPass>(s, c, x, n); break;
    }
}

struct OnePole {
    float a = 0.0f;  // coefficient
    float z = 0.0f;
};

// a is the share of the gap between state and input that the state closes each sample.
OnePole onePole(double cutoff) { return {static_cast<float>(1.0 - detExp(-2.0 * pi * cutoff / soundRate)), 0.0f}; }

inline float lowPass(OnePole* f, float x) {
    f->z += f->a * (x - f->z);
    return f->z;
}

// Shares the low-pass state: the output is the input minus what the smoother follows.
inline float highPass(OnePole* f, float x) { return x - lowPass(f, x); }

// Transposed direct form II, run in double; z1 and z2 hold each channel's state apart, so one
// coefficient set serves left and right.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1[2] = {0.0, 0.0};
    double z2[2] = {0.0, 0.0};
};

// The coefficients come out already divided by a0, so biquadRun needs no normalisation.
Biquad highPassBiquad(double cutoff, double q) {
    const double w = 2.0 * pi * cutoff / soundRate;
    const double alpha = detSin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (1.0 + detCos(w)) / 2.0 / a0;
    b.b1 = -(1.0 + detCos(w)) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * detCos(w) / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

// A high shelf (gain in dB above the corner, Q of 0.707): the master's touch of air.
Biquad highShelfBiquad(double corner, double gainDb) {
    // a is the square root of the linear shelf gain: 3.5 dB gives 10^(3.5/40), about 1.22.
    const double a = detPow(10.0, gainDb / 40.0);
    const double w = 2.0 * pi * corner / soundRate;
    const double alpha = detSin(w) / 2.0 * std::sqrt(2.0);
    const double c = detCos(w);
    const double root = 2.0 * std::sqrt(a) * alpha;
    const double a0 = (a + 1.0) - (a - 1.0) * c + root;
    Biquad b;
    b.b0 = a * ((a + 1.0) + (a - 1.0) * c + root) / a0;
    b.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c) / a0;
    b.b2 = a * ((a + 1.0) + (a - 1.0) * c - root) / a0;
    b.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c) / a0;
    b.a2 = ((a + 1.0) - (a - 1.0) * c - root) / a0;
    return b;
}

inline float biquadRun(Biquad* b, int ch, float xf) {
    const double x = xf;
    const double y = b->b0 * x + b->z1[ch];
    b->z1[ch] = b->b1 * x - b->a1 * y + b->z2[ch];
    b->z2[ch] = b->b2 * x - b->a2 * y;
    return static_cast<float>(y);
}

// ---------------------------------------------------------------------------------------------
// Envelopes.

struct EnvState {
    float level = 0.0f;
    int stage = 0;  // 0 attack, 1 decay and sustain, 2 release
};

// Advances by a whole block at once, so renderVoice can ramp linearly between the levels before
// and after. Attack rises linearly by samples / (attack * rate), so a 0.5 s attack is halfway
// after 0.25 s, and it moves to stage 1 on reaching 1. Stage 1 approaches sustain exponentially,
// closing 60 dB of the distance in decay seconds, and release falls toward zero the same way. Each
// time is floored so that a zero setting cannot divide by zero.
void envAdvance(EnvState* e, const Envelope& shape, int samples, bool released) {
    // Release can cut in at any stage, even mid-attack, and continues from the current level.
    if (released && e->stage < 2) e->stage = 2;
    const double n = samples;
    switch (e->stage) {
        case 0: {
            e->level += static_cast<float>(n / (std::max(shape.attack, 1e-4f) * soundRate));
            if (e->level >= 1.0f) {
                e->level = 1.0f;
                e->stage = 1;
            }
            break;
        }
        case 1: {
            const double k = detPow(decayPerSample(std::max(shape.decay, 1e-3f)), n);
            e->level = static_cast<float>(shape.sustain + (e->level - shape.sustain) * k);
            break;
        }
        default: e->level = static_cast<float>(e->level * detPow(decayPerSample(std::max(shape.release, 1e-3f)), n));
    }
}

// ---------------------------------------------------------------------------------------------
// Voices.

constexpr float metalRatios[6] = {1.0f, 1.4828f, 1.8003f, 2.5461f, 2.6303f, 3.8966f};

// start and release are absolute sample indices, and serial orders note starts for stealing. phase
// holds each unison copy's three oscillator phases in turns, metal holds six phases shared by all
// copies, and filter[channel][stage] holds two cascaded filter stages per side.
struct Voice {
    bool active = false;
    int64_t start = 0;
    int64_t release = 0;
    int64_t serial = 0;
    float pitch = 60.0f;
    float velocity = 1.0f;
    float bright = 0.0f;
    float pan = 0.0f;
    float phase[maxUnison][3] = {};
    float metal[6] = {};
    EnvState amp;
    EnvState mod;
    float lfoPhase = 0.0f;
    Rng noise{1};
    Svf filter[2][2];
};

// Per-block work buffers of up to controlBlock samples, reused by every voice of a track in turn.
struct VoiceScratch {
    float osc[controlBlock];
    float fm[controlBlock];
    float left[controlBlock];
    float right[controlBlock];
};

float voiceTime(const Voice& v, int64_t sample) { return static_cast<float>(sample - v.start) / fs; }

float oscLevelAt(const OscSettings& o, float t) {
    // A decay of zero or less means a constant level; otherwise the level falls 60 dB after decay
    // seconds.
    if (o.decay <= 0.0f) return o.level;
    return o.level * static_cast<float>(detExp(-sixtyDb * static_cast<double>(t) / static_cast<double>(o.decay)));
}

float pitchAt(const Patch& p, const Voice& v, float t) {
    float semis = v.pitch;
    // The drop is a semitone offset that shrinks by 60 dB over pitchDropTime, so the note starts
    // pitchDrop away from its pitch and settles onto it.
    if (p.pitchDrop != 0.0f) {
        semis += p.pitchDrop * static_cast<float>(detExp(-sixtyDb * static_cast<double>(t) / static_cast<double>(p.pitchDropTime)));
    }
    if (p.vibratoCents != 0.0f) {
        // Vibrato waits lfoDelay seconds, then fades in over as long again: with lfoDelay 0.2 it
        // is at half depth at 0.3 s and full from 0.4 s.
        const float fade = p.lfoDelay > 0.0f ? std::clamp((t - p.lfoDelay) / p.lfoDelay, 0.0f, 1.0f) : 1.0f;
        semis += p.vibratoCents * 0.01f * fade * sinTurns(v.lfoPhase);
    }
    return semis;
}

// One oscillator of one unison copy over `n` samples into `out`, its frequency sliding
// geometrically from `inc` by `slide` per sample; `fm` (when given) offsets the phase.
void runOsc(const OscSettings& o, float* phase, float* metal, float inc, float slide, const float* fm, float* out, int n,
            float pulseWidth) {
    // The phase advances in turns and wraps to [0, 1); multiplying inc by slide each sample bends
    // the frequency geometrically toward the block's end pitch.
    float t = *phase;
    switch (o.wave) {
        case Wave::sine:
            for (int i = 0; i < n; ++i) {
                // fm is a phase offset in turns, and only the sine applies it.
                out[i] = sinTurns(t + (fm ? fm[i] : 0.0f));
                t += inc;
                if (t >= 1.0f) t -= 1.0f;
                inc *= slide;
            }
            break;
        case Wave::triangle:
            for (int i = 0; i < n; ++i) {
                // +1 at phase 0 and at a full turn, -1 at half a turn.
                out[i] = 4.0f * std::fabs(t - 0.5f) - 1.0f;
                t += inc;
                if (t >= 1.0f) t -= 1.0f;
                inc *= slide;
            }
            break;
        case Wave::saw:
            for (int i = 0; i < n; ++i) {
                out[i] = 2.0f * t - 1.0f - polyBlep(t, inc);
                t += inc;
                if (t >= 1.0f) t -= 1.0f;
                inc *= slide;
            }
            break;
        case Wave::pulse:
            for (int i = 0; i < n; ++i) {
                float u = t + 1.0f - pulseWidth;
                if (u >= 1.0f) u -= 1.0f;
                // The rise at phase 0 is smoothed by adding the correction, and the fall at
                // pulseWidth by subtracting it, with u measuring the phase from the falling edge.
                out[i] = (t < pulseWidth ? 1.0f : -1.0f) + polyBlep(t, inc) - polyBlep(u, inc);
                t += inc;
                if (t >= 1.0f) t -= 1.0f;
                inc *= slide;
            }
            break;
        case Wave::metal:
            // Six square waves at inharmonic ratios: the ring of a cymbal.
            for (int i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (int k = 0; k < 6; ++k) {
                    // Each square is +1 in the first half of its own cycle; averaging six keeps
                    // the sum within [-1, 1], and this wave leaves *phase as it was.
                    sum += metal[k] < 0.5f ? 1.0f : -1.0f;
                    metal[k] += inc * metalRatios[k];
                    if (metal[k] >= 1.0f) metal[k] -= 1.0f;
                }
                out[i] = sum * (1.0f / 6.0f);
                inc *= slide;
            }
            break;
        case Wave::off: break;
    }
    *phase = t;
}

void startVoice(Voice* v, const Note& note, int64_t start, int64_t serial) {
    const bool fresh = !v->active;
    v->active = true;
    v->start = start;
    // The release point is the note's length, rounded to samples, after its start.
    v->release = start + static_cast<int64_t>(std::llround(note.length * soundRate));
    v->serial = serial;
    v->pitch = note.pitch;
    v->velocity = note.velocity;
    v->bright = note.bright;
    v->pan = note.pan;
    // A stolen voice keeps its phases, filter and levels so that the new note starts without a click.
    v->amp.stage = 0;
    v->mod.stage = 0;
    v->mod.level = 0.0f;
    if (fresh) {
        v->amp.level = 0.0f;
        v->lfoPhase = 0.0f;
        // The seed depends on the serial, so each fresh voice gets its own noise and starting
        // phases; the zero check matters because a zero xorshift state never changes.
        v->noise.state = 0x9E3779B9u ^ static_cast<uint32_t>(serial * 2654435761u);
        if (v->noise.state == 0) v->noise.state = 1;
        for (int u = 0; u < maxUnison; ++u) {
            // Copy 0 starts every oscillator at phase 0, and the other copies take random phases
            // in [0, 1) so they do not begin in step.
            for (int k = 0; k < 3; ++k) v->phase[u][k] = u == 0 ? 0.0f : 0.5f * (rngNext(&v->noise) + 1.0f);
        }
        for (int k = 0; k < 6; ++k) v->metal[k] = 0.5f * (rngNext(&v->noise) + 1.0f);
        for (auto& channel : v->filter) {
            for (Svf& s : channel) s = Svf{};
        }
    }
}

// Renders block [blockStart, blockStart + n) of one voice, added into left/right.
void renderVoice(Voice* v, const Patch& p, int64_t blockStart, int n, float* left, float* right, VoiceScratch* s) {
    // offset is where the voice begins inside this block, 0 if it began earlier; a voice starting
    // after the block renders nothing yet.
    const int offset = static_cast<int>(std::max<int64_t>(0, v->start - blockStart));
    if (offset >= n) return;
    const int count = n - offset;
    const int64_t from = blockStart + offset;
    const float t0 = voiceTime(*v, from);
    const float t1 = voiceTime(*v, from + count);
    // Release is decided once per block, from its first rendered sample, so a key-up inside a
    // block takes effect from the next one.
    const bool released = from >= v->release;

    const float ampStart = v->amp.level;
    envAdvance(&v->amp, p.amp, count, released);
    const float ampEnd = v->amp.level;
    // The mod level before and after this block are averaged below for the cutoff.
    const float modMid = v->mod.level;
    envAdvance(&v->mod, p.mod, count, released);

    const float pitchStart = pitchAt(p, *v, t0);
    // The LFO advances once per block and is read at the block's end for pulse width and cutoff.
    v->lfoPhase += p.lfoRate * static_cast<float>(count) / fs;
    v->lfoPhase -= std::floor(v->lfoPhase);
    const float pitchEnd = pitchAt(p, *v, t1);
    // slide is the per-sample ratio that carries the frequency from pitchStart to pitchEnd over
    // count samples: a one-semitone rise over 64 samples multiplies inc by 2^(1/768) each sample.
    const float slide = semitoneRatio((pitchEnd - pitchStart) / static_cast<float>(count));
    const float baseHz = noteHz(pitchStart);
    const float lfo = sinTurns(v->lfoPhase);

    std::fill(s->left, s->left + count, 0.0f);
    std::fill(s->right, s->right + count, 0.0f);
    const int copies = std::clamp(p.unison, 1, maxUnison);
    for (int u = 0; u < copies; ++u) {
        // Copies spread evenly from -1 to 1, so three copies get -1, 0 and 1; each is detuned by
        // spread times unisonCents and placed by spread times unisonWidth.
        const float spread = copies == 1 ? 0.0f : 2.0f * static_cast<float>(u) / static_cast<float>(copies - 1) - 1.0f;
        const float detune = semitoneRatio(spread * p.unisonCents * 0.01f);
        const float side = spread * p.unisonWidth;
        // With side 0.5, left gets 0.5 and right gets 1, each divided by the copy count so that
        // unison does not raise the level.
        const float gainLeft = std::min(1.0f, 1.0f - side) / static_cast<float>(copies);
        const float gainRight = std::min(1.0f, 1.0f + side) / static_cast<float>(copies);
        const float* fm = nullptr;
        // Oscillators run from 2 down to 0 so that oscillator 1, when it modulates, is rendered
        // before oscillator 0 reads it; fm starts empty for every copy.
        for (int k = 2; k >= 0; --k) {
            const OscSettings& o = p.osc[k];
            if (o.wave == Wave::off) continue;
            const float inc = baseHz * detune * semitoneRatio(o.semitones + o.cents * 0.01f) / fs;
            const float width = std::clamp(o.pulseWidth + p.pwmDepth * lfo, 0.05f, 0.95f);
            runOsc(o, &v->phase[u][k], v->metal, inc, slide, k == 0 ? fm : nullptr, s->osc, count, width);
            const float levelStart = oscLevelAt(o, t0);
            // Levels are taken at the block's two ends and ramped linearly between them.
            const float levelStep = (oscLevelAt(o, t1) - levelStart) / static_cast<float>(count);
            if (k == 1 && p.fmIndex != 0.0f) {
                // A modulator only: heard through oscillator 1's phase, not on its own.
                for (int i = 0; i < count; ++i) s->fm[i] = s->osc[i] * p.fmIndex * (levelStart + levelStep * static_cast<float>(i));
                fm = s->fm;
                continue;
            }
            for (int i = 0; i < count; ++i) {
                const float y = s->osc[i] * (levelStart + levelStep * static_cast<float>(i));
                s->left[i] += y * gainLeft;
                s->right[i] += y * gainRight;
            }
        }
    }
    if (p.noiseLevel > 0.0f) {
        // Noise follows the same per-block ramp, falling 60 dB over noiseDecay when one is set.
        const float a = p.noiseDecay > 0.0f ? p.noiseLevel * static_cast<float>(detExp(-sixtyDb * t0 / p.noiseDecay)) : p.noiseLevel;
        const float b = p.noiseDecay > 0.0f ? p.noiseLevel * static_cast<float>(detExp(-sixtyDb * t1 / p.noiseDecay)) : p.noiseLevel;
        const float step = (b - a) / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            const float level = a + step * static_cast<float>(i);
            // The stereo width blends in a second, independent noise on the right.
            const float l = rngNext(&v->noise);
            // At width 1 the right side is a fully independent noise; at 0 it is a copy of the
            // left.
            const float r = p.unisonWidth > 0.0f ? l + p.unisonWidth * (rngNext(&v->noise) - l) : l;
            s->left[i] += l * level;
            s->right[i] += r * level;
        }
    }
    if (p.drive > 0.0f) {
        const float d = p.drive;
        for (int i = 0; i < count; ++i) {
            // Soft saturation: a magnitude of 1 stays 1, and small signals are raised by 1 + d;
            // with d = 1, 0.5 becomes about 0.667.
            s->left[i] = s->left[i] * (1.0f + d) / (1.0f + d * std::fabs(s->left[i]));
            s->right[i] = s->right[i] * (1.0f + d) / (1.0f + d * std::fabs(s->right[i]));
        }
    }
    // The filter is bypassed only for a low pass at 20 kHz or above with no envelope depth.
    const bool filtered = !(p.filterMode == FilterMode::lowPass && p.cutoff >= 20000.0f && p.envOctaves == 0.0f);
    if (filtered) {
        // Cutoff offset in octaves: key tracking around note 60, the modulation envelope's average
        // over the block, velocity below full, the LFO and the note's brightness; the result is
        // then clamped to 20 .. 18000 Hz.
        const float octaves = p.keyTrack * (v->pitch - 60.0f) / 12.0f + p.envOctaves * 0.5f * (modMid + v->mod.level) +
                              p.velOctaves * (v->velocity - 1.0f) + p.lfoOctaves * lfo + v->bright;
        const float cutoff = std::clamp(p.cutoff * static_cast<float>(detExp2(static_cast<double>(octaves))), 20.0f, 18000.0f);
        const SvfCoefs c = svfCoefs(cutoff, p.resonance);
        svfProcess(p.filterMode, &v->filter[0][0], c, s->left, count);
        svfProcess(p.filterMode, &v->filter[1][0], c, s->right, count);
        // A second stage without resonance, in series, steepens the slope while keeping the first
        // stage's peak.
        if (p.filterSteep) {
            const SvfCoefs gentle = svfCoefs(cutoff, 0.0f);
            svfProcess(p.filterMode, &v->filter[0][1], gentle, s->left, count);
            svfProcess(p.filterMode, &v->filter[1][1], gentle, s->right, count);
        }
    }
    // Velocity counts squared, so half velocity gives a quarter of the level.
    const float velocityGain = p.level * v->velocity * v->velocity;
    const float ampStep = (ampEnd - ampStart) / static_cast<float>(count);
    const float panLeft = std::min(1.0f, 1.0f - v->pan);
    const float panRight = std::min(1.0f, 1.0f + v->pan);
    for (int i = 0; i < count; ++i) {
        const float g = (ampStart + ampStep * static_cast<float>(i)) * velocityGain;
        left[offset + i] += s->left[i] * g * panLeft;
        right[offset + i] += s->right[i] * g * panRight;
    }
    // A voice frees itself once its amp level is below silentLevel, and only after release or
    // during a decay with no sustain; until then it renders every block, even when inaudible.
    const bool finished = (v->amp.stage == 2 || (v->amp.stage == 1 && p.amp.sustain <= 0.0f)) && v->amp.level < silentLevel;
    if (finished) v->active = false;
}

// ---------------------------------------------------------------------------------------------
// Tracks.

struct TrackState {
    std::vector<Voice> voices;
    std::vector<Note> notes;
    size_t nextNote = 0;
    int64_t serial = 0;
    // Two chunks: one being mixed while the next is rendered.
    float left[2][chunkFrames];
    float right[2][chunkFrames];
};

// Notes start on the nearest sample.
int64_t noteStart(const Note& n) { return static_cast<int64_t>(std::llround(n.time * soundRate)); }

// Takes the first idle voice; if none is idle, it steals the one with the smallest serial, the
// note started earliest. The pool must hold at least one voice.
Voice* pickVoice(TrackState* t) {
    Voice* oldest = &t->voices[0];
    for (Voice& v : t->voices) {
        if (!v.active) return &v;
        if (v.serial < oldest->serial) oldest = &v;
    }
    return oldest;
}

// Renders one chunk of a track into the buffer chosen by the chunk's parity. Notes are taken
// strictly in list order, so a track's notes must be sorted by start time. A note due in a block
// starts at its own sample inside it, or at the block's start if its time has already passed.
void renderTrackChunk(const Track& track, TrackState* t, int64_t chunkStart, int frames, int buffer) {
    float* left = t->left[buffer];
    float* right = t->right[buffer];
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    VoiceScratch scratch;
    for (int b = 0; b < frames; b += controlBlock) {
        const int n = std::min(controlBlock, frames - b);
        const int64_t blockStart = chunkStart + b;
        while (t->nextNote < t->notes.size() && noteStart(t->notes[t->nextNote]) < blockStart + n) {
            const Note& note = t->notes[t->nextNote++];
            startVoice(pickVoice(t), note, std::max(noteStart(note), blockStart), t->serial++);
        }
        for (Voice& v : t->voices) {
            if (v.active) renderVoice(&v, track.patch, blockStart, n, left + b, right + b, &scratch);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Shared effects.

struct DelayLine {
    std::vector<float> data;
    size_t pos = 0;
};

DelayLine delayLine(size_t length) { return {std::vector<float>(length, 0.0f), 0}; }

// Reading before writing at the same slot gives a delay of exactly the line's length.
inline float delayRead(const DelayLine& d) { return d.data[d.pos]; }

inline void delayWrite(DelayLine* d, float x) {
    d->data[d->pos] = x;
    if (++d->pos == d->data.size()) d->pos = 0;
}

// A feedback delay network of eight lines behind four diffusing all-passes: a smooth hall.
struct Reverb {
    OnePole inputCut;
    DelayLine preDelay;
    DelayLine diffuser[4];
    DelayLine line[8];
    float feedback[8];
    OnePole damping[8];
    OnePole outputCut[2];
    float crossfeed;
};

// Line feedback is 10^(-3 L / (seconds * rate)). In the reverb time, a sound passes a line of L
// samples seconds * rate / L times, and those gains multiply to 10^-3, a fall of 60 dB.
Reverb makeReverb(double seconds) {
    static const int diffuserLengths[4] = {142, 107, 379, 277};
    static const int lineLengths[8] = {2017, 2273, 2579, 2903, 3191, 3469, 3823, 4229};
    Reverb r;
    r.inputCut = onePole(180.0);
    r.preDelay = delayLine(static_cast<size_t>(0.022 * soundRate));
    for (int i = 0; i < 4; ++i) r.diffuser[i] = delayLine(static_cast<size_t>(diffuserLengths[i]));
    for (int i = 0; i < 8; ++i) {
        r.line[i] = delayLine(static_cast<size_t>(lineLengths[i]));
        r.feedback[i] = static_cast<float>(detPow(10.0, -3.0 * lineLengths[i] / (seconds * soundRate)));
        r.damping[i] = onePole(5000.0);
    }
    r.outputCut[0] = onePole(120.0);
    r.outputCut[1] = onePole(120.0);
    r.crossfeed = 0.6f;
    return r;
}

void reverbRun(Reverb* r, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) {
    for (int i = 0; i < n; ++i) {
        // The reverb hears a mono sum, high-passed at 180 Hz, then delayed by 22 ms.
        float x = highPass(&r->inputCut, 0.5f * (inLeft[i] + inRight[i]));
        const float delayed = delayRead(r->preDelay);
        delayWrite(&r->preDelay, x);
        x = delayed;
        for (DelayLine& d : r->diffuser) {
            // An all-pass with coefficient 0.6, which smears the input in time without colouring
            // its spectrum.
            const float z = delayRead(d);
            const float w = x - 0.6f * z;
            delayWrite(&d, w);
            x = z + 0.6f * w;
        }
        float out[8];
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k) {
            out[k] = delayRead(r->line[k]);
            out[k] = lowPass(&r->damping[k], out[k]) * r->feedback[k];
            sum += out[k];
        }
        sum *= 0.25f;  // Householder reflection: lossless mixing of all eight lines
        // The input enters every line, with the sign alternating from line to line.
        for (int k = 0; k < 8; ++k) delayWrite(&r->line[k], out[k] - sum + ((k & 1) ? -x : x));
        // Two different sign patterns over the eight lines give the two sides distinct outputs.
        const float l = out[0] - out[1] + out[2] - out[3] + out[4] - out[5] + out[6] - out[7];
        const float rr = out[0] + out[1] - out[2] - out[3] + out[4] + out[5] - out[6] - out[7];
        // Fully decorrelated sides cost the encoder dearly: keep a common part.
        outLeft[i] = highPass(&r->outputCut[0], (l + r->crossfeed * rr) * 0.3f);
        outRight[i] = highPass(&r->outputCut[1], (rr + r->crossfeed * l) * 0.3f);
    }
}

// Ping-pong echoes, darker and thinner with every repeat.
struct StereoDelay {
    DelayLine left;
    DelayLine right;
    float feedback;
    OnePole tone[2];
    OnePole thin[2];
};

StereoDelay makeDelay(double seconds, double feedback) {
    const size_t length = static_cast<size_t>(std::llround(seconds * soundRate));
    return {delayLine(length), delayLine(length), static_cast<float>(feedback),
            {onePole(3800.0), onePole(3800.0)}, {onePole(260.0), onePole(260.0)}};
}

// The input enters only the left line, as a mono sum. Each line is fed the other's output through
// the 3800 Hz low pass and the 260 Hz high pass, so echoes alternate sides and every repeat loses
// top and bottom.
void delayRun(StereoDelay* d, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) {
    for (int i = 0; i < n; ++i) {
        const float l = delayRead(d->left);
        const float r = delayRead(d->right);
        const float backLeft = highPass(&d->thin[0], lowPass(&d->tone[0], r));
        const float backRight = highPass(&d->thin[1], lowPass(&d->tone[1], l));
        delayWrite(&d->left, 0.5f * (inLeft[i] + inRight[i]) + d->feedback * backLeft);
        delayWrite(&d->right, d->feedback * backRight);
        outLeft[i] = l;
        outRight[i] = r;
    }
}

// A stereo-linked peak compressor; the gain is recomputed every eight samples.
struct Compressor {
    float thresholdDb;
    float ratio;
    float makeupDb;
    float attack;
    float release;
    float envelope = 0.0f;
    float gain = 1.0f;
};

// attack and release become one-pole smoothing coefficients, and the gain starts at the make-up
// level so the first samples do not jump.
Compressor makeCompressor(float thresholdDb, float ratio, double attackSeconds, double releaseSeconds, float makeupDb) {
    Compressor c{thresholdDb, ratio, makeupDb, 0.0f, 0.0f};
    c.attack = static_cast<float>(1.0 - detExp(-1.0 / (attackSeconds * soundRate)));
    c.release = static_cast<float>(1.0 - detExp(-1.0 / (releaseSeconds * soundRate)));
    c.gain = static_cast<float>(detPow(10.0, makeupDb / 20.0));
    return c;
}

void compressorRun(Compressor* c, float* left, float* right, int n) {
    for (int i = 0; i < n; ++i) {
        const float level = std::max(std::fabs(left[i]), std::fabs(right[i]));
        // A peak follower on the louder channel, rising at the attack rate and falling at the
        // release rate.
        c->envelope += (level > c->envelope ? c->attack : c->release) * (level - c->envelope);
        // Counted from each call's first sample, so the gain updates at samples 0, 8, 16 and so on
        // of every block.
        if ((i & 7) == 0) {
            const double db = 20.0 * detLog10(static_cast<double>(c->envelope) + 1e-9);
            const double over = std::max(0.0, db - c->thresholdDb);
            // Example: with threshold -10 dB, ratio 3 and the envelope at -4 dB, the signal is 6
            // dB over and is cut by 4 dB; 2 dB of make-up then gives -2 dB.
            c->gain = static_cast<float>(detPow(10.0, (c->makeupDb - over * (1.0 - 1.0 / c->ratio)) / 20.0));
        }
        left[i] *= c->gain;
        right[i] *= c->gain;
    }
}

// The sidechain: how deep the kick pushes ducked tracks down, `seconds` after the last kick.
float duckShape(double seconds) {
    // Zero before the kick, a 4 ms linear rise to full depth, then recovery with an 85 ms time
    // constant: 89 ms after the kick the depth is about 0.37.
    if (seconds < 0.0) return 0.0f;
    if (seconds < 0.004) return static_cast<float>(seconds / 0.004);
    return static_cast<float>(detExp(-(seconds - 0.004) / 0.085));
}

// A break's way back to full level starts on its time and is as quick as a hit's attack.
constexpr double breakRise = 0.001;

// The mix's level around a break at `seconds` relative to its time: a smooth fall to the floor
// over the first fifth of the hush, the floor, and the rise.
float breakShape(double seconds, double length, double floor) {
    // Example with length 1 s and floor 0.2: at -0.9 s the 0.2 s fall is half done, giving 0.6.
    // From -0.8 s to the break's time the level holds 0.2, and within 1 ms after it the level is
    // back at 1.
    if (seconds <= -length || seconds >= breakRise) return 1.0f;
    if (seconds >= 0.0) return static_cast<float>(floor + (1.0 - floor) * seconds / breakRise);
    const double fall = 0.2 * length;
    const double into = seconds + length;
    if (into >= fall) return static_cast<float>(floor);
    return static_cast<float>(1.0 - (1.0 - floor) * (0.5 - 0.5 * detCos(pi * into / fall)));
}

}  // namespace

void renderMix(const std::vector<Track>& tracks, const std::vector<Note>& notes, const MixSettings& mix,
               int64_t frames, std::vector<float>* interleaved) {
    quietDenormals();
    const size_t trackCount = tracks.size();
    // Each track gets its voice pool and its own notes, in the order the note list gives them.
    std::vector<TrackState> states(trackCount);
    for (size_t i = 0; i < trackCount; ++i) states[i].voices.resize(static_cast<size_t>(tracks[i].polyphony));
    for (const Note& n : notes) states[static_cast<size_t>(n.track)].notes.push_back(n);

    Reverb reverb = makeReverb(mix.reverbSeconds);
    StereoDelay echo = makeDelay(mix.delaySeconds, mix.delayFeedback);
    Compressor drumBus = makeCompressor(-10.0f, 3.0f, 0.004, 0.12, 2.0f);
    Compressor musicBus = makeCompressor(-14.0f, 2.0f, 0.01, 0.2, 1.5f);
    Compressor glue = makeCompressor(-8.0f, 1.5f, 0.02, 0.25, 0.0f);
    Biquad rumble = highPassBiquad(24.0, 0.707);
    Biquad air = highShelfBiquad(9000.0, 3.5);

    interleaved->assign(static_cast<size_t>(frames) * 2, 0.0f);
    std::vector<float> busLeft[2], busRight[2];
    for (int b = 0; b < 2; ++b) {
        busLeft[b].assign(chunkFrames, 0.0f);
        busRight[b].assign(chunkFrames, 0.0f);
    }
    std::vector<float> sendLeft[2], sendRight[2], returnLeft[2], returnRight[2];
    for (int k = 0; k < 2; ++k) {
        sendLeft[k].assign(chunkFrames, 0.0f);
        sendRight[k].assign(chunkFrames, 0.0f);
        returnLeft[k].assign(chunkFrames, 0.0f);
        returnRight[k].assign(chunkFrames, 0.0f);
    }

    // The tracks are split between two threads by their index (the heavy ones sit at odd indices).
    // Each chunk, both threads render their tracks' voices; then this thread mixes all tracks in
    // their fixed order while the helper already renders the next chunk into the other buffer.
    const int64_t chunks = (frames + chunkFrames - 1) / chunkFrames;
    // After both threads arrive for chunk c, the caller mixes buffer c & 1 while the helper
    // renders chunk c + 1 into the other buffer. The helper cannot start chunk c + 2 until the
    // caller arrives again, so a buffer is never overwritten while it is being mixed.
    std::barrier meet(2);
    auto renderShare = [&](int64_t chunk, size_t parity) {
        const int64_t at = chunk * chunkFrames;
        const int n = static_cast<int>(std::min<int64_t>(chunkFrames, frames - at));
        // Each thread renders only one parity of tracks, so neither touches the other's track
        // states while rendering.
        for (size_t i = parity; i < trackCount; i += 2) renderTrackChunk(tracks[i], &states[i], at, n, static_cast<int>(chunk & 1));
    };
    std::thread helper([&] {
        quietDenormals();
        for (int64_t chunk = 0; chunk < chunks; ++chunk) {
            renderShare(chunk, 1);
            meet.arrive_and_wait();
        }
    });

    size_t kick = 0;
    size_t nextBreak = 0;
    int lastPercent = -1;
    std::vector<float> duck(chunkFrames);
    for (int64_t chunk = 0; chunk < chunks; ++chunk) {
        const int64_t chunkStart = chunk * chunkFrames;
        const int n = static_cast<int>(std::min<int64_t>(chunkFrames, frames - chunkStart));
        const int buffer = static_cast<int>(chunk & 1);
        renderShare(chunk, 0);
        meet.arrive_and_wait();

        for (int b = 0; b < 2; ++b) {
            std::fill(busLeft[b].begin(), busLeft[b].end(), 0.0f);
            std::fill(busRight[b].begin(), busRight[b].end(), 0.0f);
            std::fill(sendLeft[b].begin(), sendLeft[b].end(), 0.0f);
            std::fill(sendRight[b].begin(), sendRight[b].end(), 0.0f);
        }
        // The sidechain, from the kicks' times.
        for (int j = 0; j < n; ++j) {
            const double t = static_cast<double>(chunkStart + j) / soundRate;
            while (kick + 1 < mix.kickTimes.size() && mix.kickTimes[kick + 1] <= t) ++kick;
            // kickTimes must be ascending: kick ends on the latest kick at or before t, and the
            // depth is zero before the first kick or when there are none.
            duck[static_cast<size_t>(j)] = mix.kickTimes.empty() || mix.kickTimes[kick] > t ? 0.0f : duckShape(t - mix.kickTimes[kick]);
        }
        for (size_t i = 0; i < trackCount; ++i) {
            const Track& track = tracks[i];
            const TrackState& s = states[i];
            // Equal-power pan scaled so that centre is unity: pan 0 gives 1 on each side, and pan
            // -1 gives sqrt 2 on the left and 0 on the right.
            const float panLeft = static_cast<float>(detCos((track.pan + 1.0) * pi / 4.0) * std::sqrt(2.0));
            const float panRight = static_cast<float>(detSin((track.pan + 1.0) * pi / 4.0) * std::sqrt(2.0));
            // Drum tracks go to bus 0 and all others to bus 1; send 0 feeds the reverb and send 1
            // the echo.
            const int bus = track.bus == Bus::drums ? 0 : 1;
            const float* trackLeft = s.left[buffer];
            const float* trackRight = s.right[buffer];
            for (int j = 0; j < n; ++j) {
                // A track with duck 0.5 is halved at the sidechain's full depth.
                const float g = track.gain * (1.0f - track.duck * duck[static_cast<size_t>(j)]);
                const float l = trackLeft[j] * g * panLeft;
                const float r = trackRight[j] * g * panRight;
                busLeft[bus][j] += l;
                busRight[bus][j] += r;
                sendLeft[0][j] += l * track.reverbSend;
                sendRight[0][j] += r * track.reverbSend;
                sendLeft[1][j] += l * track.delaySend;
                sendRight[1][j] += r * track.delaySend;
            }
        }
        // The sends were taken before these compressors, so the effects receive uncompressed track
        // signals.
        compressorRun(&drumBus, busLeft[0].data(), busRight[0].data(), n);
        compressorRun(&musicBus, busLeft[1].data(), busRight[1].data(), n);
        // Echoes go on into the reverb a little, so that they sit in the same room.
        delayRun(&echo, sendLeft[1].data(), sendRight[1].data(), returnLeft[1].data(), returnRight[1].data(), n);
        for (int j = 0; j < n; ++j) {
            sendLeft[0][j] += 0.3f * returnLeft[1][j];
            sendRight[0][j] += 0.3f * returnRight[1][j];
        }
        reverbRun(&reverb, sendLeft[0].data(), sendRight[0].data(), returnLeft[0].data(), returnRight[0].data(), n);

        float left[chunkFrames];
        float right[chunkFrames];
        for (int j = 0; j < n; ++j) {
            // The effect returns are added beside the buses, and every sample then passes the 24
            // Hz high pass and the 9 kHz shelf.
            left[j] = busLeft[0][j] + busLeft[1][j] + returnLeft[0][j] + returnLeft[1][j];
            right[j] = busRight[0][j] + busRight[1][j] + returnRight[0][j] + returnRight[1][j];
            left[j] = biquadRun(&air, 0, biquadRun(&rumble, 0, left[j]));
            right[j] = biquadRun(&air, 1, biquadRun(&rumble, 1, right[j]));
        }
        for (int j = 0; j < n; ++j) {
            const double t = static_cast<double>(chunkStart + j) / soundRate;
            while (nextBreak < mix.breakTimes.size() && t - mix.breakTimes[nextBreak] >= breakRise) ++nextBreak;
            // breakTimes must be ascending. A break is dropped once its 1 ms rise is over, and
            // when none are left the rest of the chunk stays at full level.
            if (nextBreak == mix.breakTimes.size()) break;
            const float g = breakShape(t - mix.breakTimes[nextBreak], mix.breakSeconds, mix.breakFloor);
            left[j] *= g;
            right[j] *= g;
        }
        compressorRun(&glue, left, right, n);
        float* out = interleaved->data() + chunkStart * 2;
        // The helper passed its last barrier before the final mix, so joining here only waits for
        // its thread to end.
        if (chunk + 1 == chunks) helper.join();
        for (int j = 0; j < n; ++j) {
            const double t = static_cast<double>(chunkStart + j) / soundRate;
            float fade = 1.0f;
            // Raised-cosine fade: full level until fadeStart, half level midway, silence from
            // fadeEnd.
            if (t >= mix.fadeEnd) {
                fade = 0.0f;
            } else if (t > mix.fadeStart) {
                fade = static_cast<float>(0.5 + 0.5 * detCos(pi * (t - mix.fadeStart) / (mix.fadeEnd - mix.fadeStart)));
            }
            out[2 * j] = left[j] * fade;
            out[2 * j + 1] = right[j] * fade;
        }
        // A line prints each time the percentage enters a new step of ten.
        const int percent = static_cast<int>(100 * (chunkStart + n) / frames);
        if (percent / 10 != lastPercent / 10) {
            std::printf("\trendering %3d%%\n", percent);
            std::fflush(stdout);
            lastPercent = percent;
        }
    }
}

// Each pass starts again from the unlimited copy. Pass 0 applies the loudness gain and limits; the
// loudness lost to limiting is then added to the gain for pass 1.
void masterMix(std::vector<float>* interleaved, double targetLufs, double ceilingDb) {
    const int64_t frames = static_cast<int64_t>(interleaved->size() / 2);
    const std::vector<float> dry = *interleaved;
    const double ceiling = detPow(10.0, ceilingDb / 20.0);
    constexpr int lookahead = 96;
    const double release = detExp(-1.0 / (0.08 * soundRate));
    double gainDb = targetLufs - integratedLoudness(dry.data(), frames);
    // Limiting takes a little loudness away: measure again and correct once.
    for (int pass = 0; pass < 2; ++pass) {
        const float gain = static_cast<float>(detPow(10.0, gainDb / 20.0));
        std::vector<float>& x = *interleaved;
        for (size_t i = 0; i < x.size(); ++i) x[i] = dry[i] * gain;

        // Peak of every sample and of the three points between it and the next (4x oversampling by
        // a windowed sinc), as the gain each sample needs.
        std::vector<float> need(static_cast<size_t>(frames), 1.0f);
        // Three 8-tap windowed-sinc filters interpolate at 1/4, 2/4 and 3/4 of the way from sample
        // i to i + 1, reading samples i - 3 to i + 4.
        float taps[3][8];
        for (int f = 0; f < 3; ++f) {
            const double frac = (f + 1) / 4.0;
            for (int k = 0; k < 8; ++k) {
                const double d = static_cast<double>(k - 3) - frac;
                const double window = 0.5 + 0.5 * detCos(pi * d / 4.5);
                taps[f][k] = static_cast<float>(detSin(pi * d) / (pi * d) * window);
            }
        }
        for (int64_t i = 0; i < frames; ++i) {
            double peak = 0.0;
            for (int ch = 0; ch < 2; ++ch) {
                peak = std::max(peak, static_cast<double>(std::fabs(x[static_cast<size_t>(i * 2 + ch)])));
                // Near either end the eight taps would read outside the sound, so only the sample
                // itself counts there.
                if (i < 3 || i + 5 > frames) continue;
                const float next = std::fabs(x[static_cast<size_t>((i + 1) * 2 + ch)]);
                if (std::max(static_cast<double>(next), peak) < ceiling * 0.5) continue;
                for (int f = 0; f < 3; ++f) {
                    float sum = 0.0f;
                    for (int k = 0; k < 8; ++k) sum += taps[f][k] * x[static_cast<size_t>((i - 3 + k) * 2 + ch)];
                    peak = std::max(peak, static_cast<double>(std::fabs(sum)));
                }
            }
            // need is the gain that brings this peak down to the ceiling: a peak of twice the
            // ceiling needs 0.5.
            if (peak > ceiling) need[static_cast<size_t>(i)] = static_cast<float>(ceiling / peak);
        }
        // The gain falls ahead of every peak (the minimum over the lookahead, then averaged over it)
        // and recovers slowly.
        std::vector<float> held(static_cast<size_t>(frames));
        std::deque<int64_t> window;  // indices of the lookahead's minima, rising
        // Walking backwards with a deque of rising minima gives, for each i, the smallest need
        // among samples i .. i + lookahead - 1.
        for (int64_t i = frames - 1; i >= 0; --i) {
            while (!window.empty() && need[static_cast<size_t>(window.back())] >= need[static_cast<size_t>(i)]) window.pop_back();
            window.push_back(i);
            while (window.front() > i + lookahead - 1) window.pop_front();
            held[static_cast<size_t>(i)] = need[static_cast<size_t>(window.front())];
        }
        double recovering = 1.0;
        for (int64_t i = 0; i < frames; ++i) {
            // The gain may fall at once, but it returns toward 1 only by the release factor each
            // sample, an 80 ms time constant.
            recovering = std::min(static_cast<double>(held[static_cast<size_t>(i)]), 1.0 - (1.0 - recovering) * release);
            held[static_cast<size_t>(i)] = static_cast<float>(recovering);
        }
        // smooth[i] averages held over samples i - lookahead + 1 .. i, and each of those minima
        // covers sample i. So from sample lookahead - 1 on, the average never exceeds need[i], and
        // the gain is fully down when the peak arrives.
        double sum = lookahead;  // the window starts full of unity gain
        std::vector<float> smooth(static_cast<size_t>(frames));
        for (int64_t i = 0; i < frames; ++i) {
            sum += held[static_cast<size_t>(i)];
            sum -= i >= lookahead ? held[static_cast<size_t>(i - lookahead)] : 1.0f;
            smooth[static_cast<size_t>(i)] = static_cast<float>(sum / lookahead);
        }
        for (int64_t i = 0; i < frames; ++i) {
            const float g = smooth[static_cast<size_t>(i)];
            for (int ch = 0; ch < 2; ++ch) {
                float& v = x[static_cast<size_t>(i * 2 + ch)];
                v = std::clamp(v * g, static_cast<float>(-ceiling), static_cast<float>(ceiling));
            }
        }
        if (pass == 0) gainDb += targetLufs - integratedLoudness(x.data(), frames);
    }
}
