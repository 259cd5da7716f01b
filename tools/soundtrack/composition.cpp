// The piece: A minor at about 133 beats a minute, its sections cut to the scene boundaries, with an
// accent on every boundary and every passing event.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "soundtrack.h"
#include "synth.h"
#include "tempo.h"
#include "timing.h"

namespace {

// The nominal tempo only sets the length of a grid step; the tempo map built from the cues decides
// when each step actually falls.
constexpr double nominalBpm = 133.0;
// One sixteenth: 60 / 133 / 4 ≈ 0.1128 s, so a 16-step bar lasts about 1.80 s.
constexpr double stepSeconds = 60.0 / nominalBpm / 4.0;
constexpr double musicStart = 0.2;  // the first note, in player time
// Player time: the mix receives both fade times minus shift, and fadeEnd also closes the last
// section.
constexpr double fadeStart = 552.6;
constexpr double fadeEnd = 556.0;

// Track order alternates heavy and light tracks: even and odd indices go to the two render threads.
enum TrackId : int {
    // Values index the vector built by makeTracks and are stored in each Note, so trackCount must
    // stay last; it sizes that vector.
    kick, pad, snare, lead, clap, arp, hat, stab, openHat, bass, crash, bell, tom, impact, riser, trackCount
};

// ---------------------------------------------------------------------------------------------
// Sound design.

std::vector<Track> makeTracks() {
    // Each track starts from the default Track; only the fields set below differ from it.
    std::vector<Track> t(trackCount);

    Patch& k = t[kick].patch;  // a sine falling from a click to the fundamental
    k.osc[0] = {Wave::sine, 0.0f, 0.0f, 1.0f};
    k.pitchDrop = 34.0f;
    k.pitchDropTime = 0.16f;
    k.noiseLevel = 0.25f;
    k.noiseDecay = 0.012f;
    k.filterMode = FilterMode::lowPass;
    k.cutoff = 9000.0f;
    k.amp = {0.0008f, 0.55f, 0.0f, 0.05f};
    k.drive = 1.2f;
    k.level = 0.95f;
    t[kick].polyphony = 2;
    t[kick].bus = Bus::drums;
    t[kick].gain = 1.0f;

    Patch& s = t[snare].patch;  // a falling tone under filtered noise
    s.osc[0] = {Wave::triangle, 0.0f, 0.0f, 0.9f, 0.5f, 0.16f};
    s.osc[1] = {Wave::sine, 7.0f, 0.0f, 0.35f, 0.5f, 0.1f};
    s.pitchDrop = 6.0f;
    s.pitchDropTime = 0.07f;
    s.noiseLevel = 0.75f;
    s.noiseDecay = 0.28f;
    s.unisonWidth = 0.15f;
    s.filterMode = FilterMode::highPass;
    s.cutoff = 160.0f;
    s.amp = {0.0008f, 0.32f, 0.0f, 0.06f};
    s.level = 0.55f;
    t[snare].polyphony = 4;
    t[snare].bus = Bus::drums;
    t[snare].reverbSend = 0.18f;
    t[snare].pan = 0.04f;

    Patch& c = t[clap].patch;  // band-passed noise bursts
    c.noiseLevel = 1.0f;
    c.unisonWidth = 0.25f;
    c.filterMode = FilterMode::bandPass;
    c.cutoff = 1350.0f;
    c.resonance = 0.35f;
    c.amp = {0.0008f, 0.22f, 0.0f, 0.05f};
    c.level = 0.75f;
    t[clap].polyphony = 6;
    t[clap].bus = Bus::drums;
    t[clap].reverbSend = 0.25f;
    t[clap].pan = -0.05f;

    Patch& h = t[hat].patch;  // metal and noise, high-passed
    h.osc[0] = {Wave::metal, 0.0f, 0.0f, 0.55f};
    h.noiseLevel = 0.6f;
    h.unisonWidth = 0.35f;
    h.filterMode = FilterMode::bandPass;
    h.cutoff = 9500.0f;
    h.resonance = 0.3f;
    h.amp = {0.003f, 0.07f, 0.0f, 0.03f};
    h.level = 0.27f;
    t[hat].polyphony = 4;
    t[hat].bus = Bus::drums;
    t[hat].pan = 0.3f;
    t[hat].delaySend = 0.04f;

    // openHat begins as a full copy of hat, so any hat setting above also reaches it unless one of
    // the lines below overrides it.
    t[openHat] = t[hat];
    t[openHat].patch.amp = {0.004f, 0.42f, 0.0f, 0.08f};
    t[openHat].patch.cutoff = 8000.0f;
    t[openHat].patch.level = 0.21f;
    t[openHat].pan = -0.3f;
    t[openHat].reverbSend = 0.05f;

    Patch& cr = t[crash].patch;
    cr.osc[0] = {Wave::metal, 0.0f, 0.0f, 0.5f};
    cr.noiseLevel = 0.8f;
    cr.unisonWidth = 0.5f;
    cr.filterMode = FilterMode::highPass;
    cr.cutoff = 4200.0f;
    cr.resonance = 0.1f;
    cr.amp = {0.0008f, 2.6f, 0.0f, 0.4f};
    cr.level = 0.42f;
    t[crash].polyphony = 4;
    t[crash].bus = Bus::drums;
    t[crash].reverbSend = 0.22f;

    Patch& tm = t[tom].patch;
    tm.osc[0] = {Wave::sine, 0.0f, 0.0f, 1.0f};
    tm.osc[1] = {Wave::triangle, 0.0f, 0.0f, 0.3f, 0.5f, 0.1f};
    tm.pitchDrop = 9.0f;
    tm.pitchDropTime = 0.35f;
    tm.noiseLevel = 0.25f;
    tm.noiseDecay = 0.05f;
    tm.filterMode = FilterMode::lowPass;
    tm.cutoff = 5000.0f;
    tm.amp = {0.0008f, 0.6f, 0.0f, 0.08f};
    tm.level = 0.8f;
    t[tom].polyphony = 4;
    t[tom].bus = Bus::drums;
    t[tom].reverbSend = 0.2f;

    Patch& im = t[impact].patch;  // a deep boom with a burst of dark noise, for the big hits
    im.osc[0] = {Wave::sine, 0.0f, 0.0f, 1.0f};
    im.pitchDrop = 24.0f;
    im.pitchDropTime = 0.9f;
    im.noiseLevel = 0.7f;
    im.noiseDecay = 0.45f;
    im.unisonWidth = 0.3f;
    im.filterMode = FilterMode::lowPass;
    im.cutoff = 1800.0f;
    im.amp = {0.0008f, 2.8f, 0.0f, 0.5f};
    im.drive = 0.8f;
    im.level = 0.75f;
    t[impact].polyphony = 3;
    t[impact].bus = Bus::drums;
    t[impact].reverbSend = 0.35f;

    Patch& r = t[riser].patch;  // noise swept upwards into a section
    r.noiseLevel = 1.0f;
    r.unisonWidth = 0.5f;
    r.filterMode = FilterMode::bandPass;
    r.cutoff = 350.0f;
    r.resonance = 0.55f;
    r.envOctaves = 5.2f;
    r.mod = {3.4f, 1.0f, 1.0f, 0.1f};
    r.amp = {3.4f, 1.0f, 1.0f, 0.08f};
    r.level = 0.32f;
    t[riser].polyphony = 2;
    t[riser].reverbSend = 0.35f;

    Patch& b = t[bass].patch;  // saw and a sub pulse through a driven four-pole low-pass
    b.osc[0] = {Wave::saw, 0.0f, 0.0f, 0.8f};
    b.osc[1] = {Wave::pulse, -12.0f, 0.0f, 0.55f, 0.5f};
    b.filterSteep = true;
    b.cutoff = 220.0f;
    b.resonance = 0.3f;
    b.keyTrack = 0.6f;
    b.envOctaves = 2.6f;
    b.mod = {0.001f, 0.22f, 0.15f, 0.1f};
    b.amp = {0.003f, 0.4f, 0.8f, 0.05f};
    b.drive = 0.9f;
    b.level = 0.8f;
    t[bass].polyphony = 1;
    t[bass].duck = 0.55f;

    Patch& p = t[pad].patch;  // detuned saws, slowly breathing
    p.osc[0] = {Wave::saw, 0.0f, 0.0f, 0.7f};
    p.osc[1] = {Wave::triangle, 12.0f, 7.0f, 0.35f};
    p.unison = 2;
    p.unisonCents = 12.0f;
    p.unisonWidth = 0.5f;
    p.cutoff = 1000.0f;
    p.resonance = 0.12f;
    p.keyTrack = 0.3f;
    p.lfoRate = 0.17f;
    p.lfoOctaves = 0.35f;
    p.amp = {0.7f, 1.5f, 0.85f, 1.6f};
    p.level = 0.3f;
    t[pad].polyphony = 10;
    t[pad].reverbSend = 0.32f;
    t[pad].duck = 0.4f;

    Patch& a = t[arp].patch;  // a plucked pulse with a fast filter envelope
    a.osc[0] = {Wave::pulse, 0.0f, 0.0f, 0.6f, 0.32f};
    a.osc[1] = {Wave::saw, 0.0f, 9.0f, 0.4f};
    a.cutoff = 600.0f;
    a.resonance = 0.25f;
    a.keyTrack = 0.5f;
    a.envOctaves = 2.8f;
    a.mod = {0.002f, 0.2f, 0.0f, 0.1f};
    a.amp = {0.003f, 0.38f, 0.0f, 0.1f};
    a.lfoRate = 0.09f;
    a.pwmDepth = 0.12f;
    a.level = 0.32f;
    t[arp].polyphony = 4;
    t[arp].delaySend = 0.32f;
    t[arp].reverbSend = 0.14f;
    t[arp].duck = 0.3f;
    t[arp].pan = 0.2f;

    Patch& l = t[lead].patch;  // saw and pulse with delayed vibrato
    l.osc[0] = {Wave::saw, 0.0f, 0.0f, 0.65f};
    l.osc[1] = {Wave::pulse, 12.0f, 4.0f, 0.22f, 0.4f};
    l.unison = 2;
    l.unisonCents = 9.0f;
    l.unisonWidth = 0.3f;
    l.cutoff = 2300.0f;
    l.resonance = 0.18f;
    l.keyTrack = 0.5f;
    l.envOctaves = 1.1f;
    l.mod = {0.004f, 0.45f, 0.45f, 0.25f};
    l.amp = {0.008f, 0.5f, 0.8f, 0.28f};
    l.lfoRate = 5.3f;
    l.lfoDelay = 0.28f;
    l.vibratoCents = 16.0f;
    l.level = 0.3f;
    t[lead].polyphony = 2;
    t[lead].delaySend = 0.24f;
    t[lead].reverbSend = 0.24f;
    t[lead].pan = -0.04f;

    Patch& be = t[bell].patch;  // two-operator FM, its brightness dying away
    be.osc[0] = {Wave::sine, 0.0f, 0.0f, 1.0f};
    be.osc[1] = {Wave::sine, 21.69f, 0.0f, 1.0f, 0.5f, 1.4f};
    be.fmIndex = 0.2f;
    be.amp = {0.001f, 2.4f, 0.0f, 0.9f};
    be.level = 0.26f;
    t[bell].polyphony = 8;
    t[bell].reverbSend = 0.38f;
    t[bell].delaySend = 0.28f;
    t[bell].pan = -0.2f;

    Patch& st = t[stab].patch;  // a wide detuned chord hit
    st.osc[0] = {Wave::saw, 0.0f, 0.0f, 1.0f};
    st.unison = 4;
    st.unisonCents = 22.0f;
    st.unisonWidth = 0.6f;
    st.cutoff = 2200.0f;
    st.resonance = 0.1f;
    st.envOctaves = 2.0f;
    st.mod = {0.001f, 0.35f, 0.2f, 0.3f};
    st.amp = {0.001f, 0.9f, 0.25f, 0.35f};
    st.level = 0.3f;
    t[stab].polyphony = 12;
    t[stab].reverbSend = 0.4f;
    t[stab].delaySend = 0.1f;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Harmony and melody.

struct Chord {
    int root;   // pitch class, C = 0
    // third and fifth hold semitone offsets from the root, not pitch classes, so root + third may
    // exceed 11.
    int third;  // semitones above the root
    int fifth;
};

// Reads an uppercase letter A to G, then an optional '#' (up one) or 'b' (up eleven, mod 12), then
// a kind: "m" gives a minor chord (3, 7), "dim" a diminished one (3, 6), and anything else,
// including nothing, a major chord (4, 7). Example: "Bb" gives root (11 + 11) % 12 = 10, major.
Chord parseChord(const std::string& name) {
    static const int classes[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int root = classes[name[0] - 'A'];
    size_t at = 1;
    if (at < name.size() && (name[at] == '#' || name[at] == 'b')) {
        root = (root + (name[at] == '#' ? 1 : 11)) % 12;
        ++at;
    }
    const std::string kind = name.substr(at);
    if (kind == "m") return {root, 3, 7};
    if (kind == "dim") return {root, 3, 6};
    return {root, 4, 7};
}

// Splits on spaces; empty words are skipped, so several spaces in a row never produce a chord.
std::vector<Chord> parseProgression(const char* text) {
    std::vector<Chord> chords;
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty()) chords.push_back(parseChord(word));
            word.clear();
            if (*c == '\0') break;
        } else {
            word += *c;
        }
    }
    return chords;
}

