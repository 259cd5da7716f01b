// The server latency through libpulse, for SDL's pulseaudio and pipewire drivers (PipeWire answers
// the PulseAudio protocol too). Our stream is the sink input of this process; its buffer latency plus
// its sink's latency is how far behind the sound handed over lies the sound being heard.
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "backends.h"
#include "serverlatency.h"

namespace {

constexpr pa_usec_t askEvery = 50000;  // microseconds between questions
constexpr int64_t connectNanoseconds = 2000000000;

struct Watch {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* timer = nullptr;
    ServerLatencyNote note = nullptr;
    uint32_t sinkInput = PA_INVALID_INDEX;
    bool searching = false;  // the search for our sink input is under way
};

Watch watch;

bool ours(const pa_sink_input_info* info) {
    const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    return pid != nullptr && std::strtol(pid, nullptr, 10) == static_cast<long>(getpid());
}

void onFound(pa_context*, const pa_sink_input_info* info, int eol, void*) {
    if (eol != 0) {
        watch.searching = false;
        pa_threaded_mainloop_signal(watch.loop, 0);
        return;
    }
    if (info != nullptr && watch.sinkInput == PA_INVALID_INDEX && ours(info)) watch.sinkInput = info->index;
}

void onAnswer(pa_context*, const pa_sink_input_info* info, int eol, void*) {
    if (eol != 0 || info == nullptr) return;
    watch.note(info->buffer_usec + info->sink_usec);
}

void ask(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void*) {
    if (pa_operation* op = pa_context_get_sink_input_info(watch.context, watch.sinkInput, onAnswer, nullptr)) {
        pa_operation_unref(op);
    }
    pa_context_rttime_restart(watch.context, event, pa_rtclock_now() + askEvery);
}

void onState(pa_context*, void*) { pa_threaded_mainloop_signal(watch.loop, 0); }

// With the loop locked: waits for the context to be ready, or to fail, or for the time to pass.
bool connected() {
    const int64_t until = monotonicNanoseconds() + connectNanoseconds;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(watch.context);
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state) || monotonicNanoseconds() > until) return false;
        pa_threaded_mainloop_wait(watch.loop);
    }
}

bool findStream() {
    watch.searching = true;
    pa_operation* op = pa_context_get_sink_input_info_list(watch.context, onFound, nullptr);
    if (op == nullptr) return false;
    while (watch.searching && PA_CONTEXT_IS_GOOD(pa_context_get_state(watch.context))) {
        pa_threaded_mainloop_wait(watch.loop);
    }
    pa_operation_unref(op);
    return watch.sinkInput != PA_INVALID_INDEX;
}

}  // namespace

bool serverLatencyWatch(const char* driver, ServerLatencyNote note) {
    const std::string name = driver != nullptr ? driver : "";
    if (name != "pulseaudio" && name != "pipewire") return false;
    watch = Watch{};
    watch.note = note;
    watch.loop = pa_threaded_mainloop_new();
    if (watch.loop == nullptr) return false;
    watch.context = pa_context_new(pa_threaded_mainloop_get_api(watch.loop), "ombix latency");
    bool found = false;
    if (watch.context != nullptr && pa_threaded_mainloop_start(watch.loop) == 0) {
        pa_threaded_mainloop_lock(watch.loop);
        pa_context_set_state_callback(watch.context, onState, nullptr);
        found = pa_context_connect(watch.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0 && connected() &&
                findStream();
        if (found) watch.timer = pa_context_rttime_new(watch.context, pa_rtclock_now(), ask, nullptr);
        found = found && watch.timer != nullptr;
        pa_threaded_mainloop_unlock(watch.loop);
    }
    if (!found) serverLatencyStop();
    return found;
}

void serverLatencyStop() {
    if (watch.loop == nullptr) return;
    pa_threaded_mainloop_lock(watch.loop);
    if (watch.timer != nullptr) pa_threaded_mainloop_get_api(watch.loop)->time_free(watch.timer);
    if (watch.context != nullptr) pa_context_disconnect(watch.context);
    pa_threaded_mainloop_unlock(watch.loop);
    pa_threaded_mainloop_stop(watch.loop);
    if (watch.context != nullptr) pa_context_unref(watch.context);
    pa_threaded_mainloop_free(watch.loop);
    watch = Watch{};
}
