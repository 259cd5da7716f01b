#include "decoder.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr long outputRate = musicSampleRate;
constexpr uint64_t bytesPerFrame = musicBytesPerSampleFrame;

constexpr uint64_t samplesPerMpegFrame = 1152;  // Layer III
// One Layer III frame of decoded sound; the unit in which the decoder is asked for more.
constexpr size_t decodeChunk = samplesPerMpegFrame * bytesPerFrame;
// How much decoded sound is kept for reads that step back a little (the host reads the window now
// playing, then the slice of the same frame for a capture).
constexpr size_t pcmCapacity = 8 * decodeChunk;
// A read this far ahead of the decoded sound is cheaper to decode through than to seek to.
constexpr uint64_t forwardReach = 16 * decodeChunk;

// After a seek libmpg123 decodes at least this many frames before the target and throws them away.
// At 32 kbit/s a frame's data may start up to eight frames back in the bit reservoir, and the frame
// before the target must itself decode right for its overlap: nine frames make seeks sample-exact.
constexpr uint64_t seekPreframes = 9;
// The generic routine adds up each sample's sixteen products in an order that turns with its place
// in a ring of synthesis buffers: four steps a frame, back to the start when the handle is opened.
// A frame's samples thus depend, in the last bit, on its distance modulo 4 from where decoding
// began, so a seek reopens the handle and starts decoding at a frame number divisible by four,
// where decoding from the start of the stream would have the ring in the same place.
constexpr uint64_t ringPeriodFrames = 4;

ssize_t readBytes(void* handle, void* buffer, size_t count) {
    MemoryReader* reader = static_cast<MemoryReader*>(handle);
    const int64_t left = reader->size - reader->offset;
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), left));
    std::memcpy(buffer, reader->data + reader->offset, n);
    reader->offset += static_cast<int64_t>(n);
    return static_cast<ssize_t>(n);
}

off_t seekBytes(void* handle, off_t offset, int whence) {
    MemoryReader* reader = static_cast<MemoryReader*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = reader->offset;
    else if (whence == SEEK_END) base = reader->size;
    const int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || target > reader->size) return -1;
    reader->offset = target;
    return static_cast<off_t>(target);
}

void initLibrary() {
    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mpg123_init(); });
}

// Every stream is decoded with the pinned routine: it decodes the whole music in about half a second,
// 40% more than the AVX routine, still under a thousandth of a core while the show plays. The
// start-up checks that the library has it (decoderCheckLibrary).
mpg123_handle* newHandle(MemoryReader* reader, AudioError* error) {
    initLibrary();
    int status = MPG123_OK;
    mpg123_handle* handle = mpg123_new(pinnedDecoder, &status);
    if (handle == nullptr) {
        *error = audioErrorMemory;
        return nullptr;
    }
    // No gapless trimming: every frame counts 1,152 sample frames of the stream's length,
    // including a header frame that libmpg123 does not recognise and decodes as silence.
    bool ready = mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0) == MPG123_OK &&
                 mpg123_format_none(handle) == MPG123_OK;
    // 16-bit stereo at every rate, so that a stream at another rate opens (and is then refused
    // for its rate) instead of failing inside libmpg123, which reports that on standard error.
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; ready && i < rateCount; ++i) {
        ready = mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK;
    }
    ready = ready && mpg123_replace_reader_handle(handle, readBytes, seekBytes, nullptr) == MPG123_OK &&
                       mpg123_open_handle(handle, reader) == MPG123_OK;
    if (!ready) {
        mpg123_delete(handle);
        *error = audioErrorFormat;
        return nullptr;
    }
    return handle;
}

void resetPcm(PcmDecoder* decoder, uint64_t position) {
    decoder->pcmStart = position;
    decoder->pcmBytes = 0;
    decoder->exhausted = false;
}

bool startDecoder(PcmDecoder* decoder, const uint8_t* data, size_t size, AudioError* error) {
    decoder->handle = nullptr;
    decoder->reader = MemoryReader{data, static_cast<int64_t>(size), 0};
    decoder->length = 0;
    decoder->frameIndex.clear();
    decoder->indexStep = 0;
    resetPcm(decoder, 0);
    try {
        decoder->pcm.assign(pcmCapacity, 0);
    } catch (const std::bad_alloc&) {
        *error = audioErrorMemory;
        return false;
    }
    decoder->handle = newHandle(&decoder->reader, error);
    return decoder->handle != nullptr;
}

// Takes the handle's frame index, for reopening it (or a second handle) without another scan.
bool keepIndex(PcmDecoder* decoder, mpg123_handle* from) {
    off_t* offsets = nullptr;
    off_t step = 0;
    size_t fill = 0;
    if (mpg123_index(from, &offsets, &step, &fill) != MPG123_OK) return false;
    decoder->frameIndex.assign(offsets, offsets + fill);
    decoder->indexStep = step;
    return true;
}

