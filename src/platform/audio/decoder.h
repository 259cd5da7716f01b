// Random access to the decoded sound of an MP3 held in memory: libmpg123 behind a reader that sees
// only the bytes it was given, 16-bit stereo at 44,100 Hz, positions in bytes of that sound.
// One decoder belongs to one thread; the device's callback and the host each have their own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio.h"

struct mpg123_handle_struct;

// libmpg123 would pick its synthesis routine by the CPU (AVX, SSE, ...), and the routines round
// differently: about one sample in a thousand differs by one, enough to move a bar or the loudness
// that steps the background clips. The generic routine gives the same samples on every machine.
constexpr const char* pinnedDecoder = "generic";

// The bytes the decoder may read: never one past size.
struct MemoryReader {
    const uint8_t* data;
    int64_t size;
    int64_t offset;
};

struct PcmDecoder {
    mpg123_handle_struct* handle;
    MemoryReader reader;
    uint64_t length;           // bytes of decoded sound, from a full scan of the frames
    std::vector<off_t> frameIndex;  // where frames start, from that scan: seeks reopen the handle
    off_t indexStep;                // frames between two entries
    std::vector<uint8_t> pcm;  // the sound decoded last: bytes [pcmStart, pcmStart + pcmBytes)
    uint64_t pcmStart;
    size_t pcmBytes;
    bool exhausted;            // the decoder has nothing more to give before length
};

// Whether libmpg123 as found at run time has the decoder every stream is opened with: null when it
// has, else the reason in one line. decoderName is that decoder's, or another for a test.
const char* decoderCheckLibrary(const char* decoderName = pinnedDecoder);

// Opens data[0, size) and scans every frame once for the exact length. Returns false with an
// audio error code when the bytes do not decode to 44,100 Hz sound or memory runs out.
bool openDecoder(PcmDecoder* decoder, const uint8_t* data, size_t size, AudioError* error);

// Opens a second decoder over the same bytes, reusing the first one's frame index and length
// instead of scanning again.
bool openDecoderLike(PcmDecoder* decoder, const PcmDecoder* model, AudioError* error);

void closeDecoder(PcmDecoder* decoder);

// Writes the sound at bytes [position, position + bytes) to out, silence past the end. Sequential
// and slightly overlapping reads decode forward; anything else seeks, sample-exact.
void readPcm(PcmDecoder* decoder, uint64_t position, uint8_t* out, size_t bytes);
