#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets.h"
#include "shortpackets.h"

thread_local uint8_t* flxFrame = nullptr;
thread_local int32_t flxWidth = 0;
thread_local int32_t flxHeight = 0;
thread_local uint8_t flxPalette[768];
thread_local uint8_t* const paletteRed = flxPalette;
thread_local uint8_t* const paletteGreen = flxPalette + 256;
thread_local uint8_t* const paletteBlue = flxPalette + 512;

namespace {

constexpr size_t fileHeaderSize = 128;
constexpr size_t frameHeaderSize = 16;
constexpr size_t chunkHeaderSize = 6;
constexpr size_t slotBytes = flxSlotPixels * sizeof(PackedColor);
constexpr size_t unbounded = SIZE_MAX;
constexpr int exitBrunError = 1;
constexpr int exitNoSlotMemory = 2989;

// The forms the show calls trust its media: a corrupt byte run ends the program with status 1 and
// missing slot memory with 2989. The Sized forms, for files and fuzzing, answer with a failure
// instead, and bound a clip's slot memory by what its input can describe and by flxMaxSlotBytes.
enum class Form { show, sized };

// How a payload or a frame's chunks decoded: whole, cut short by the end of their bytes (what was
// decoded up to there stays), or corrupt (a byte-run packet of count 0).
enum class Decoded { whole, cutShort, corrupt };

// The bytes of one payload still to be read. Counting down what is left, rather than comparing
// against an end pointer, lets the trusting forms pass an unbounded size.
struct Input {
    const uint8_t* p;
    size_t left;

    bool has(size_t n) const { return left >= n; }
    // Whether n bytes may be read ahead of what the chunk needs: only when the end is known.
    bool hasSpare(size_t n, size_t size) const { return size != unbounded && left >= n; }
    uint8_t byte() {
        --left;
        return *p++;
    }
    uint16_t u16() {
        const uint16_t v = readU16(p);
        p += 2;
        left -= 2;
        return v;
    }
    void skip(size_t n) {
        p += n;
        left -= n;
    }
};

// Copies and fills here are a few bytes each, millions of times per clip: fixed-size moves the
// compiler inlines beat a library call per packet.
inline void copyBytes(uint8_t* to, const uint8_t* from, size_t n) {
    if (n >= 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n >= 2) {
        uint16_t head, tail;
        std::memcpy(&head, from, 2);
        std::memcpy(&tail, from + n - 2, 2);
        std::memcpy(to, &head, 2);
        std::memcpy(to + n - 2, &tail, 2);
    } else if (n == 1) {
        *to = *from;
    }
}

// Writes n bytes repeating an 8-byte pattern whose every even-length prefix is whole pixel pairs
// (or a pattern of one byte value).
inline void fillPattern(uint8_t* to, size_t n, uint64_t pattern) {
    for (; n >= 8; n -= 8, to += 8) {
        std::memcpy(to, &pattern, 8);
    }
    if (n & 4) {
        std::memcpy(to, &pattern, 4);
        to += 4;
    }
    if (n & 2) {
        std::memcpy(to, &pattern, 2);
        to += 2;
    }
    if (n & 1) {
        *to = static_cast<uint8_t>(pattern);
    }
}

inline uint64_t bytePattern(uint8_t v) {
    return v * 0x0101010101010101ull;
}

inline uint64_t pairPattern(uint8_t a, uint8_t b) {
    return (a | (static_cast<uint64_t>(b) << 8)) * 0x0001000100010001ull;
}

// n bytes at column x of a line, cut at the line's end.
inline size_t cut(int lineLength, int x, size_t n) {
    return x < lineLength ? std::min(n, static_cast<size_t>(lineLength - x)) : 0;
}

inline void fillCut(uint8_t* line, int lineLength, int x, int n, uint64_t pattern) {
    fillPattern(line + x, cut(lineLength, x, static_cast<size_t>(n)), pattern);
}

inline void copyCut(uint8_t* line, int lineLength, int x, int n, const uint8_t* from) {
    copyBytes(line + x, from, cut(lineLength, x, static_cast<size_t>(n)));
}

// A literal of n bytes at column x, cut at the line's end; the input moves past it. One that runs
// past the input copies what there is and answers false: the clip ends there.
inline bool copyLiteral(Input& in, uint8_t* line, int lineLength, int x, size_t n) {
    if (!in.has(n)) {
        copyCut(line, lineLength, x, static_cast<int>(in.left), in.p);
        return false;
    }
    copyCut(line, lineLength, x, static_cast<int>(n), in.p);
    in.skip(n);
    return true;
}

uint8_t* lineAt(uint8_t* frame, int line, int lineLength) {
    return frame + static_cast<size_t>(line) * static_cast<size_t>(lineLength);
}

}  // namespace

