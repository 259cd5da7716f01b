#include "audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "backends.h"

namespace {

struct AudioState {
    AudioBackend requested = AudioBackend::automatic;
    bool faked = false;
    AudioFake fake;

    bool initialised = false;
    bool started = false;
    AudioBackend active = AudioBackend::automatic;
    const AudioBackendOps* ops = nullptr;
    int32_t error = audioErrorNone;

    AudioStream nextHandle = 1;
    AudioStream stream = 0;  // the live stream, 0 when none
    bool playing = false;
    PcmDecoder decoder{};  // the host's: data reads and captures
};

AudioState state;

bool fail(int32_t code) {
    state.error = code;
    return false;
}

AudioStream failStream(int32_t code) {
    state.error = code;
    return 0;
}

bool succeed() {
    state.error = audioErrorNone;
    return true;
}

bool live(AudioStream stream) {
    if (stream != 0 && stream == state.stream) return true;
    return fail(audioErrorHandle);
}

bool openBackend(AudioBackend backend, const AudioBackendOps* ops, std::string* why) {
    int32_t error = audioErrorNone;
    if (!ops->open(why, &error)) return fail(error);
    state.active = backend;
    state.ops = ops;
    return true;
}

}  // namespace

void audioSelectBackend(AudioBackend backend) {
    if (state.initialised) return;
    state.requested = backend;
    state.faked = false;
}

void audioUseFake(const AudioFake& fake) {
    if (state.initialised) return;
    state.requested = AudioBackend::stepped;
    state.faked = true;
    state.fake = fake;
}

AudioBackend audioActiveBackend() { return state.initialised ? state.active : AudioBackend::automatic; }

uint32_t audioGetVersion() { return state.faked ? state.fake.version : audioVersion; }

bool audioInit(int32_t device, uint32_t rate, uint32_t, void*) {
    if (state.initialised) return fail(audioErrorAlreadyInitialised);
    if (device != audioDefaultDevice || rate != audioRate) return fail(audioErrorParameter);
    if (state.faked && state.fake.failInit) return fail(audioErrorDevice);

    std::string why;
    switch (state.requested) {
        case AudioBackend::automatic:
            deviceAcceptAnyDriver(false);
            if (!openBackend(AudioBackend::device, &deviceOps, &why)) {
                std::fprintf(stderr, "audio: %s; the music plays silently, timed by the wall clock\n", why.c_str());
                openBackend(AudioBackend::wallClock, &wallClockOps, &why);
            }
            break;
        case AudioBackend::device:
            deviceAcceptAnyDriver(true);
            if (!openBackend(AudioBackend::device, &deviceOps, &why)) return false;
            break;
        case AudioBackend::wallClock:
            openBackend(AudioBackend::wallClock, &wallClockOps, &why);
            break;
        case AudioBackend::stepped:
            openBackend(AudioBackend::stepped, &steppedOps, &why);
            break;
    }
    state.initialised = true;
    return succeed();
}

bool audioStart() {
    if (!state.initialised) return fail(audioErrorNotInitialised);
    if (!state.started) state.ops->start();
    state.started = true;
    return succeed();
}

AudioStream audioStreamCreateMemory(const void* data, uint32_t offset, uint32_t length, uint32_t) {
    if (!state.initialised) return failStream(audioErrorNotInitialised);
    if (state.stream != 0) return failStream(audioErrorBusy);
    if (data == nullptr || length == 0) return failStream(audioErrorParameter);
    if (state.faked && state.fake.streamError != audioErrorNone) return failStream(state.fake.streamError);

    int32_t error = audioErrorNone;
    const uint8_t* bytes = static_cast<const uint8_t*>(data) + offset;
    if (!openDecoder(&state.decoder, bytes, length, &error)) return failStream(error);
    if (!state.ops->attach(&state.decoder, &error)) {
        closeDecoder(&state.decoder);
        return failStream(error);
    }
    state.stream = state.nextHandle;
    state.nextHandle = state.nextHandle == 0xFFFFFFFF ? 1 : state.nextHandle + 1;
    state.playing = false;
    succeed();
    return state.stream;
}

int32_t audioErrorGetCode() { return state.error; }

uint32_t audioStreamGetLength(AudioStream stream) {
    if (!live(stream)) return audioInvalid;
    succeed();
    return static_cast<uint32_t>(state.decoder.length);
}

bool audioStreamPlay(AudioStream stream) {
    if (!live(stream)) return false;
    if (!state.playing) state.ops->play();
    state.playing = true;
    return succeed();
}

uint32_t audioChannelGetData(AudioStream stream, void* buffer, uint32_t bytes) {
    if (!live(stream)) return audioInvalid;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (state.playing) readPcm(&state.decoder, state.ops->position(), out, bytes);
    else std::memset(out, 0, bytes);
    succeed();
    return bytes;
}

uint32_t audioChannelGetPosition(AudioStream stream) {
    if (!live(stream)) return audioInvalid;
    succeed();
    return static_cast<uint32_t>(state.ops->position());
}

bool audioChannelSetPosition(AudioStream stream, uint32_t position) {
    if (!live(stream)) return false;
    const uint64_t whole = position / bytesPerSampleFrame * bytesPerSampleFrame;
    state.ops->seek(std::min<uint64_t>(whole, state.decoder.length));
    return succeed();
}

uint32_t audioStreamReadPcm(AudioStream stream, uint32_t position, void* buffer, uint32_t bytes) {
    if (!live(stream)) return audioInvalid;
    readPcm(&state.decoder, position, static_cast<uint8_t*>(buffer), bytes);
    succeed();
    return bytes;
}

bool audioAdvance(uint32_t bytes) {
    if (!state.initialised || state.active != AudioBackend::stepped) return false;
    return steppedAdvanceTo(steppedPosition() + bytes);
}

bool audioAdvanceTo(uint32_t position) {
    if (!state.initialised || state.active != AudioBackend::stepped) return false;
    return steppedAdvanceTo(position);
}

uint32_t audioMeasureLength(const void* data, uint32_t length) {
    if (data == nullptr || length == 0) return audioInvalid;
    PcmDecoder decoder{};
    int32_t error = audioErrorNone;
    if (!openDecoder(&decoder, static_cast<const uint8_t*>(data), length, &error)) return audioInvalid;
    // openDecoder refuses a length beyond the 32-bit positions.
    const uint32_t bytes = static_cast<uint32_t>(decoder.length);
    closeDecoder(&decoder);
    return bytes;
}

void audioStreamFree(AudioStream stream) {
    if (!live(stream)) return;
    state.ops->detach();
    closeDecoder(&state.decoder);
    state.stream = 0;
    state.playing = false;
    succeed();
}

void audioFree() {
    if (state.stream != 0) audioStreamFree(state.stream);
    if (state.initialised) state.ops->close();
    const AudioStream nextHandle = state.nextHandle;
    state = AudioState{};
    state.nextHandle = nextHandle;
}