// Everything before the last character is read as a chord name, so sharps and flats work, and only
// its root is used. The octave digit d adds 12 * (d + 1): "A4" gives 9 + 60 = 69, "G#4" gives 68
// and "C5" gives 72. Only single-digit octaves can be read.
int noteNumber(const std::string& name) {
    const Chord c = parseChord(name.substr(0, name.size() - 1));
    return c.root + 12 * (name.back() - '0' + 1);
}

// The chord as three notes closest to the previous voicing, inside low .. high.
std::vector<int> voiceChord(const Chord& c, const std::vector<int>& previous, int low, int high) {
    // Tries all three inversions in octaves 2 to 7. The inversion's lowest tone goes into the
    // octave, and each following tone is raised by octaves until it lies above the one before, so
    // every voicing rises strictly. Example: Am in 55..76 with no previous voicing, compared
    // against the midpoint 65: {57,60,64} costs 14, {60,64,69} costs 10 and {64,69,72} costs 12,
    // so {60,64,69} wins.
    std::vector<int> best;
    int bestCost = 1 << 30;
    const int tones[3] = {c.root, c.root + c.third, c.root + c.fifth};
    for (int inversion = 0; inversion < 3; ++inversion) {
        for (int octave = 2; octave <= 7; ++octave) {
            std::vector<int> v;
            int base = tones[inversion] % 12 + 12 * octave;
            v.push_back(base);
            for (int k = 1; k < 3; ++k) {
                int n = tones[(inversion + k) % 3] % 12 + 12 * octave;
                while (n <= v.back()) n += 12;
                v.push_back(n);
            }
            if (v.front() < low || v.back() > high) continue;
            int cost = 0;
            // Notes are compared position by position, lowest to lowest. A non-empty previous
            // voicing must hold three notes. Only a strictly lower cost replaces the best, so ties
            // keep the earlier candidate.
            for (int k = 0; k < 3; ++k) cost += previous.empty() ? std::abs(v[k] - (low + high) / 2) : std::abs(v[k] - previous[k]);
            if (cost < bestCost) {
                bestCost = cost;
                best = v;
            }
        }
    }
    return best;
}