int flxPaletteChunkSized(const uint8_t* payload, size_t size, int shift) {
    Input in{payload, size};
    if (!in.has(2)) {
        return 0;
    }
    const int packets = in.u16();
    int index = 0;
    for (int packet = 0; packet < packets; ++packet) {
        if (!in.has(2)) {
            return 0;
        }
        index = (index + in.byte()) % 256;
        int count = in.byte();
        if (count == 0) {
            count = 256;
        }
        for (int j = 0; j < count; ++j, ++index) {
            if (!in.has(3)) {
                return 0;
            }
            const uint8_t red = in.byte();
            const uint8_t green = in.byte();
            const uint8_t blue = in.byte();
            // Within a packet the index does not wrap: entries past 255 are dropped, their
            // triples still read so the next packet starts where it should.
            if (index < 256) {
                paletteRed[index] = static_cast<uint8_t>(red << shift);
                paletteGreen[index] = static_cast<uint8_t>(green << shift);
                paletteBlue[index] = static_cast<uint8_t>(blue << shift);
            }
        }
    }
    return 1;
}

int flxPaletteChunk(const uint8_t* payload, int shift) {
    return flxPaletteChunkSized(payload, unbounded, shift);
}

namespace {

Decoded byteRun(const uint8_t* payload, size_t size, uint8_t* frame, int lineCount,
                int lineLength) {
    Input in{payload, size};
    for (int y = 0; y < lineCount; ++y) {
        uint8_t* line = lineAt(frame, y, lineLength);
        if (!in.has(1)) {
            return Decoded::cutShort;
        }
        const int packets = in.byte();
        int x = 0;
        for (int packet = 0; packet < packets; ++packet) {
            if (!in.has(1)) {
                return Decoded::cutShort;
            }
            const int c = static_cast<int8_t>(in.byte());
            if (c > 0) {
                if (!in.has(1)) {
                    return Decoded::cutShort;
                }
                fillCut(line, lineLength, x, c, bytePattern(in.byte()));
                x += c;
            } else if (c < 0) {
                const int n = -c;
                if (!copyLiteral(in, line, lineLength, x, static_cast<size_t>(n))) {
                    return Decoded::cutShort;
                }
                x += n;
            } else {
                return Decoded::corrupt;
            }
        }
    }
    return Decoded::whole;
}

[[noreturn]] void endOnBrunError() {
    std::printf("Error in brun chunk!\n");
    std::exit(exitBrunError);
}

}  // namespace

int flxByteRunSized(const uint8_t* payload, size_t size, uint8_t* frame, int lineCount,
                    int lineLength) {
    return byteRun(payload, size, frame, lineCount, lineLength) == Decoded::whole ? 1 : 0;
}

int flxByteRun(const uint8_t* payload, uint8_t* frame, int lineCount, int lineLength) {
    if (byteRun(payload, unbounded, frame, lineCount, lineLength) == Decoded::corrupt) {
        endOnBrunError();
    }
    return 1;
}

