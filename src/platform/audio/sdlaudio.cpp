// The sound card through SDL2 audio. SDL's thread calls back for sound; the callback decodes with
// a decoder of its own and moves the cursor of sound handed over. How far behind it the sound being
// heard lies comes from the sound server where it tells (serverlatency.h), else from SDL's own
// buffering; either way each note anchors a clock that runs on at real-time speed between notes
// (heardclock.h), and the host's position reads read that clock.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "backends.h"
#include "driverprobe.h"
#include "heardclock.h"
#include "serverlatency.h"

namespace {

// 1,024 sample frames (23 ms) a callback unless the host says otherwise: short enough to be heard
// soon, long enough not to starve.
constexpr int defaultCallbackFrames = 1024;
int callbackFrames = defaultCallbackFrames;
bool askServer = true;

struct DeviceClock {
    std::mutex lock;  // guards everything below except the decoder
    uint64_t length;
    bool playing;
    bool seekPending;
    uint64_t seekTarget;
    uint64_t cursor;  // the next stream byte the callback hands over
    HeardClock heard;
    double reported;  // the last position read, which the next may not undercut
};

struct Device {
    SDL_AudioDeviceID id;
    bool subsystemUp;
    bool serverLatency;  // the server tells the latency (into latencyBytes as it answers)
    double latencyBytes;  // sound handed over but not yet heard when the callback runs
    LatencyMedian latencyAnswers;  // the server's latest answers, in bytes
    bool hasDecoder;
    PcmDecoder decoder;  // used by the callback only, replaced only with the callback locked out
    DeviceClock clock;
    bool lossTold;
};

Device device;

void resetClock(uint64_t length) {
    DeviceClock& c = device.clock;
    c.length = length;
    c.playing = false;
    c.seekPending = false;
    c.seekTarget = 0;
    c.cursor = 0;
    heardClockReset(&c.heard);
    c.reported = 0.0;
}

void fillSound(void*, Uint8* out, int bytes) {
    const int64_t now = monotonicNanoseconds();
    DeviceClock& c = device.clock;
    uint64_t from = 0;
    bool playing = false;
    {
        std::lock_guard<std::mutex> hold(c.lock);
        if (c.seekPending) {
            c.cursor = c.seekTarget;
            c.seekPending = false;
        }
        from = c.cursor;
        playing = c.playing;
    }
    if (!playing || !device.hasDecoder) {
        std::memset(out, 0, static_cast<size_t>(bytes));
        return;
    }
    readPcm(&device.decoder, from, out, static_cast<size_t>(bytes));
    std::lock_guard<std::mutex> hold(c.lock);
    if (c.seekPending) return;  // a seek came in meanwhile: this sound is already stale
    c.cursor = std::min(c.length, from + static_cast<uint64_t>(bytes));
    heardClockNote(&c.heard, static_cast<double>(from) - device.latencyBytes, now);
}

// The server's answer: how long the sound queued ahead of a callback's sound takes to be heard.
// (Counted back from the cursor after the handover instead, the clock runs half a callback ahead
// at every callback size: ombix-syncprobe shows it.) Taken through the median of the latest answers,
// so that one odd answer does not move the clock.
void noteServerLatency(uint64_t microseconds) {
    const double bytes = static_cast<double>(microseconds) * 1e-6 * static_cast<double>(musicBytesPerSecond);
    std::lock_guard<std::mutex> hold(device.clock.lock);
    device.latencyBytes = latencyMedianNote(&device.latencyAnswers, bytes);
}

bool openOnSdl(bool realTimeOnly, std::string* why) {
    // Keep SIGINT and SIGTERM ending the program (see the display's start).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = std::string("no audio driver (") + SDL_GetError() + ")";
        return false;
    }
    device.subsystemUp = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string name = driver != nullptr ? driver : "";
    if (realTimeOnly && (name == "dummy" || name == "disk")) {
        *why = "SDL's \"" + name + "\" audio driver does not play in real time";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(musicSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = callbackFrames;
    want.callback = fillSound;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card wants, the callback always sees
    // 44,100 Hz 16-bit stereo.
    device.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device.id == 0) {
        *why = std::string("no sound device (") + SDL_GetError() + ")";
        return false;
    }
    // Where the server does not tell: SDL keeps two buffers in the device and calls back as soon as
    // one has room, so the sound heard then lies two buffers behind the one being filled. That fits
    // its ALSA driver; the servers buffer as they see fit, and say how much.
    device.latencyBytes = 2.0 * static_cast<double>(have.samples) * static_cast<double>(musicBytesPerSampleFrame);
    device.latencyAnswers = LatencyMedian{};
    device.serverLatency = askServer && serverLatencyWatch(driver, noteServerLatency);
    if (device.serverLatency) {
        std::fprintf(stderr, "audio: SDL's \"%s\" driver: the position heard follows the sound server's latency\n",
                     name.c_str());
    } else {
        std::fprintf(stderr,
                     "audio: SDL's \"%s\" driver: the position heard is taken as two callbacks (%d sample frames) "
                     "behind the sound handed over\n",
                     name.c_str(), 2 * static_cast<int>(have.samples));
    }
    return true;
}

void deviceClose() {
    // The watch notes into the device: it stops before the device goes.
    if (device.serverLatency) serverLatencyStop();
    device.serverLatency = false;
    if (device.id != 0) SDL_CloseAudioDevice(device.id);
    if (device.subsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (device.hasDecoder) closeDecoder(&device.decoder);
    device.id = 0;
    device.lossTold = false;
    device.subsystemUp = false;
    device.hasDecoder = false;
    resetClock(0);
}

bool deviceOpen(bool realTimeOnly, std::string* why) {
    resetClock(0);
    quietDriverProbe();
    const bool opened = openOnSdl(realTimeOnly, why);
    endQuietDriverProbe();
    if (!opened) deviceClose();
    return opened;
}

void deviceStart() { SDL_PauseAudioDevice(device.id, 0); }

bool deviceAttach(const PcmDecoder& decoder, AudioError* error) {
    SDL_LockAudioDevice(device.id);
    device.hasDecoder = openDecoderLike(&device.decoder, &decoder, error);
    {
        std::lock_guard<std::mutex> hold(device.clock.lock);
        resetClock(decoder.length);
    }
    SDL_UnlockAudioDevice(device.id);
    return device.hasDecoder;
}

void deviceDetach() {
    SDL_LockAudioDevice(device.id);
    if (device.hasDecoder) closeDecoder(&device.decoder);
    device.hasDecoder = false;
    {
        std::lock_guard<std::mutex> hold(device.clock.lock);
        resetClock(0);
    }
    SDL_UnlockAudioDevice(device.id);
}

void devicePlay() {
    std::lock_guard<std::mutex> hold(device.clock.lock);
    device.clock.playing = true;
}

// A device that goes away mid-show (the sound server quit, the card was unplugged) stops calling
// back; the position then runs on from the last sound handed over, on the wall clock. Told once.
void tellOfALostDevice() {
    if (device.lossTold || device.id == 0 || SDL_GetAudioDeviceStatus(device.id) != SDL_AUDIO_STOPPED) return;
    device.lossTold = true;
    std::fflush(stdout);
    std::fprintf(stderr, "audio: the sound device was lost; the music goes on silently, timed by the wall clock\n");
}

uint64_t devicePosition() {
    tellOfALostDevice();
    const int64_t now = monotonicNanoseconds();
    DeviceClock& c = device.clock;
    std::lock_guard<std::mutex> hold(c.lock);
    // The clock may step back (the sound came late); the reads hold until it passes them again.
    if (c.playing && c.heard.anchored) {
        const double running = heardClockAt(c.heard, now);
        c.reported = std::min(static_cast<double>(c.length), std::max(c.reported, running));
    }
    const uint64_t bytes = static_cast<uint64_t>(c.reported);
    return bytes / musicBytesPerSampleFrame * musicBytesPerSampleFrame;
}

// The position jumps at once; the callback picks the seek up on its next call, and the clock
// waits there until the new sound has come through the device.
void deviceSeek(uint64_t position) {
    DeviceClock& c = device.clock;
    std::lock_guard<std::mutex> hold(c.lock);
    c.seekPending = true;
    c.seekTarget = position;
    c.reported = static_cast<double>(position);
    heardClockReset(&c.heard);
}

// SDL keeps its interface from release to release, but an older one than the build's lacks what the
// build relies on.
const char* checkSdl() {
    SDL_version built;
    SDL_version found;
    SDL_VERSION(&built);
    SDL_GetVersion(&found);
    if (SDL_VERSIONNUM(found.major, found.minor, found.patch) >= SDL_VERSIONNUM(built.major, built.minor, built.patch)) {
        return nullptr;
    }
    static char why[96];
    std::snprintf(why, sizeof why, "SDL %d.%d.%d is older than the %d.%d.%d the program was built with", found.major,
                  found.minor, found.patch, built.major, built.minor, built.patch);
    return why;
}

const AudioBackend sdlTable = {
    .name = "sdl",
    .checkLibraries = checkSdl,
    .open = deviceOpen,
    .close = deviceClose,
    .start = deviceStart,
    .attach = deviceAttach,
    .detach = deviceDetach,
    .play = devicePlay,
    .positionHeard = devicePosition,
    .seek = deviceSeek,
    .advanceTo = nullptr,
};

}  // namespace

const AudioBackend& sdlAudio() { return sdlTable; }

void sdlAudioSetCallbackFrames(int frames) { callbackFrames = frames > 0 ? frames : defaultCallbackFrames; }

void sdlAudioAskServer(bool ask) { askServer = ask; }