// Puts the root into 33..44, with A at the bottom: A gives 33, C gives 36, G# gives 44.
int bassRoot(const Chord& c) { return 33 + (c.root - 9 + 12) % 12; }

// A melody: bars of "note:sixteenths" words ("r" rests), bars separated by "|".
struct MelodyNote {
    int bar;
    // step and length are counted in sixteenths from the start of the bar.
    int step;
    int length;
    int pitch;  // -1 for a rest
};

// A "|" word moves to the next bar and resets the step. Any other word is name:length, and rests
// ("r") advance the step like notes. *bars becomes the number of "|" words plus one: 8 for themeA.
// Each bar should add up to 16 (themeA's first bar is 3+3+2+3+3+2), because melodyStep matches
// steps within 0..15, so a later note would never sound. A bad length makes std::stoi throw.
std::vector<MelodyNote> parseMelody(const char* text, int* bars) {
    std::vector<MelodyNote> notes;
    int bar = 0;
    int step = 0;
    std::string word;
    auto flush = [&] {
        if (word.empty()) return;
        if (word == "|") {
            ++bar;
            step = 0;
        } else {
            const size_t colon = word.find(':');
            const std::string name = word.substr(0, colon);
            const int length = std::stoi(word.substr(colon + 1));
            notes.push_back({bar, step, length, name == "r" ? -1 : noteNumber(name)});
            step += length;
        }
        word.clear();
    };
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\0') {
            flush();
            if (*c == '\0') break;
        } else {
            word += *c;
        }
    }
    *bars = bar + 1;
    return notes;
}

// Themes, each over its own progression (one chord a bar).
const char* const themeAChords = "Am F C G Am F C G";
const char* const themeA =
    "A4:3 C5:3 E5:2 D5:3 C5:3 B4:2 | C5:3 A4:3 F4:2 A4:3 C5:3 F5:2 | E5:3 G5:3 E5:2 D5:3 C5:3 E5:2 | "
    "D5:3 B4:3 G4:2 D5:4 r:4 | A4:3 C5:3 E5:2 A5:4 G5:2 E5:2 | F5:3 E5:3 C5:2 A4:4 C5:4 | "
    "G5:3 E5:3 C5:2 E5:3 G5:3 C6:2 | B5:6 A5:2 G5:4 D5:4";
const char* const themeBChords = "F G Em Am F G Em Am";
const char* const themeB =
    "A5:8 G5:4 F5:4 | G5:6 D5:2 B4:4 D5:4 | E5:8 G5:4 B5:4 | A5:12 r:4 | C6:8 B5:4 A5:4 | "
    "B5:6 A5:2 G5:4 D5:4 | E5:4 G5:4 B5:4 E6:4 | C6:4 B5:4 A5:8";
const char* const themeCChords = "Dm G C F Dm E Am Am";
const char* const themeC =
    "F5:8 D5:8 | D5:4 B4:4 G5:8 | E5:8 C5:8 | A5:8 F5:8 | F5:4 E5:4 D5:4 A4:4 | G#4:8 B4:8 | "
    "A4:4 C5:4 E5:8 | A5:16";
const char* const closingChords = "C G Am F C G Am F";
const char* const closingTheme =
    "E5:8 G5:8 | D5:8 B4:8 | C5:8 E5:8 | A4:12 r:4 | G5:8 E5:8 | D5:4 G5:4 B5:8 | C6:8 A5:8 | F5:16";
const char* const introChords = "Am Am F F C C G G";
const char* const groovedChords = "Am F C G";
const char* const bridgeChords = "Dm G C F Dm E Am Am";
// Sixteen chords, chosen by scene number within the climax rather than by bar (see sectionChord).
const char* const climaxChords = "Am F G E Am F G Am Dm F G E F G Am Am";
const char* const outroChords = "Am F C G Am F C G";

// ---------------------------------------------------------------------------------------------
// Rhythm: sixteen steps a bar, "x" strong, "o" soft.

const char* const kickFour = "x...x...x...x...";
const char* const kickHalf = "x.........x.....";
const char* const kickDrive = "x...x...x...x..o";
const char* const snareBack = "....x.......x...";
const char* const snareHalf = "........x.......";
const char* const hatSixteens = "oxoxoxoxoxoxoxox";
const char* const hatEights = "x.o.x.o.x.o.x.o.";
const char* const hatOffbeats = "..x...x...x...x.";
// patternAt wraps each pattern at its own length, so a pattern need not be 16 steps long, although
// these all are.
const char* const bassRolling = ".xxx.xxx.xxx.xxo";
const char* const bassOffbeat = "..x...x...x...x.";
const char* const bassEights = "x.x.x.x.x.x.x.xo";
// In the arpeggio patterns, digit % 3 picks a note of the voiced chord and digit / 3 adds octaves:
// '4' is the middle note an octave up, '5' the top note an octave up, and '.' is silence.
const char* const arpEights = "0.1.2.3.4.3.2.1.";
const char* const arpSkip = "0213243502132435";
const char* const arpSparse = "0.2.1.3.0.2.4.3.";

// Callers pass steps counted from the section start, so every section opens on the pattern's first
// step. The step must not be negative.
char patternAt(const char* pattern, int64_t step) { return pattern[step % static_cast<int64_t>(std::strlen(pattern))]; }

// ---------------------------------------------------------------------------------------------
// The arrangement.

enum class Style : uint8_t {
    introPad,    // pad and bell
    introArp,    // + sub bass and a bell arpeggio
    rise,        // + hats and a filtered arpeggio
    riseKick,    // + a soft four-to-the-floor
    groove,      // full beat, rolling bass, arpeggio, pad
    grooveSkip,  // the same with a busier arpeggio
    themeA,      // groove + the first theme
    themeASecond,
    themeB,      // the chorus theme, with a driving bass
    breakdown,   // no beat: pad, theme B softly on the bell
    build,       // kick, snare roll and riser into the next section
    bridge,      // half-time beat, theme C
    stop,        // a hit, then the beat stops
    fill,        // a tom fill
    climaxGroove,
    climaxHit,   // a chord stab on the cut and a pounding beat
    finale,      // theme B with everything
    closingIntro,
    closing,     // a lighter beat in C major, the closing theme on the bell
    last,        // pad and bell
    outro,       // pad, soft bass and the first theme on the bell, slowly darker
    ending,      // the final chord
};