void seekTo(PcmDecoder* decoder, uint64_t position) {
    const uint64_t sample = position / bytesPerFrame;
    resetPcm(decoder, sample * bytesPerFrame);
    const uint64_t target = sample / samplesPerMpegFrame;
    const uint64_t preframes =
        target < seekPreframes ? target : seekPreframes + (target - seekPreframes) % ringPeriodFrames;
    decoder->reader.offset = 0;
    const bool ready =
        mpg123_open_handle(decoder->handle, &decoder->reader) == MPG123_OK &&
        mpg123_set_index(decoder->handle, decoder->frameIndex.data(), decoder->indexStep, decoder->frameIndex.size()) ==
            MPG123_OK &&
        mpg123_param(decoder->handle, MPG123_PREFRAMES, static_cast<long>(preframes), 0.0) == MPG123_OK &&
        mpg123_seek(decoder->handle, static_cast<off_t>(sample), SEEK_SET) >= 0;
    if (!ready) decoder->exhausted = true;
}

// Appends one chunk of decoded sound, dropping the oldest when the store is full.
void decodeMore(PcmDecoder* decoder) {
    if (decoder->pcmBytes + decodeChunk > pcmCapacity) {
        const size_t keep = pcmCapacity - decodeChunk;
        const size_t drop = decoder->pcmBytes - keep;
        std::memmove(decoder->pcm.data(), decoder->pcm.data() + drop, keep);
        decoder->pcmStart += drop;
        decoder->pcmBytes = keep;
    }
    size_t done = 0;
    int status = MPG123_NEW_FORMAT;
    while (done == 0 && status == MPG123_NEW_FORMAT) {
        status = mpg123_read(decoder->handle, decoder->pcm.data() + decoder->pcmBytes, decodeChunk, &done);
    }
    decoder->pcmBytes += done;
    if (done == 0) decoder->exhausted = true;
}

}  // namespace

const char* decoderCheckLibrary(const char* decoderName) {
    initLibrary();
    for (const char** name = mpg123_supported_decoders(); name != nullptr && *name != nullptr; ++name) {
        if (std::strcmp(*name, decoderName) == 0) return nullptr;
    }
    static char why[96];
    std::snprintf(why, sizeof why, "libmpg123 has no %s decoder, which gives the same sound on every machine",
                  decoderName);
    return why;
}

bool openDecoder(PcmDecoder* decoder, const uint8_t* data, size_t size, AudioError* error) {
    if (!startDecoder(decoder, data, size, error)) return false;
    // Only sound at 44,100 Hz is played; libmpg123 would resample anything else only crudely.
    mpg123_frameinfo info{};
    const bool scanned = mpg123_scan(decoder->handle) == MPG123_OK &&
                         mpg123_info(decoder->handle, &info) == MPG123_OK;
    const off_t frames = scanned ? mpg123_length(decoder->handle) : 0;
    if (!scanned || info.rate != outputRate || frames <= 0 ||
        static_cast<uint64_t>(frames) * bytesPerFrame > audioLengthLimit) {
        closeDecoder(decoder);
        *error = audioErrorFormat;
        return false;
    }
    if (!keepIndex(decoder, decoder->handle)) {
        closeDecoder(decoder);
        *error = audioErrorMemory;
        return false;
    }
    decoder->length = static_cast<uint64_t>(frames) * bytesPerFrame;
    return true;
}

bool openDecoderLike(PcmDecoder* decoder, const PcmDecoder* model, AudioError* error) {
    if (!startDecoder(decoder, model->reader.data, static_cast<size_t>(model->reader.size), error)) return false;
    decoder->frameIndex = model->frameIndex;
    decoder->indexStep = model->indexStep;
    if (mpg123_set_index(decoder->handle, decoder->frameIndex.data(), decoder->indexStep, decoder->frameIndex.size()) !=
        MPG123_OK) {
        closeDecoder(decoder);
        *error = audioErrorMemory;
        return false;
    }
    decoder->length = model->length;
    return true;
}

void closeDecoder(PcmDecoder* decoder) {
    if (decoder->handle != nullptr) mpg123_delete(decoder->handle);
    decoder->handle = nullptr;
    decoder->pcm = std::vector<uint8_t>();
    decoder->frameIndex = std::vector<off_t>();
    decoder->length = 0;
    resetPcm(decoder, 0);
}

void readPcm(PcmDecoder* decoder, uint64_t position, uint8_t* out, size_t bytes) {
    while (bytes > 0) {
        if (position >= decoder->length) {
            std::memset(out, 0, bytes);
            return;
        }
        const uint64_t decodedEnd = decoder->pcmStart + decoder->pcmBytes;
        size_t n = 0;
        if (position >= decoder->pcmStart && position < decodedEnd) {
            n = static_cast<size_t>(std::min<uint64_t>({bytes, decodedEnd - position, decoder->length - position}));
            std::memcpy(out, decoder->pcm.data() + (position - decoder->pcmStart), n);
        } else if (position < decoder->pcmStart || position > decodedEnd + forwardReach) {
            seekTo(decoder, position);
        } else if (!decoder->exhausted) {
            decodeMore(decoder);
        } else {
            // The frames ran out before the scanned length: the rest is silence.
            n = static_cast<size_t>(std::min<uint64_t>(bytes, decoder->length - position));
            std::memset(out, 0, n);
        }
        out += n;
        position += n;
        bytes -= n;
    }
}