int flxDeltaLinesSized(const uint8_t* payload, size_t size, uint8_t* frame, int lineCount,
                       int lineLength) {
    Input in{payload, size};
    if (!in.has(4)) {
        return 0;
    }
    const int firstLine = in.u16();
    const int changedLines = in.u16();
    int decoded = 0;
    // Lines above firstLine are left untouched and read nothing.
    for (int y = firstLine; y < lineCount && decoded < changedLines; ++y, ++decoded) {
        uint8_t* line = lineAt(frame, y, lineLength);
        if (!in.has(1)) {
            return 0;
        }
        const int packets = in.byte();
        int x = 0;
        for (int packet = 0; packet < packets; ++packet) {
            if (!in.has(2)) {
                return 0;
            }
            x += in.byte();
            const int c = static_cast<int8_t>(in.byte());
            if (c >= 0) {
                if (!copyLiteral(in, line, lineLength, x, static_cast<size_t>(c))) {
                    return 0;
                }
                x += c;
            } else {
                if (!in.has(1)) {
                    return 0;
                }
                fillCut(line, lineLength, x, -c, bytePattern(in.byte()));
                x += -c;
            }
        }
    }
    return 1;
}

int flxDeltaLines(const uint8_t* payload, uint8_t* frame, int lineCount, int lineLength) {
    return flxDeltaLinesSized(payload, unbounded, frame, lineCount, lineLength);
}

int flxDeltaWordsSized(const uint8_t* payload, size_t size, uint8_t* frame, int lineCount,
                       int lineLength) {
    Input in{payload, size};
    if (!in.has(2)) {
        return 0;
    }
    const int linesWithPackets = in.u16();
    int decoded = 0;
    int y = 0;
    while (y < lineCount && decoded < linesWithPackets) {
        if (!in.has(2)) {
            return 0;
        }
        const unsigned word = in.u16();
        if (word > 32768) {
            // A line skip: this line and the next 65535 - word stay as they are, and the next
            // word belongs to the line after them. 0x8000 itself is a packet count.
            y += static_cast<int>(65536 - word);
            continue;
        }
        uint8_t* line = lineAt(frame, y, lineLength);
        int x = 0;
        for (unsigned packet = 0; packet < word; ++packet) {
            if (!in.has(2)) {
                return 0;
            }
            x += in.byte();
            const int c = static_cast<int8_t>(in.byte());
            const bool room = x + 16 <= lineLength;
            if (c >= 0) {
                const size_t n = 2 * static_cast<size_t>(c);
                if (room && n <= 16 && in.hasSpare(16, size)) {
                    copyShort(line + x, in.p, n);
                    in.skip(n);
                } else if (!copyLiteral(in, line, lineLength, x, n)) {
                    return 0;
                }
                x += static_cast<int>(n);
            } else {
                if (!in.has(2)) {
                    return 0;
                }
                const uint8_t a = in.byte();
                const uint8_t b = in.byte();
                const size_t n = 2 * static_cast<size_t>(-c);
                if (room && n <= 16) {
                    fillShort(line + x, static_cast<uint16_t>(a | (b << 8)), n);
                } else {
                    fillCut(line, lineLength, x, static_cast<int>(n), pairPattern(a, b));
                }
                x += static_cast<int>(n);
            }
        }
        ++decoded;
        ++y;
    }
    return 1;
}

int flxDeltaWords(const uint8_t* payload, uint8_t* frame, int lineCount, int lineLength) {
    return flxDeltaWordsSized(payload, unbounded, frame, lineCount, lineLength);
}