constexpr int sectionCount = 86;  // a section before every boundary and one after the last

// What plays from each boundary on: section i begins at scene boundary i - 1 (section 0 at the
// start). The climax sections are chosen by their length.
Style sectionStyle(int section, double seconds) {
    // Indexed by section number; the rows of five run from 0 to 80 and end with one more entry at
    // 85. A shorter table would fill the missing entries with introPad, the zero value.
    static const Style styles[sectionCount] = {
        Style::introPad, Style::introArp, Style::rise, Style::riseKick, Style::groove,        // 0
        Style::breakdown, Style::build, Style::themeA, Style::themeASecond, Style::fill,       // 5
        Style::themeB, Style::breakdown, Style::grooveSkip, Style::themeA, Style::themeASecond,  // 10
        Style::bridge, Style::themeB, Style::grooveSkip, Style::stop, Style::themeA,          // 15
        Style::build, Style::groove, Style::themeB, Style::bridge, Style::fill,               // 20
        Style::themeA, Style::stop, Style::groove, Style::build, Style::stop,                 // 25
        Style::stop, Style::themeB, Style::themeA, Style::stop, Style::bridge,                // 30
        Style::build, Style::stop, Style::groove, Style::stop, Style::themeA,                 // 35
        Style::themeASecond, Style::fill, Style::build, Style::climaxHit, Style::climaxHit,   // 40
        Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit,  // 45
        Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit,  // 50
        Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit,  // 55
        Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit,  // 60
        Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit,  // 65
        Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::climaxHit, Style::finale,  // 70
        Style::closingIntro, Style::closingIntro, Style::closing, Style::closing, Style::stop,  // 75
        Style::closingIntro, Style::stop, Style::last, Style::last, Style::outro,             // 80
        Style::ending,                                                                        // 85
    };
    // Climax scenes of at least 2.4 s (about 1.3 bars at the nominal tempo) get the groove;
    // shorter ones keep the table's climaxHit.
    if (section >= firstClimaxScene && section <= lastClimaxScene && seconds >= 2.4) return Style::climaxGroove;
    return styles[section];
}

// Sections that a riser leads into; renderSoundtrack plays it only for sections after the first.
bool riserInto(int section) {
    static const int sections[] = {7, 10, 16, 22, 31, 39, firstClimaxScene, 74};
    return std::find(std::begin(sections), std::end(sections), section) != std::end(sections);
}

// Decides whether a section may end in a tom fill and how a boundary accent is scored. It silences
// nothing itself: drumStep chooses its patterns through its own switch.
bool hasBeat(Style s) {
    switch (s) {
        case Style::introPad:
        case Style::introArp:
        case Style::rise:
        case Style::breakdown:
        case Style::stop:
        case Style::closingIntro:
        case Style::last:
        case Style::outro:
        case Style::ending: return false;
        default: return true;
    }
}

bool isClimax(Style s) { return s == Style::climaxGroove || s == Style::climaxHit; }

// start and end bound the section's grid steps as [start, end); renderSoundtrack makes end at
// least start + 1, so lengths used as divisors are never zero.
struct Section {
    int index;
    Style style;
    int64_t start;   // grid steps
    int64_t end;
    double startTime;
    double endTime;
};

// Carried from section to section in order. Each voicing lets its part move smoothly from the last
// chord it voiced. climaxLead holds the last held climax note, starting at 76.
struct Composer {
    TempoMap map;
    double shift;  // seconds the sound is placed ahead of the player's clock
    std::vector<Note> notes;
    // A fixed seed, so every run gives the same velocities.
    uint32_t humanize = 12345;
    std::vector<int> padVoicing;
    std::vector<int> arpVoicing;
    std::vector<int> stabVoicing;
    int climaxLead = 76;
};

double stepTime(const Composer& c, int64_t step) { return timeAtStep(c.map, static_cast<double>(step)); }

// A little life in the velocities.
float humanized(Composer* c, float velocity) {
    // A linear congruential step that wraps modulo 2^32 through unsigned overflow. The top 24 bits
    // give a jitter in [-0.5, 0.5), which changes a velocity by at most 4%: 0.8 falls between
    // 0.768 and 0.832.
    c->humanize = c->humanize * 1664525u + 1013904223u;
    const float jitter = static_cast<float>(c->humanize >> 8) / 16777216.0f - 0.5f;
    return std::clamp(velocity * (1.0f + 0.08f * jitter), 0.0f, 1.0f);
}

void play(Composer* c, TrackId track, double time, double length, float pitch, float velocity, float bright = 0.0f,
          float pan = 0.0f) {
    // Subtracting shift puts every note earlier by codecDelay samples.
    c->notes.push_back({time - c->shift, length, track, pitch, velocity, bright, pan});
}

// The length is measured through the tempo map, so n steps last longer or shorter as the local
// tempo changes. Only playSteps humanises; direct play calls keep the exact velocity.
void playSteps(Composer* c, TrackId track, int64_t step, double steps, float pitch, float velocity, float bright = 0.0f) {
    const double t = stepTime(*c, step);
    const double length = timeAtStep(c->map, static_cast<double>(step) + steps) - t;
    play(c, track, t, length, pitch, humanized(c, velocity), bright);
}

// bar counts from the section start, and the progression loops. themeASecond starts four bars in,
// so it carries on into themeA's second half. Example: groove at bar 5 takes "Am F C G"[5 % 4] =
// F. Climax sections ignore bar and take one chord per scene: the third climax scene gets index 2,
// G.
Chord sectionChord(const Section& s, int64_t bar) {
    const char* chords = groovedChords;
    int64_t offset = 0;
    switch (s.style) {
        case Style::introPad:
        case Style::introArp:
        case Style::rise:
        case Style::riseKick: chords = introChords; break;
        case Style::themeA: chords = themeAChords; break;
        case Style::themeASecond:
            chords = themeAChords;
            offset = 4;
            break;
        case Style::themeB:
        case Style::breakdown:
        case Style::finale: chords = themeBChords; break;
        case Style::bridge: chords = bridgeChords; break;
        case Style::closingIntro:
        case Style::closing: chords = closingChords; break;
        case Style::last:
        case Style::outro: chords = outroChords; break;
        case Style::ending: chords = "Am"; break;
        case Style::climaxGroove:
        case Style::climaxHit: {
            const std::vector<Chord> p = parseProgression(climaxChords);
            return p[static_cast<size_t>(s.index - firstClimaxScene) % p.size()];
        }
        default: break;
    }
    const std::vector<Chord> p = parseProgression(chords);
    return p[static_cast<size_t>((bar + offset) % static_cast<int64_t>(p.size()))];
}

// ---------------------------------------------------------------------------------------------
// The parts.

