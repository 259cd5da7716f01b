// Random access to the decoded sound of an MP3 held in memory: libmpg123 behind a reader that sees
// only the bytes it was given, 16-bit stereo at 44,100 Hz, positions in bytes of that sound.
// One decoder belongs to one thread; the device's callback and the host each have their own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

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

// Opens data[0, size) and scans every frame once for the exact length. Returns false with an
// audio error code when the bytes do not decode to 44,100 Hz sound or memory runs out.
bool openDecoder(PcmDecoder* decoder, const uint8_t* data, size_t size, int32_t* error);

// Opens a second decoder over the same bytes, reusing the first one's frame index and length
// instead of scanning again.
bool openDecoderLike(PcmDecoder* decoder, const PcmDecoder* model, int32_t* error);

void closeDecoder(PcmDecoder* decoder);

// Writes the sound at bytes [position, position + bytes) to out, silence past the end. Sequential
// and slightly overlapping reads decode forward; anything else seeks, sample-exact.
void readPcm(PcmDecoder* decoder, uint64_t position, uint8_t* out, size_t bytes);