namespace {

// The chunks of one frame. cutShort: a chunk's header or size runs past `size` bytes (or a chunk
// claims fewer than its own header bytes); corrupt: a byte run of the Sized form holds a packet of
// count 0 (the show's form ends the program there). Either way the chunks before it stay decoded.
Decoded decodeChunks(const uint8_t* data, size_t size, int chunkCount, int verbose, Form form) {
    size_t at = 0;
    for (int i = 0; i < chunkCount; ++i) {
        if (size - at < chunkHeaderSize) {
            return Decoded::cutShort;
        }
        const uint8_t* chunk = data + at;
        const uint32_t chunkSize = readU32(chunk);
        const unsigned type = readU16(chunk + 4);
        if (verbose != 0) {
            std::printf("chunk %d of type 0x%X and size %ld\n", i, type, static_cast<long>(chunkSize));
        }
        if (chunkSize < chunkHeaderSize || chunkSize > size - at) {
            return Decoded::cutShort;
        }
        const uint8_t* payload = chunk + chunkHeaderSize;
        const size_t payloadSize = chunkSize - chunkHeaderSize;
        switch (type) {
        case 4:
            flxPaletteChunkSized(payload, payloadSize, 0);
            break;
        case 11:
            flxPaletteChunkSized(payload, payloadSize, 2);
            break;
        case 15:
            if (byteRun(payload, payloadSize, flxFrame, flxHeight, flxWidth) == Decoded::corrupt) {
                if (form == Form::show) {
                    endOnBrunError();
                }
                return Decoded::corrupt;
            }
            break;
        case 12:
            flxDeltaLinesSized(payload, payloadSize, flxFrame, flxHeight, flxWidth);
            break;
        case 7:
            flxDeltaWordsSized(payload, payloadSize, flxFrame, flxHeight, flxWidth);
            break;
        default:
            std::fprintf(stderr, "unknown chunk type 0x%X -- chunk ignored\n", type);
            break;
        }
        at += chunkSize;
    }
    return Decoded::whole;
}

}  // namespace

int flxDecodeChunksSized(const uint8_t* data, size_t size, int chunkCount, int verbose) {
    return decodeChunks(data, size, chunkCount, verbose, Form::sized) == Decoded::whole ? 1 : 0;
}

int flxDecodeChunks(const uint8_t* data, int chunkCount, int verbose) {
    return decodeChunks(data, unbounded, chunkCount, verbose, Form::show) == Decoded::whole ? 1 : 0;
}

int flxConvertFrame(const uint8_t* frame, const uint8_t* palette, int width, int height, int slot,
                    FlxClip* clip) {
    if (slot < 0 || slot >= clip->slotCount) {
        return 1;
    }
    PackedColor* out = clip->slots + static_cast<size_t>(slot) * flxSlotPixels;
    if (width != flxSlotWidth) {
        std::printf("Crap out dude!\n");
        std::fill(out, out + flxSlotPixels, 0);
        return 1;
    }
    PackedColor colors[256];
    for (int i = 0; i < 256; ++i) {
        colors[i] = (static_cast<PackedColor>(palette[i]) << 16) |
                    (static_cast<PackedColor>(palette[256 + i]) << 8) | palette[512 + i];
    }
    const int lines = std::clamp(height, 0, flxSlotHeight);
    const size_t pixels = static_cast<size_t>(lines) * flxSlotWidth;
    // Eight indices per load: this loop touches every pixel of every frame.
    for (size_t i = 0; i < pixels; i += 8) {
        uint64_t v;
        std::memcpy(&v, frame + i, 8);
        for (int k = 0; k < 8; ++k) {
            out[i + k] = colors[(v >> (8 * k)) & 0xFF];
        }
    }
    std::fill(out + pixels, out + flxSlotPixels, 0);
    return 1;
}