void drumStep(Composer* c, const Section& s, int64_t p, int64_t q, bool fillNow) {
    const int64_t left = s.end - p;
    const int64_t length = s.end - s.start;
    const char* kickPattern = nullptr;
    const char* snarePattern = nullptr;
    const char* clapPattern = nullptr;
    const char* hatPattern = nullptr;
    const char* openPattern = nullptr;
    float level = 1.0f;
    switch (s.style) {
        case Style::riseKick:
            kickPattern = kickFour;
            hatPattern = hatEights;
            level = 0.75f;
            break;
        case Style::groove:
        case Style::grooveSkip:
            kickPattern = kickFour;
            clapPattern = snareBack;
            hatPattern = hatEights;
            openPattern = hatOffbeats;
            break;
        case Style::themeA:
        case Style::themeASecond:
            // The theme gets room: closed hats only.
            kickPattern = kickFour;
            clapPattern = snareBack;
            hatPattern = hatSixteens;
            break;
        case Style::themeB:
        case Style::finale:
        case Style::climaxGroove:
            kickPattern = kickDrive;
            snarePattern = snareBack;
            clapPattern = snareBack;
            hatPattern = hatSixteens;
            openPattern = hatOffbeats;
            break;
        case Style::climaxHit:
            // Between the cuts only the pulse: the hits carry the brightness.
            kickPattern = kickFour;
            level = 0.85f;
            break;
        case Style::bridge:
            kickPattern = kickHalf;
            snarePattern = snareHalf;
            hatPattern = hatEights;
            level = 0.9f;
            break;
        case Style::build:
            kickPattern = kickFour;
            hatPattern = hatEights;
            break;
        case Style::fill:
            kickPattern = kickHalf;
            break;
        case Style::closing:
            kickPattern = kickFour;
            hatPattern = hatSixteens;
            openPattern = hatOffbeats;
            clapPattern = snareBack;
            level = 0.8f;
            break;
        default: return;
    }
    const int64_t bar16 = q % 16;
    // A build falls silent for its last eighth: the gap before the drop.
    if (s.style == Style::build && left <= 2) return;
    if (fillNow) {
        // The last beat before the next section: four toms down, louder each.
        static const float toms[4] = {52.0f, 49.0f, 45.0f, 41.0f};
        // fillNow holds only while left is 4 to 1, so k runs from 0 to 3: toms 52, 49, 45, 41 at
        // velocities 0.55 to 0.85.
        const int64_t k = 4 - left;
        playSteps(c, tom, p, 1.0, toms[k], 0.55f + 0.1f * static_cast<float>(k));
        if (kickPattern && patternAt(kickPattern, q) != '.') playSteps(c, kick, p, 1.0, 31.0f, 0.9f * level);
        return;
    }
    // 'x' plays the strong velocity, 'o' the soft one, and any other character nothing.
    auto hit = [&](const char* pattern, TrackId track, float pitch, float strong, float soft) {
        if (!pattern) return;
        const char ch = patternAt(pattern, q);
        if (ch == 'x') playSteps(c, track, p, 1.0, pitch, strong * level);
        if (ch == 'o') playSteps(c, track, p, 1.0, pitch, soft * level);
    };
    hit(kickPattern, kick, 31.0f, 0.95f, 0.7f);
    hit(snarePattern, snare, 54.0f, 0.85f, 0.5f);
    hit(clapPattern, clap, 60.0f, 0.8f, 0.5f);
    hit(hatPattern, hat, 68.0f, 0.75f, 0.5f);
    hit(openPattern, openHat, 68.0f, 0.7f, 0.5f);
    if (s.style == Style::build) {
        // The roll doubles its pace over the section's last bars and swells.
        const int64_t fromEnd = left;
        // The roll plays every fourth step until 32 steps remain, every second step from then on,
        // and every step in the last 16; the silence above still empties the last two.
        const int64_t every = fromEnd <= 16 ? 1 : fromEnd <= 32 ? 2 : 4;
        if (q % every == 0) {
            // q / length runs from 0 towards 1, so the roll swells from 0.35 to nearly 0.95 and
            // rises up to six semitones.
            const float swell = 0.35f + 0.6f * static_cast<float>(q) / static_cast<float>(std::max<int64_t>(length, 1));
            playSteps(c, snare, p, 1.0, 54.0f + static_cast<float>(q) * 6.0f / static_cast<float>(length), swell);
        }
    }
    // A fill section plays toms on every other step, walking down eight pitches over 16 steps and
    // growing from 0.5 to 0.9 in velocity.
    if (s.style == Style::fill && bar16 % 2 == 0) {
        const float toms[8] = {57.0f, 55.0f, 52.0f, 50.0f, 48.0f, 45.0f, 43.0f, 41.0f};
        playSteps(c, tom, p, 2.0, toms[(q / 2) % 8], 0.5f + 0.4f * static_cast<float>(q) / static_cast<float>(length));
    }
}

// chordLeft is the number of steps until the next bar line or the section end, whichever comes
// first. In the quiet styles the bass holds the root that long, less 0.3 steps. In the patterns
// 'o' plays the root an octave up at 90% velocity.
void bassStep(Composer* c, const Section& s, int64_t p, int64_t q, const Chord& chord, int64_t chordLeft) {
    const float root = static_cast<float>(bassRoot(chord));
    auto pattern = [&](const char* pat, double length, float velocity) {
        const char ch = patternAt(pat, q);
        if (ch == 'x') playSteps(c, bass, p, length, root, velocity);
        if (ch == 'o') playSteps(c, bass, p, length, root + 12.0f, velocity * 0.9f);
    };
    switch (s.style) {
        case Style::introArp:
        case Style::rise:
        case Style::riseKick:
        case Style::breakdown:
        case Style::last:
        case Style::outro:
        case Style::closingIntro:
            if (q == 0 || q % 16 == 0) playSteps(c, bass, p, static_cast<double>(chordLeft) - 0.3, root, 0.6f, -0.8f);
            break;
        case Style::groove:
        case Style::grooveSkip:
        case Style::themeA:
        case Style::themeASecond:
        case Style::build:
        case Style::climaxGroove: pattern(bassRolling, 0.85, 0.85f); break;
        case Style::themeB:
        case Style::finale: pattern(bassEights, 1.6, 0.9f); break;
        case Style::climaxHit:
            // One note held through the short scene, under its chord.
            if (q == 0) playSteps(c, bass, p, static_cast<double>(s.end - s.start) - 0.3, root, 0.85f);
            break;
        case Style::bridge:
            // The bridge plays the root at step 0 for 5.5 steps, the fifth at 6 for 1.6 and the
            // octave at 10 for 5.5; each ends before the next starts (5.5 < 6, 7.6 < 10, 15.5 <
            // 16).
            if (q % 16 == 0) playSteps(c, bass, p, 5.5, root, 0.85f);
            if (q % 16 == 6) playSteps(c, bass, p, 1.6, root + 7.0f, 0.7f);
            if (q % 16 == 10) playSteps(c, bass, p, 5.5, root + 12.0f, 0.75f);
            break;
        case Style::closing: pattern(bassOffbeat, 1.6, 0.8f); break;
        case Style::fill:
            if (q == 0) playSteps(c, bass, p, 3.5, root, 0.85f);
            break;
        case Style::stop:
            // Held for six steps, or for the whole section if it is shorter.
            if (q == 0) playSteps(c, bass, p, std::min<double>(6.0, static_cast<double>(s.end - s.start)), root, 0.9f);
            break;
        default: break;
    }
}

