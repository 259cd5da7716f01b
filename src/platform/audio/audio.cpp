/*
 * Routes the music through one audio backend and keeps a single shared state holding the decoder,
 * the play flag and the latest position read. The calls run in order: audioSetBackend if wanted,
 * then audioOpen, then audioOpenStream, then playing, seeking and position reads, and finally
 * audioClose. Positions are byte offsets into the decoded PCM. Seeks round them down to whole
 * sample frames and cap them at the decoded length.
 */
#include "audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decoder.h"

namespace {

struct AudioState {
    // Until audioSetBackend is called, the wall clock is the chosen backend.
    const AudioBackend* chosen = &wallClockAudio();
    AudioFallback fallback = AudioFallback::none;
    const AudioBackend* backend = nullptr;  // the one open, null before audioOpen
    bool streamOpen = false;
    bool playing = false;
    PcmDecoder decoder{};  // the library's own: the window, the reads of PCM, the length
    uint64_t lastRead = 0;  // the latest position read on a running clock, which no read undercuts
};

AudioState state;

// Rounds down to a multiple of the frame size; were a frame 4 bytes, 1003 would become 1000.
uint64_t wholeSampleFrames(uint64_t position) {
    return position / musicBytesPerSampleFrame * musicBytesPerSampleFrame;
}

}  // namespace

void audioSetBackend(const AudioBackend& backend, AudioFallback fallback) {
    state.chosen = &backend;
    state.fallback = fallback;
}

// Before audioOpen this reports the chosen backend. Afterwards it reports the one actually opened,
// which after a fallback is the wall clock.
const AudioBackend& audioBackendInUse() { return state.backend != nullptr ? *state.backend : *state.chosen; }

const char* audioCheckLibraries() {
    if (const char* why = decoderCheckLibrary()) return why;
    return state.chosen->checkLibraries != nullptr ? state.chosen->checkLibraries() : nullptr;
}

bool audioOpen() {
    // A repeated call keeps the backend already open and does not reopen it.
    if (state.backend != nullptr) return true;
    const bool fallBack = state.fallback == AudioFallback::wallClock;
    std::string why;
    if (state.chosen->open(fallBack, &why)) {
        state.backend = state.chosen;
        return true;
    }
    if (!fallBack) return false;
    std::fprintf(stderr, "audio: %s; the music plays silently, timed by the wall clock\n", why.c_str());
    const AudioBackend& wall = wallClockAudio();
    // The wall clock is opened with no fallback of its own; if it fails too, audioOpen fails.
    if (!wall.open(false, &why)) return false;
    state.backend = &wall;
    return true;
}

void audioStart() {
    if (state.backend != nullptr) state.backend->start();
}

AudioError audioOpenStream(const void* mp3, uint32_t bytes) {
    if (state.backend == nullptr) return audioErrorNotOpen;
    if (state.streamOpen) return audioErrorBusy;
    if (mp3 == nullptr || bytes == 0) return audioErrorFormat;
    AudioError error = audioErrorNone;
    if (!openDecoder(&state.decoder, static_cast<const uint8_t*>(mp3), bytes, &error)) return error;
    if (!state.backend->attach(state.decoder, &error)) {
        // The decoder is closed again so that streamOpen stays false and a later audioOpenStream
        // can try again.
        closeDecoder(&state.decoder);
        return error;
    }
    state.streamOpen = true;
    return audioErrorNone;
}

uint32_t audioLength() { return state.streamOpen ? static_cast<uint32_t>(state.decoder.length) : audioInvalid; }

void audioPlayFrom(uint32_t position) {
    if (!state.streamOpen) return;
    state.backend->seek(std::min<uint64_t>(wholeSampleFrames(position), state.decoder.length));
    // Clearing lastRead lets the reported position go back to the new start; otherwise a backward
    // seek would be held at the old maximum.
    state.lastRead = 0;
    state.backend->play();
    state.playing = true;
}

uint32_t audioPositionHeard() { return audioPositionHeardIn(0); }

uint32_t audioPositionHeardIn(uint64_t microseconds) {
    if (!state.streamOpen) return audioInvalid;
    const uint64_t now = state.backend->positionHeard();
    // The host moves the stepped clock; it has no later position to tell.
    if (state.backend->advanceTo != nullptr) return static_cast<uint32_t>(now);
    uint64_t ahead = now;
    if (state.playing) {
        // Looks ahead by the given time in bytes, rounded down to whole frames. Were the rate
        // 176400 bytes per second, 10000 microseconds would add 1764 bytes.
        ahead += wholeSampleFrames(microseconds * musicBytesPerSecond / 1000000u);
        ahead = std::min(ahead, state.decoder.length);
    }
    // Across reads on a running clock, the position reported never moves backwards.
    state.lastRead = std::max(state.lastRead, ahead);
    return static_cast<uint32_t>(state.lastRead);
}

void audioSampleWindow(int16_t* window, int samples, uint64_t microseconds) {
    if (!state.streamOpen) return;
    const size_t bytes = static_cast<size_t>(samples) * sizeof(int16_t);
    uint8_t* out = reinterpret_cast<uint8_t*>(window);
    // While the music is stopped, the window is filled with silence.
    if (state.playing) readPcm(&state.decoder, audioPositionHeardIn(microseconds), out, bytes);
    else std::memset(out, 0, bytes);
}

void audioSeek(uint32_t position) {
    if (!state.streamOpen) return;
    state.backend->seek(std::min<uint64_t>(wholeSampleFrames(position), state.decoder.length));
    state.lastRead = 0;
}

uint32_t audioReadPcm(uint32_t position, void* buffer, uint32_t bytes) {
    if (!state.streamOpen) return audioInvalid;
    readPcm(&state.decoder, position, static_cast<uint8_t*>(buffer), bytes);
    return bytes;
}

bool audioAdvance(uint32_t bytes) {
    // Only a backend with advanceTo, a stepped clock, can be moved by the host. For any other
    // backend this returns false.
    if (!state.streamOpen || state.backend->advanceTo == nullptr) return false;
    return state.backend->advanceTo(state.backend->positionHeard() + bytes);
}

void audioClose() {
    if (state.streamOpen) {
        // The backend is detached before its decoder is closed.
        state.backend->detach();
        closeDecoder(&state.decoder);
        state.streamOpen = false;
        state.playing = false;
        state.lastRead = 0;
    }
    // The backend is closed and cleared even when no stream was open, so that audioOpen can open
    // again.
    if (state.backend != nullptr) state.backend->close();
    state.backend = nullptr;
}

uint32_t audioMeasureLength(const void* mp3, uint32_t bytes) {
    if (mp3 == nullptr || bytes == 0) return audioInvalid;
    // A decoder local to this call, so measuring leaves the open stream untouched.
    PcmDecoder decoder{};
    AudioError error = audioErrorNone;
    if (!openDecoder(&decoder, static_cast<const uint8_t*>(mp3), bytes, &error)) return audioInvalid;
    // openDecoder refuses a length beyond the 32-bit positions.
    const uint32_t length = static_cast<uint32_t>(decoder.length);
    closeDecoder(&decoder);
    return length;
}
