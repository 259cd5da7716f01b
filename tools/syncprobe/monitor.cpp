/*
 * Records what the sound server plays through the default sink's monitor, on a PulseAudio threaded
 * main loop. Each read fragment's first sample is stamped with the steady-clock time at which the
 * sink played it. All state sits in one global Monitor, which the loop thread's callbacks and the
 * caller's start and stop share, with the caller taking the loop lock. The caller runs
 * monitorStart, then monitorStop once, then playedAt on the recording that stop hands over.
 */
#include "monitor.h"

#include <pulse/pulseaudio.h>

#include <chrono>

#include "timing.h"

namespace {

struct Monitor {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    Recording recording;
};

Monitor monitor;

// Uses the same clock as the frame timestamps in player.cpp, so sound and picture times can be
// compared directly.
int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each fragment: its first sample is the one at the stream's read index, and the server's latency
// (negative for a monitor, which hears the sink's sound before the sink plays it) says when it was
// played.
void onRead(pa_stream* stream, size_t, void*) {
    const void* data = nullptr;
    size_t bytes = 0;
    // Drains every fragment that is ready. A hole arrives with null data and a nonzero size; it is
    // filled with zeros so sample indices keep pace with time, and it still has to be dropped.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        const int64_t now = steadyNanoseconds();
        Recording& r = monitor.recording;
        const size_t first = r.left.size();
        pa_usec_t latency = 0;
        int negative = 0;
        // When the server cannot give a latency, no stretch is added. Those samples are timed
        // later from the stretch before them.
        if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
            const int64_t ns = static_cast<int64_t>(latency) * 1000;
            // For a monitor the latency is negative. With now at 5 s and a latency of 20 ms, the
            // fragment is stamped 5.020 s, when the sink plays it.
            r.stretches.push_back({first, negative != 0 ? now + ns : now - ns});
        }
        // Four bytes per frame of interleaved 16-bit stereo, and only the left sample is kept.
        const size_t frames = bytes / (2 * sizeof(int16_t));
        const auto* samples = static_cast<const int16_t*>(data);
        for (size_t i = 0; i < frames; ++i) r.left.push_back(samples != nullptr ? samples[2 * i] : 0);
        pa_stream_drop(stream);
    }
}

// Both callbacks only wake the waits in connect, which then re-read the state.
void onState(pa_context*, void*) { pa_threaded_mainloop_signal(monitor.loop, 0); }
void onStreamState(pa_stream*, void*) { pa_threaded_mainloop_signal(monitor.loop, 0); }

void release() {
    // The loop stops first so that no callback runs while the handles are freed.
    if (monitor.loop != nullptr) pa_threaded_mainloop_stop(monitor.loop);
    if (monitor.stream != nullptr) pa_stream_unref(monitor.stream);
    if (monitor.context != nullptr) {
        pa_context_disconnect(monitor.context);
        pa_context_unref(monitor.context);
    }
    if (monitor.loop != nullptr) pa_threaded_mainloop_free(monitor.loop);
    // The reset clears every handle, but the recording survives it for monitorStop to return.
    Recording kept = std::move(monitor.recording);
    monitor = Monitor{};
    monitor.recording = std::move(kept);
}

// With the loop locked.
bool connect(std::string* why) {
    pa_context_set_state_callback(monitor.context, onState, nullptr);
    // PA_CONTEXT_NOAUTOSPAWN stops a sound server being started just for the probe, since a fresh
    // one would not be what the show plays through.
    if (pa_context_connect(monitor.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) != 0) {
        *why = "no sound server to record from";
        return false;
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(monitor.context);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            *why = std::string("no sound server to record from (") + pa_strerror(pa_context_errno(monitor.context)) + ")";
            return false;
        }
        // pa_threaded_mainloop_wait needs the lock held, which is why connect is called with it
        // taken.
        pa_threaded_mainloop_wait(monitor.loop);
    }
    const pa_sample_spec format{PA_SAMPLE_S16NE, musicSampleRate, 2};
    monitor.stream = pa_stream_new(monitor.context, "ombix sync probe", &format, nullptr);
    if (monitor.stream == nullptr) {
        *why = "the server refused a recording stream";
        return false;
    }
    pa_stream_set_state_callback(monitor.stream, onStreamState, nullptr);
    pa_stream_set_read_callback(monitor.stream, onRead, nullptr);
    // Small fragments: each carries its own time, so a few milliseconds each is plenty.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // Fragments are 5 ms of audio, so each timestamp covers only a few milliseconds of samples.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(5000, &format));
    // Automatic, interpolated timing lets pa_stream_get_latency answer at every read.
    // PA_STREAM_ADJUST_LATENCY makes the server honour the small fragment size.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(monitor.stream, "@DEFAULT_MONITOR@", &attr, flags) != 0) {
        *why = "the server has no monitor to record";
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(monitor.stream);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state)) {
            *why = std::string("cannot record the monitor (") + pa_strerror(pa_context_errno(monitor.context)) + ")";
            return false;
        }
        pa_threaded_mainloop_wait(monitor.loop);
    }
}

}  // namespace

bool monitorStart(std::string* why) {
    monitor = Monitor{};
    monitor.loop = pa_threaded_mainloop_new();
    if (monitor.loop == nullptr) {
        *why = "no PulseAudio main loop";
        return false;
    }
    monitor.context = pa_context_new(pa_threaded_mainloop_get_api(monitor.loop), "ombix sync probe");
    // The loop must be running before connect, because connect waits on callbacks that the loop
    // thread delivers.
    if (monitor.context == nullptr || pa_threaded_mainloop_start(monitor.loop) != 0) {
        *why = "no PulseAudio context";
        release();
        return false;
    }
    pa_threaded_mainloop_lock(monitor.loop);
    const bool ok = connect(why);
    pa_threaded_mainloop_unlock(monitor.loop);
    if (!ok) release();
    return ok;
}

Recording monitorStop() {
    if (monitor.loop != nullptr) {
        pa_threaded_mainloop_lock(monitor.loop);
        // Disconnecting under the lock keeps the loop thread from reading mid-change. After a
        // failed start the loop is null and only release runs, which leaves an empty recording.
        if (monitor.stream != nullptr) pa_stream_disconnect(monitor.stream);
        pa_threaded_mainloop_unlock(monitor.loop);
    }
    release();
    return std::move(monitor.recording);
}

int64_t playedAt(const Recording& recording, size_t index) {
    const MonitorStretch* nearest = nullptr;
    // Finds the last stretch starting at or before index, and relies on the stretches being in
    // ascending order.
    for (const MonitorStretch& s : recording.stretches) {
        if (s.first > index) break;
        nearest = &s;
    }
    if (nearest == nullptr) return -1;
    const double seconds = static_cast<double>(index - nearest->first) / static_cast<double>(musicSampleRate);
    // Counts on from that stretch's stamp at the music's rate. If the rate were 48000, an index
    // 480 samples past the stretch's first sample would add 10 ms.
    return nearest->at + static_cast<int64_t>(seconds * 1e9);
}