// Chords change at bar lines and at section starts; the pad holds each one until the next change.
void padChord(Composer* c, const Section& s, int64_t p, const Chord& chord, int64_t steps) {
    float velocity = 0.8f;
    float bright = 0.0f;
    switch (s.style) {
        case Style::introPad:
            velocity = 0.75f;
            // The intro pad brightens from -1.2 to -0.2 over the section, the build's from -0.8 to
            // 0.7, and the outro's darkens from 0 to -1.
            bright = -1.2f + 1.0f * static_cast<float>(p - s.start) / static_cast<float>(std::max<int64_t>(1, s.end - s.start));
            break;
        case Style::introArp:
        case Style::rise: bright = -0.6f; break;
        case Style::build: bright = -0.8f + 1.5f * static_cast<float>(p - s.start) / static_cast<float>(std::max<int64_t>(1, s.end - s.start)); break;
        case Style::breakdown:
        case Style::bridge:
        case Style::closingIntro:
        case Style::last: bright = 0.2f; velocity = 0.85f; break;
        case Style::stop:
        case Style::fill: velocity = 0.6f; break;
        case Style::outro:
            bright = -1.0f * static_cast<float>(p - s.start) / static_cast<float>(std::max<int64_t>(1, s.end - s.start));
            velocity = 0.85f;
            break;
        case Style::ending: velocity = 0.75f; bright = -0.5f; break;
        case Style::themeB:
        case Style::finale:
        case Style::climaxGroove: velocity = 0.85f; bright = 0.4f; break;
        case Style::climaxHit: velocity = 0.8f; bright = -0.2f; break;
        default: break;
    }
    // Voiced in 55..76 close to the last pad chord. Each of the three notes ends 0.02 s before the
    // next chord change, so one chord does not run into the next.
    c->padVoicing = voiceChord(chord, c->padVoicing, 55, 76);
    const double length = timeAtStep(c->map, static_cast<double>(p + steps)) - stepTime(*c, p);
    for (int n : c->padVoicing) play(c, pad, stepTime(*c, p), length - 0.02, static_cast<float>(n), velocity, bright);
}

void arpStep(Composer* c, const Section& s, int64_t p, int64_t q, const Chord& chord) {
    const char* pattern = nullptr;
    float velocity = 0.8f;
    float bright = 0.0f;
    // Runs from 0 at the section start to just under 1 at its end, to drive the brightness sweeps.
    const float progress = static_cast<float>(p - s.start) / static_cast<float>(std::max<int64_t>(1, s.end - s.start));
    switch (s.style) {
        case Style::rise:
        case Style::riseKick:
            pattern = arpEights;
            bright = -1.6f + 1.0f * progress;
            velocity = 0.7f;
            break;
        case Style::groove: pattern = arpEights; break;
        case Style::grooveSkip: pattern = arpSkip; break;
        case Style::themeB:
        case Style::finale:
        case Style::climaxGroove:
            pattern = arpSkip;
            velocity = 0.6f;
            bright = -0.4f;
            break;
        case Style::build:
            pattern = arpEights;
            bright = -1.5f + 2.2f * progress;
            break;
        case Style::closing:
            pattern = arpSparse;
            velocity = 0.6f;
            break;
        default: return;
    }
    const char ch = patternAt(pattern, q);
    if (ch == '.') return;
    // The voicing is updated only on sounding steps, so silent steps leave the next chord's voice
    // leading unchanged.
    c->arpVoicing = voiceChord(chord, c->arpVoicing, 57, 72);
    const int digit = ch - '0';
    const int n = c->arpVoicing[static_cast<size_t>(digit % 3)] + 12 * (digit / 3);
    // arpEights sounds at most every other step, so its notes last 1.6 steps; the denser patterns
    // get 0.8.
    playSteps(c, arp, p, pattern == arpEights ? 1.6 : 0.8, static_cast<float>(n), velocity, bright);
}

struct Melody {
    std::vector<MelodyNote> notes;
    int bars;
    int barOffset;
};

Melody melodyFor(Style style) {
    // Styles without a melody keep bars at 1, so the modulo in melodyStep never divides by zero.
    // The four-bar offset for themeASecond matches the one in sectionChord.
    Melody m{{}, 1, 0};
    switch (style) {
        case Style::themeA: m.notes = parseMelody(themeA, &m.bars); break;
        case Style::themeASecond:
            m.notes = parseMelody(themeA, &m.bars);
            m.barOffset = 4;
            break;
        case Style::themeB:
        case Style::breakdown:
        case Style::finale: m.notes = parseMelody(themeB, &m.bars); break;
        case Style::bridge: m.notes = parseMelody(themeC, &m.bars); break;
        case Style::closing: m.notes = parseMelody(closingTheme, &m.bars); break;
        case Style::outro: m.notes = parseMelody(themeA, &m.bars); break;
        default: break;
    }
    return m;
}

void melodyStep(Composer* c, const Section& s, const Melody& m, int64_t p, int64_t q) {
    if (m.notes.empty()) return;
    // Example: themeASecond at q = 40 reads bar (2 + 4) % 8 = 6 at step 40 % 16 = 8. Melodies loop
    // when the section outlasts them.
    const int64_t bar = (q / 16 + m.barOffset) % m.bars;
    const int64_t step = q % 16;
    for (const MelodyNote& n : m.notes) {
        if (n.bar != bar || n.step != step || n.pitch < 0) continue;
        // Clipped at the section end and shortened by a quarter step, so repeated pitches are
        // separated.
        const double steps = std::min<double>(n.length, static_cast<double>(s.end - p)) - 0.25;
        if (s.style == Style::breakdown || s.style == Style::closing || s.style == Style::outro) {
            playSteps(c, bell, p, steps, static_cast<float>(n.pitch), s.style == Style::outro ? 0.6f : 0.75f);
        } else {
            playSteps(c, lead, p, steps, static_cast<float>(n.pitch), s.style == Style::finale ? 0.95f : 0.85f);
        }
    }
}