namespace {

// The slot memory of a clip being loaded. The show's form takes all of it before decoding; the
// Sized form starts small and doubles as frames are decoded, so that an image that gives up after
// a few frames costs a few slots, whatever its header announced.
struct Slots {
    FlxClip* clip;
    size_t capacity;  // slots the memory holds
    size_t limit;     // slots the clip may have
};

constexpr size_t firstSlots = 2;

// A block of slot memory and the slots it holds.
struct SlotBlock {
    PackedColor* slots;
    size_t capacity;
};

// One block kept from a release for the next load on this thread. A tool that loads, inspects and
// releases clip after clip (the media inspector, the fuzz target) would otherwise take fresh pages
// for every clip from an allocator that maps large blocks anew each time (the address
// sanitizer's, Windows' heap), and the system zeroing them costs more than decoding the frames.
// It goes with its thread.
struct KeptBlock {
    SlotBlock block{};
    ~KeptBlock() { std::free(block.slots); }
};
thread_local KeptBlock kept;

// The frame buffer goes with its thread too, or every decoding thread that ends would leave its
// buffer behind.
struct FrameOwner {
    bool owns = false;
    ~FrameOwner() {
        if (owns) {
            std::free(flxFrame);
            flxFrame = nullptr;
        }
    }
};
thread_local FrameOwner frameOwner;

// Memory for at least `capacity` slots, its contents undefined: the kept block when it is large
// enough, else a new one. Null slots when the memory cannot be had.
SlotBlock takeSlots(size_t capacity) {
    if (kept.block.slots != nullptr && kept.block.capacity >= capacity) {
        const SlotBlock block = kept.block;
        kept.block = SlotBlock{};
        return block;
    }
    return SlotBlock{static_cast<PackedColor*>(std::malloc(capacity * slotBytes)), capacity};
}

// Room for slot k; false when the memory cannot be had.
bool reserveSlot(Slots& s, size_t k) {
    if (k < s.capacity) {
        return true;
    }
    if (k >= s.limit) {
        return false;
    }
    const size_t capacity = std::min(std::max(2 * s.capacity, k + 1), s.limit);
    void* grown = std::realloc(s.clip->slots, capacity * slotBytes);
    if (grown == nullptr) {
        return false;
    }
    s.clip->slots = static_cast<PackedColor*>(grown);
    s.clip->slotCapacity = static_cast<int32_t>(capacity);
    s.capacity = capacity;
    return true;
}

FlxClip* loadClip(const uint8_t* source, size_t size, Form form) {
    if (size < fileHeaderSize) {
        std::fprintf(stderr, "flx: an image of %zu bytes is shorter than its 128-byte header\n", size);
        return nullptr;
    }
    uint8_t header[fileHeaderSize];
    const uint8_t* p = memRead(header, fileHeaderSize, 1, source);
    size_t left = size - fileHeaderSize;
    const int frames = readU16(header + 6);
    const int width = readU16(header + 8);
    const int height = readU16(header + 10);
    if (width > flxSlotWidth || height > flxSlotHeight) {
        std::fprintf(stderr, "flx: a clip of %d x %d does not fit a 320 x 240 slot and is refused\n",
                     width, height);
        return nullptr;
    }
    // Every frame takes at least its 16-byte header. The show's form keeps what a short input can
    // fill; the Sized form refuses a header that announces more, and a clip past the slot limit,
    // before it takes any memory.
    size_t slots = std::min<size_t>(frames, left / frameHeaderSize) + 1;
    if (form == Form::sized) {
        slots = static_cast<size_t>(frames) + 1;
        if (static_cast<size_t>(frames) > left / frameHeaderSize) {
            std::fprintf(stderr,
                         "flx: %d frames do not fit in the %zu bytes after the header (16 bytes "
                         "each at least); the clip is refused\n",
                         frames, left);
            return nullptr;
        }
        if (slots > flxMaxSlotBytes / slotBytes) {
            std::fprintf(stderr,
                         "flx: %d frames need %zu MiB of slots, more than the %zu MiB a clip may "
                         "take; the clip is refused\n",
                         frames, slots * slotBytes >> 20, flxMaxSlotBytes >> 20);
            return nullptr;
        }
    }
    flxWidth = width;
    flxHeight = height;

    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::free(flxFrame);
    flxFrame = static_cast<uint8_t*>(std::malloc(std::max<size_t>(frameBytes, 1)));
    frameOwner.owns = true;
    size_t chunkBufferSize = frameBytes;
    uint8_t* chunkBuffer = static_cast<uint8_t*>(std::malloc(std::max<size_t>(frameBytes, 1)));
    if (flxFrame == nullptr || chunkBuffer == nullptr) {
        std::free(chunkBuffer);
        std::free(flxFrame);
        flxFrame = nullptr;
        return nullptr;
    }
    std::memset(flxFrame, 0, frameBytes);
    std::memset(flxPalette, 0, sizeof flxPalette);

    // Every slot below the final slotCount gets written, so none is cleared here.
    const SlotBlock first = takeSlots(form == Form::show ? slots : std::min(slots, firstSlots));
    FlxClip* clip = static_cast<FlxClip*>(std::malloc(sizeof(FlxClip)));
    if (clip == nullptr || first.slots == nullptr) {
        if (form == Form::show) {
            std::exit(exitNoSlotMemory);
        }
        std::fprintf(stderr, "flx: no memory for the slots of the clip\n");
        std::free(first.slots);
        std::free(clip);
        std::free(chunkBuffer);
        return nullptr;
    }
    *clip = FlxClip{width, height, static_cast<int32_t>(slots), 0, first.slots,
                    static_cast<int32_t>(first.capacity)};
    Slots slotSpace{clip, first.capacity, slots};

    int decoded = 0;
    for (int k = 1; k <= frames; ++k) {
        if (left < frameHeaderSize) {
            std::fprintf(stderr, "flx: the image ends before frame %d of %d; the clip keeps %d frames\n",
                         k, frames, decoded);
            break;
        }
        uint8_t frameHeader[frameHeaderSize];
        p = memRead(frameHeader, frameHeaderSize, 1, p);
        left -= frameHeaderSize;
        const int64_t n = static_cast<int64_t>(readU32(frameHeader)) - 16;
        const int chunkCount = readU16(frameHeader + 6);
        if (n > 0) {
            const size_t dataSize = static_cast<size_t>(n);
            if (dataSize > left) {
                std::fprintf(stderr, "flx: frame %d of %d runs past the image; the clip keeps %d frames\n",
                             k, frames, decoded);
                break;
            }
            if (dataSize > chunkBufferSize) {
                std::free(chunkBuffer);
                chunkBuffer = static_cast<uint8_t*>(std::malloc(dataSize));
                chunkBufferSize = dataSize;
                if (chunkBuffer == nullptr) {
                    flxRelease(clip);
                    return nullptr;
                }
            }
            p = memRead(chunkBuffer, dataSize, 1, p);
            left -= dataSize;
            const Decoded chunks = decodeChunks(chunkBuffer, dataSize, chunkCount, 0, form);
            if (chunks != Decoded::whole) {
                std::fprintf(stderr, "flx: %s in frame %d of %d; the clip keeps %d frames\n",
                             chunks == Decoded::corrupt ? "a byte-run packet of count 0"
                                                        : "a chunk runs past its frame",
                             k, frames, decoded);
                break;
            }
        }
        if (!reserveSlot(slotSpace, static_cast<size_t>(k))) {
            std::fprintf(stderr, "flx: no memory for slot %d; the clip keeps %d frames\n", k, decoded);
            break;
        }
        flxConvertFrame(flxFrame, flxPalette, flxWidth, flxHeight, k, clip);
        decoded = k;
    }
    std::free(chunkBuffer);

    clip->slotCount = decoded + 1;
    if (decoded >= 1) {
        std::memcpy(clip->slots, clip->slots + flxSlotPixels, slotBytes);
    } else {
        std::memset(clip->slots, 0, slotBytes);
    }
    return clip;
}

}  // namespace

FlxClip* flxLoadSized(const uint8_t* source, size_t size) {
    return loadClip(source, size, Form::sized);
}

FlxClip* flxLoad(const uint8_t* source) {
    return loadClip(source, readU32(source), Form::show);
}

void flxRelease(FlxClip* clip) {
    if (clip == nullptr) {
        return;
    }
    // The larger block is the one kept.
    const size_t capacity = static_cast<size_t>(std::max(clip->slotCapacity, 0));
    if (capacity > kept.block.capacity) {
        std::free(kept.block.slots);
        kept.block = SlotBlock{clip->slots, capacity};
    } else {
        std::free(clip->slots);
    }
    std::free(clip);
}
