// The sound card in a web page: Web Audio. The page owns one audio context (a browser starts it only
// after a click, which the selector's buttons give); this back end asks for it at the music's rate.
// There is no thread of our own: every position read decodes what is missing of the next seconds of
// sound with a decoder of our own and schedules it on the context in short buffers back to back, so
// the show's frames (at least a few a second, also while the page is hidden) keep it fed.
//
// The position is the context's output time, the sound being heard now, mapped onto the stream
// bytes scheduled from an anchor: it never runs ahead of the scheduled sound and never goes back.
// When the context has not started by the time the music plays (no sound here, or the browser
// refused), the music runs silently on the wall clock instead, as natively without a sound card.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "backends.h"

namespace {

constexpr double bytesPerSecond = musicBytesPerSecond;
// Sound kept scheduled ahead of the output: enough to ride out a frame that takes long, or a hidden
// page whose few frames a second a browser may hold back to one.
constexpr double leadSeconds = 2.0;
// One scheduled buffer: a tenth of a second.
constexpr uint64_t chunkBytes = musicSampleRate / 10 * musicBytesPerSampleFrame;
// After a start, a seek or an underrun, sound is scheduled this far from now: the context needs a
// moment before a buffer's start time to play it whole.
constexpr double startMargin = 0.05;

struct WebAudio {
    bool silent;  // the context did not start: the wall clock stands in
    bool hasDecoder;
    PcmDecoder decoder;  // for the scheduled sound; the host's reads the data the show asks for
    uint64_t length;
    bool playing;
    // Stream byte anchorPosition is heard at context time anchorTime; what follows it is scheduled
    // back to back up to scheduledEnd.
    bool anchored;
    uint64_t anchorPosition;
    double anchorTime;
    uint64_t scheduledEnd;
    uint64_t reported;  // the last position read, which the next may not undercut
    std::vector<uint8_t> chunk;
};

WebAudio audio;

// clang-format off
// The page's context, made at the music's rate the first time it is asked for.
EM_JS(int, webAudioOpen, (int sampleRate), {
    Module.webAudioContext = Module.page && Module.page.audioContext(sampleRate);
    return Module.webAudioContext ? 1 : 0;
});

EM_JS(int, webAudioRunning, (), {
    return Module.webAudioContext.state === "running" ? 1 : 0;
});

// The context's time now, the clock buffers are scheduled on.
EM_JS(double, webAudioNow, (), {
    return Module.webAudioContext.currentTime;
});

// The context time of the sound leaving the speakers now: the output timestamp carried forward to
// this moment, or the context time less the output latency where there is no timestamp.
EM_JS(double, webAudioHeard, (), {
    const context = Module.webAudioContext;
    if (context.getOutputTimestamp) {
        const stamp = context.getOutputTimestamp();
        if (stamp.performanceTime > 0) {
            const since = Math.max(0, performance.now() - stamp.performanceTime) / 1000;
            return Math.min(context.currentTime, stamp.contextTime + since);
        }
    }
    return context.currentTime - (context.outputLatency || context.baseLatency || 0);
});

// Plays frames of 16-bit stereo sound from pcm at context time `when`.
EM_JS(void, webAudioSchedule, (const int16_t* pcm, int frames, int sampleRate, double when), {
    const context = Module.webAudioContext;
    const buffer = context.createBuffer(2, frames, sampleRate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    const samples = HEAP16.subarray(pcm >> 1, (pcm >> 1) + frames * 2);
    for (let i = 0; i < frames; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    const playing = Module.webAudioSources || (Module.webAudioSources = new Set());
    playing.add(source);
    source.onended = () => playing.delete(source);
    source.start(when);
});

EM_JS(void, webAudioStopAll, (), {
    const playing = Module.webAudioSources;
    if (!playing) return;
    for (const source of playing) {
        source.onended = null;
        source.stop();
        source.disconnect();
    }
    playing.clear();
});
// clang-format on

void resetClock(uint64_t length) {
    webAudioStopAll();
    audio.length = length;
    audio.playing = false;
    audio.anchored = false;
    audio.anchorPosition = 0;
    audio.anchorTime = 0.0;
    audio.scheduledEnd = 0;
    audio.reported = 0;
}

// A context time on a whole sample frame, so that buffers scheduled from it meet exactly.
double onSampleFrame(double seconds) {
    const double rate = static_cast<double>(musicSampleRate);
    return std::ceil(seconds * rate) / rate;
}

double scheduledEndTime() {
    const uint64_t frames = (audio.scheduledEnd - audio.anchorPosition) / musicBytesPerSampleFrame;
    return audio.anchorTime + static_cast<double>(frames) / static_cast<double>(musicSampleRate);
}

// Keeps leadSeconds of sound scheduled. When the scheduled sound has run out (the first time, after
// a seek, or because the page stalled) the next buffer starts a little from now, and the clock,
// which stood at the end of what was heard, goes on from there.
void schedule() {
    const double now = webAudioNow();
    if (!audio.anchored || scheduledEndTime() < now) {
        audio.anchorPosition = audio.scheduledEnd;
        audio.anchorTime = onSampleFrame(now + startMargin);
        audio.anchored = true;
    }
    while (audio.scheduledEnd < audio.length && scheduledEndTime() < now + leadSeconds) {
        const uint64_t bytes = std::min(chunkBytes, audio.length - audio.scheduledEnd);
        audio.chunk.resize(bytes);
        readPcm(&audio.decoder, audio.scheduledEnd, audio.chunk.data(), bytes);
        webAudioSchedule(reinterpret_cast<const int16_t*>(audio.chunk.data()),
                         static_cast<int>(bytes / musicBytesPerSampleFrame), static_cast<int>(musicSampleRate),
                         scheduledEndTime());
        audio.scheduledEnd += bytes;
    }
}

bool webOpen(bool realTimeOnly, std::string* why) {
    audio = WebAudio{};
    if (webAudioOpen(static_cast<int>(musicSampleRate)) != 0) return wallClockAudio().open(realTimeOnly, why);
    *why = "this browser has no Web Audio";
    return false;
}

void webClose() {
    resetClock(0);
    if (audio.hasDecoder) closeDecoder(&audio.decoder);
    audio = WebAudio{};
    wallClockAudio().close();
}

void webStart() { wallClockAudio().start(); }

bool webAttach(const PcmDecoder& decoder, AudioError* error) {
    audio.hasDecoder = openDecoderLike(&audio.decoder, &decoder, error);
    resetClock(decoder.length);
    return audio.hasDecoder && wallClockAudio().attach(decoder, error);
}

void webDetach() {
    resetClock(0);
    if (audio.hasDecoder) closeDecoder(&audio.decoder);
    audio.hasDecoder = false;
    wallClockAudio().detach();
}

void webPlay() {
    if (audio.playing) return;
    audio.playing = true;
    if (!audio.silent && webAudioRunning() == 0) {
        audio.silent = true;
        std::fprintf(stderr, "audio: the browser has not started the sound; the music plays silently, timed by the "
                             "wall clock\n");
    }
    wallClockAudio().play();
}

uint64_t webPosition() {
    if (audio.silent) return wallClockAudio().positionHeard();
    if (audio.playing && audio.hasDecoder) {
        schedule();
        const double heard = (webAudioHeard() - audio.anchorTime) * bytesPerSecond;
        const double position = static_cast<double>(audio.anchorPosition) + std::max(0.0, heard);
        const uint64_t bytes = static_cast<uint64_t>(std::min(position, static_cast<double>(audio.scheduledEnd)));
        audio.reported = std::min(audio.length, std::max(audio.reported, bytes));
    }
    return audio.reported / musicBytesPerSampleFrame * musicBytesPerSampleFrame;
}

// The position jumps at once; the clock waits there until the new sound is heard.
void webSeek(uint64_t position) {
    wallClockAudio().seek(position);
    webAudioStopAll();
    audio.anchored = false;
    audio.anchorPosition = position;
    audio.scheduledEnd = position;
    audio.reported = position;
}

const AudioBackend webTable = {
    .name = "web",
    .checkLibraries = nullptr,
    .open = webOpen,
    .close = webClose,
    .start = webStart,
    .attach = webAttach,
    .detach = webDetach,
    .play = webPlay,
    .positionHeard = webPosition,
    .seek = webSeek,
    .advanceTo = nullptr,
};

}  // namespace

const AudioBackend& webAudio() { return webTable; }