void bellStep(Composer* c, const Section& s, int64_t p, int64_t q, const Chord& chord) {
    // Voiced against arpVoicing in 64..79 but never stored back, so the arp's voice leading is
    // unaffected.
    const std::vector<int> v = voiceChord(chord, c->arpVoicing, 64, 79);
    switch (s.style) {
        case Style::introPad:
            // introPad rings the top note at step 0 for 8 steps and the middle note at step 10 for
            // 6.
            if (q % 16 == 0) playSteps(c, bell, p, 8.0, static_cast<float>(v[2]), 0.6f);
            if (q % 16 == 10) playSteps(c, bell, p, 6.0, static_cast<float>(v[1]), 0.45f);
            break;
        case Style::introArp:
        case Style::last: {
            const char ch = patternAt(arpSparse, q);
            if (ch != '.') {
                const int digit = ch - '0';
                playSteps(c, bell, p, 2.0, static_cast<float>(v[static_cast<size_t>(digit % 3)] + 12 * (digit / 3)), 0.55f);
            }
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Accents on the cut.

void stabChord(Composer* c, double time, const Chord& chord, float velocity, double length) {
    // The three voiced notes plus the bass root two octaves up (A gives 33 + 24 = 57); stabVoicing
    // carries over from stab to stab.
    c->stabVoicing = voiceChord(chord, c->stabVoicing, 57, 77);
    for (int n : c->stabVoicing) play(c, stab, time, length, static_cast<float>(n), velocity);
    play(c, stab, time, length, static_cast<float>(bassRoot(chord) + 24), velocity * 0.8f);
}

// A hit right after another cannot rely on a cymbal that is still ringing: it snaps in the middle
// of the spectrum instead.
void snapAccent(Composer* c, double t, const Chord& chord) {
    play(c, snare, t, 0.2, 56.0f, 0.95f);
    play(c, clap, t, 0.2, 60.0f, 0.95f);
    play(c, tom, t, 0.3, 57.0f, 0.9f);
    stabChord(c, t, chord, 0.8f, 0.15);
}

// Hits a fraction of a second apart make one figure, a flam or a fill: the strokes before the last
// are short and bright (snare and clap over a clipped chord), the first with the weight of a kick and
// a boom, and the last lands as a full accent.
enum class Crowding : uint8_t { none, afterCymbal, stroke, firstStroke };

// `ring` is how long a cymbal may ring before it is choked, so that the next cue's hit rises out of
// quiet rather than out of its wash.
void accent(Composer* c, const Cue& cue, const Section& s, const Chord& chord, bool sectionStart, bool onBeat,
            Crowding crowding, double ring) {
    const double t = cue.time;
    // A cymbal rings at most 1 s; ring is the gap to the next cue less 0.06 s, and never below 0.1
    // s.
    const double cymbal = std::min(1.0, ring);
    switch (crowding) {
        case Crowding::afterCymbal: snapAccent(c, t, chord); return;
        case Crowding::firstStroke:
            play(c, impact, t, 0.3, 31.0f, 0.9f);
            play(c, kick, t, 0.2, 31.0f, 0.95f);
            [[fallthrough]];
        case Crowding::stroke:
            play(c, snare, t, 0.1, 56.0f, 0.9f);
            play(c, clap, t, 0.1, 60.0f, 0.9f);
            stabChord(c, t, chord, 0.85f, 0.06);
            return;
        case Crowding::none: break;
    }
    // Freeze and tile cues get fixed figures whatever the section. Any other non-scene cue arrives
    // with sectionStart false and so sounds nothing below this point.
    if (cue.kind == CueKind::freeze) {
        stabChord(c, t, chord, 0.85f, 0.5);
        play(c, impact, t, 0.6, 31.0f, 0.75f);
        play(c, crash, t, cymbal, 62.0f, 0.85f);
        return;
    }
    if (cue.kind == CueKind::tile) {
        play(c, crash, t, cymbal, 64.0f, 0.8f);
        play(c, clap, t, 0.2, 60.0f, 0.9f);
        play(c, tom, t, 0.3, 50.0f, 0.8f);
        play(c, openHat, t, 0.3, 70.0f, 0.7f);
        return;
    }
    if (!sectionStart) return;
    const bool beat = hasBeat(s.style);
    switch (s.style) {
        case Style::introArp:
        case Style::rise:
            play(c, crash, t, cymbal, 60.0f, 0.6f);
            play(c, impact, t, 0.5, 31.0f, 0.55f);
            stabChord(c, t, chord, 0.45f, 0.3);
            return;
        case Style::stop:
        case Style::climaxHit:
            stabChord(c, t, chord, 0.95f, s.style == Style::stop ? 0.8 : 0.15);
            play(c, impact, t, 0.6, 31.0f, 0.85f);
            play(c, crash, t, cymbal, 62.0f, 0.9f);
            // renderSoundtrack passes onBeat false for a stop section, because it has no beat, so
            // a stop always gets this kick.
            if (!onBeat) play(c, kick, t, 0.2, 31.0f, 0.9f);
            return;
        case Style::ending:
            play(c, impact, t, 2.0, 28.0f, 0.9f);
            play(c, crash, t, 2.0, 58.0f, 0.8f);
            stabChord(c, t, chord, 0.6f, 0.3);
            return;
        default: break;
    }
    play(c, crash, t, cymbal, 62.0f, 0.9f);
    // The boom is added when the section has no beat or the cue misses the grid, and it is softer
    // (0.6) in beatless sections.
    if (!beat || !onBeat) play(c, impact, t, 0.6, 31.0f, beat ? 0.7f : 0.6f);
    if (isClimax(s.style) || s.style == Style::finale || s.style == Style::themeB) stabChord(c, t, chord, 0.85f, 0.3);
}

}  // namespace

void renderSoundtrack(int codecDelay, int64_t frames, std::vector<float>* interleaved) {
    const std::vector<Cue> cues = timelineCues();

    // The grid: every scene boundary wants a bar line, except in the climax, where the scenes
    // are hits; events want a beat.
    std::vector<GridCue> gridCues;
    std::vector<Cue> gridSources;
    for (const Cue& cue : cues) {
        // Only the last kept cue is compared, so cues less than 1 ms apart merge into one grid cue
        // and one accent only when they come in time order.
        if (!gridCues.empty() && cue.time - gridCues.back().time < 0.001) continue;
        const bool climax = cue.kind == CueKind::scene && cue.index >= firstClimaxScene && cue.index <= lastClimaxScene;
        // true asks for a bar line (a scene boundary outside the climax); false asks for a beat.
        gridCues.push_back({cue.time, cue.kind == CueKind::scene && !climax});
        gridSources.push_back(cue);
    }
    const double firstBar = gridCues[0].time - musicStart;
    // Rounds the first bar down to a multiple of 16 steps. Example: a first cue at 10.0 s gives
    // 9.8 / 0.1128 / 16 ≈ 5.43, so firstStep is 80.
    const int64_t firstStep = 16 * static_cast<int64_t>(std::floor(firstBar / stepSeconds / 16.0));
    // One entry per grid cue; a negative entry means the cue got no grid step, which the code
    // below treats as off the beat.
    const std::vector<int64_t> steps = fitGrid(gridCues, stepSeconds, firstStep);

    Composer c;
    c.map = makeTempoMap(gridCues, steps, stepSeconds);
    c.shift = static_cast<double>(codecDelay) / soundRate;

    // Sections between the boundaries, on their grid steps.
    std::vector<Section> sections;
    // Indexed by scene cue index. A boundary without a grid step gets the tempo map's step at its
    // time, rounded.
    std::vector<int64_t> boundaryStep(sceneCount + 1, 0);
    std::vector<double> boundaryTime(sceneCount + 1, 0.0);
    for (size_t i = 0; i < gridSources.size(); ++i) {
        if (gridSources[i].kind != CueKind::scene) continue;
        const int b = gridSources[i].index;
        boundaryTime[static_cast<size_t>(b)] = gridSources[i].time;
        boundaryStep[static_cast<size_t>(b)] =
            steps[i] >= 0 ? steps[i] : static_cast<int64_t>(std::llround(stepAtTime(c.map, gridSources[i].time)));
    }
    for (int k = 0; k < sectionCount; ++k) {
        Section s;
        s.index = k;
        // Section 0 starts on the first whole step at or after musicStart; the last section ends
        // at fadeEnd.
        s.start = k == 0 ? static_cast<int64_t>(std::ceil(stepAtTime(c.map, musicStart))) : boundaryStep[static_cast<size_t>(k - 1)];
        s.startTime = k == 0 ? stepTime(c, s.start) : boundaryTime[static_cast<size_t>(k - 1)];
        s.endTime = k < sceneCount ? boundaryTime[static_cast<size_t>(k)] : fadeEnd;
        s.end = k < sceneCount ? boundaryStep[static_cast<size_t>(k)] : static_cast<int64_t>(std::llround(stepAtTime(c.map, fadeEnd)));
        s.end = std::max(s.end, s.start + 1);
        s.style = sectionStyle(k, s.endTime - s.startTime);
        sections.push_back(s);
    }

    for (size_t k = 0; k < sections.size(); ++k) {
        const Section& s = sections[k];
        const Section* next = k + 1 < sections.size() ? &sections[k + 1] : nullptr;
        const Melody melody = melodyFor(s.style);
        // A fill needs a beat, a section of at least two bars (32 steps) and a following section
        // that is not a stop.
        const bool fillAtEnd = hasBeat(s.style) && !isClimax(s.style) && s.style != Style::fill && next &&
                               next->style != Style::stop && s.end - s.start >= 32;
        // The final chord is one pad chord and one dark bass note held through the whole section;
        // no other parts play.
        if (s.style == Style::ending) {
            padChord(&c, s, s.start, sectionChord(s, 0), s.end - s.start);
            playSteps(&c, bass, s.start, static_cast<double>(s.end - s.start), static_cast<float>(bassRoot(sectionChord(s, 0))), 0.7f, -0.8f);
            continue;
        }
        if (isClimax(s.style)) {
            // The lead holds the chord tone nearest its last note through every hit.
            const Chord chord = sectionChord(s, 0);
            int bestNote = c.climaxLead;
            int bestDistance = 100;
            // Searches 69..84 for the chord tone nearest the last lead note, skipping that note
            // itself so the lead always moves; on a tie the lower note wins. Example: from 76 over
            // F (F, A, C), 77 lies 1 away and 72 lies 4, so the lead moves to 77.
            for (int n = 69; n <= 84; ++n) {
                const int pc = (n - chord.root + 120) % 12;
                if ((pc == 0 || pc == chord.third || pc == chord.fifth) && std::abs(n - c.climaxLead) < bestDistance &&
                    n != c.climaxLead) {
                    bestDistance = std::abs(n - c.climaxLead);
                    bestNote = n;
                }
            }
            c.climaxLead = bestNote;
            playSteps(&c, lead, s.start, static_cast<double>(s.end - s.start) - 0.2, static_cast<float>(bestNote), 0.8f);
        }
        // Notes are generated part by part within each step; the stable sort below keeps this
        // order among notes at equal times.
        for (int64_t p = s.start; p < s.end; ++p) {
            const int64_t q = p - s.start;
            const Chord chord = sectionChord(s, q / 16);
            // Chords change every 16 steps counted from the section start, the same bars
            // sectionChord uses.
            if (q % 16 == 0) {
                const int64_t chordSteps = std::min<int64_t>(16, s.end - p);
                padChord(&c, s, p, chord, chordSteps);
            }
            const bool fillNow = fillAtEnd && s.end - p <= 4;
            drumStep(&c, s, p, q, fillNow);
            bassStep(&c, s, p, q, chord, std::min<int64_t>(16 - q % 16, s.end - p));
            arpStep(&c, s, p, q, chord);
            melodyStep(&c, s, melody, p, q);
            bellStep(&c, s, p, q, chord);
        }
        if (riserInto(s.index) && k > 0) {
            // The riser stops an eighth before the section, so that the downbeat lands in a gap.
            const double stop = stepTime(c, s.start - 2);
            const double from = std::max(sections[k - 1].startTime, s.startTime - 3.4);
            if (stop > from) play(&c, riser, from, stop - from, 60.0f, 0.9f);
        }
    }

    // Accents on every cue: at its exact time, on the grid or not. Each rises out of a short hush
    // (the mix's breaks), also in a busy groove or right after another hit.
    constexpr double clusterGap = 0.25;
    // Time of the last full accent, the only kind that rings a cymbal at full length.
    double lastCymbal = -1.0;
    for (size_t i = 0; i < gridSources.size(); ++i) {
        const Cue& cue = gridSources[i];
        const bool onBeat = steps[i] >= 0;
        const bool joinsPrevious = i > 0 && cue.time - gridSources[i - 1].time < clusterGap;
        const bool joinsNext = i + 1 < gridSources.size() && gridSources[i + 1].time - cue.time < clusterGap;
        // Example: a next cue 0.5 s later gives 0.44 s; the last cue may ring for 2 s.
        const double ring = i + 1 < gridSources.size() ? std::max(0.1, gridSources[i + 1].time - cue.time - 0.06) : 2.0;
        Crowding crowded = Crowding::none;
        // In a run of cues less than 0.25 s apart, the first is a firstStroke, the middle ones are
        // strokes, and the last is a full accent. A lone cue within 0.6 s of the last full accent
        // only snaps.
        if (joinsNext) {
            crowded = joinsPrevious ? Crowding::stroke : Crowding::firstStroke;
        } else if (!joinsPrevious && cue.time - lastCymbal < 0.6) {
            crowded = Crowding::afterCymbal;
        }
        if (crowded == Crowding::none) lastCymbal = cue.time;
        if (cue.kind == CueKind::scene) {
            // A scene cue with index i opens section i + 1.
            const Section& s = sections[static_cast<size_t>(cue.index + 1)];
            accent(&c, cue, s, sectionChord(s, 0), true, onBeat && hasBeat(s.style), crowded, ring);
        } else {
            // Other cues belong to the last section starting at or before them, and their bar is
            // counted from that section's start, never below 0.
            const Section* s = &sections[0];
            for (const Section& candidate : sections) {
                if (candidate.startTime <= cue.time) s = &candidate;
            }
            const int64_t bar = static_cast<int64_t>(std::floor((stepAtTime(c.map, cue.time) - static_cast<double>(s->start)) / 16.0));
            accent(&c, cue, *s, sectionChord(*s, std::max<int64_t>(bar, 0)), false, onBeat, crowded, ring);
        }
    }

    // Stable, so notes at the same time keep the order in which they were generated.
    std::stable_sort(c.notes.begin(), c.notes.end(), [](const Note& a, const Note& b) { return a.time < b.time; });
    MixSettings mix;
    // Three sixteenths, about 0.338 s at the nominal tempo.
    mix.delaySeconds = 3.0 * stepSeconds;
    for (const Note& n : c.notes) {
        // Read from the notes, so these times are already shifted by the codec delay.
        if (n.track == kick) mix.kickTimes.push_back(n.time);
    }
    // Shifted like the notes, so each break lines up with the sound of its accent.
    for (const Cue& cue : gridSources) mix.breakTimes.push_back(cue.time - c.shift);
    mix.fadeStart = fadeStart - c.shift;
    mix.fadeEnd = fadeEnd - c.shift;
    std::printf("\t%zu notes on %d tracks, %zu tempo anchors\n", c.notes.size(), static_cast<int>(trackCount), c.map.steps.size());
    renderMix(makeTracks(), c.notes, mix, frames, interleaved);
}
