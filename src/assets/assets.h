// Asset decoders: FLC animations into FlxClip pictures, i2a streams into LineObjects, TGA pictures
// into ImageBlocks, and the memRead helper they walk their input with.
//
// Each decoder trusts its input in the form the show calls, and has a "Sized" form that knows
// where its input ends, for files and fuzzing: it reads nothing past that end, writes nothing
// outside the frame, the slots or the palette, takes no more memory than its input can describe,
// and answers bad input with a refusal or a failure, never by ending the program. Well-formed
// input decodes the same either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared.h"

// Copies size x count bytes from source to destination; returns source advanced past them.
const uint8_t* memRead(void* destination, size_t size, size_t count, const uint8_t* source);

// The little-endian value of the 2 or 4 bytes at p, read byte by byte (no alignment needed).
inline uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// ---- FLC animations ----------------------------------------------------------------------------

// A decoded animation. Slot k is a 320x240 picture of 0x00RRGGBB pixels starting at pixel
// k * flxSlotPixels of `slots`; slot k (1..frames) holds frame k of the file.
constexpr int flxSlotWidth = 320;
constexpr int flxSlotHeight = 240;
constexpr int flxSlotPixels = flxSlotWidth * flxSlotHeight;

struct FlxClip {
    int32_t width;
    int32_t height;
    int32_t slotCount;    // frames + 1
    int32_t currentSlot;  // 0 after loading; the scenes advance and wrap it
    PackedColor* slots;
    int32_t slotCapacity;  // slots the memory holds (slotCount and up): the loaders' bookkeeping
};

// Decoder state shared by all loads, valid during one load. flxFrame holds the current frame as
// palette indices, flxWidth x flxHeight bytes; it lives until the next load replaces it. Each
// thread has its own, so that clips can be decoded side by side.
extern thread_local uint8_t* flxFrame;
extern thread_local int32_t flxWidth;
extern thread_local int32_t flxHeight;
// The palette: three tables of 256 levels 0..255, red, green then blue, in one block of 768 bytes.
extern thread_local uint8_t flxPalette[768];
extern thread_local uint8_t* const paletteRed;
extern thread_local uint8_t* const paletteGreen;
extern thread_local uint8_t* const paletteBlue;

// The most slot memory flxLoadSized gives one clip: 873 slots (872 frames), far above the largest
// clip of the show (87 slots, 27 MB).
constexpr size_t flxMaxSlotBytes = size_t{256} << 20;

// Decodes every frame of the FLC image at source into a new clip. Slot 0 holds a copy of frame 1
// (black for a clip of 0 frames), so a clip that starts over shows no black flash. Returns null
// when a scratch buffer cannot be had or the clip is refused (wider than 320 or higher than 240
// lines); ends the program with status 2989 when the slot memory cannot be had, and with status 1
// on a byte-run packet of count 0. Takes the image's length from its header's size field.
FlxClip* flxLoad(const uint8_t* source);
// The same for an image of `size` bytes, for files and fuzzing; its work and memory are bounded by
// its input. A header announcing more frames than `size` bytes can hold (every frame takes 16 at
// least), or frames whose slots would pass flxMaxSlotBytes, is refused (null) before any slot
// memory is taken; slot memory grows as frames are decoded. A frame or chunk that runs past its
// input, a byte-run packet of count 0, or slot memory that cannot be had ends the clip with the
// frames decoded before it (slotCount shrinks to match). Each of these is told on standard error.
FlxClip* flxLoadSized(const uint8_t* source, size_t size);
// Frees a clip; the show keeps its clips to the end, tools and tests release theirs. The slot
// memory of a loaded clip may be kept for the next load on the releasing thread instead of freed.
void flxRelease(FlxClip* clip);

// Decodes chunkCount chunks into flxFrame and the palette; verbose prints each chunk's header.
// Returns 1; the Sized form returns 0 when a chunk's header or size runs past `size` bytes (or a
// chunk claims fewer than its own 6 header bytes) or a byte run holds a packet of count 0, having
// decoded the chunks before it.
int flxDecodeChunks(const uint8_t* data, int chunkCount, int verbose);
int flxDecodeChunksSized(const uint8_t* data, size_t size, int chunkCount, int verbose);

// One chunk payload each. Palette chunks store levels << shift (0 for type 4, 2 for type 11).
// The picture decoders draw into frame, lineCount lines of lineLength bytes; runs and copies are
// cut at the end of their line. A byte-run packet of count 0 prints "Error in brun chunk!" and
// ends the program with status 1. Each returns 1; the Sized forms return 0 when the payload of
// `size` bytes ends before the chunk does, and flxByteRunSized also at a packet of count 0,
// keeping what was decoded up to there.
int flxPaletteChunk(const uint8_t* payload, int shift);
int flxPaletteChunkSized(const uint8_t* payload, size_t size, int shift);
int flxByteRun(const uint8_t* payload, uint8_t* frame, int lineCount, int lineLength);
int flxByteRunSized(const uint8_t* payload, size_t size, uint8_t* frame, int lineCount,
                    int lineLength);
int flxDeltaLines(const uint8_t* payload, uint8_t* frame, int lineCount, int lineLength);
int flxDeltaLinesSized(const uint8_t* payload, size_t size, uint8_t* frame, int lineCount,
                       int lineLength);
int flxDeltaWords(const uint8_t* payload, uint8_t* frame, int lineCount, int lineLength);
int flxDeltaWordsSized(const uint8_t* payload, size_t size, uint8_t* frame, int lineCount,
                       int lineLength);

// Converts frame (width x height palette indices) through palette (768 bytes laid out as
// flxPalette) into slot `slot` of clip. Only width 320 is stored; any other width prints
// "Crap out dude!" and leaves the slot black. Lines from height (at most 240) down are black.
// Returns 1.
int flxConvertFrame(const uint8_t* frame, const uint8_t* palette, int width, int height, int slot,
                    FlxClip* clip);

// ---- i2a line objects ---------------------------------------------------------------------------

// One point of a line object, 12 bytes, the same in memory and in the i2a format.
struct Point3 {
    float x;
    float y;
    float z;
};

struct Polyline {
    int32_t pointCount;
    Point3* points;      // working points: what the animation rewrites and the drawing reads
    Point3* restPoints;  // the shape as loaded
};

constexpr int lineObjectCapacity = 2000;

struct LineObject {
    int32_t polylineCount;
    Polyline* polylines[lineObjectCapacity];
};

// A loader reads at most this many records (indices 0 to 1998).
constexpr int i2aMaxRecords = 1999;
// A point count above this (or below 0) is no record: reading stops there.
constexpr int32_t i2aMaxPoints = 1 << 20;

// Reads records from source while fewer than `budget` bytes have been consumed (a record crossing
// the budget is read whole) and drops the last record read: polylineCount is one less than the
// records read, -1 for a budget of 0. Null when memory runs out.
LineObject* i2aLoad(const uint8_t* source, uint32_t budget);
// The same with `size` bytes readable at source. A record that runs past them, or whose point
// count is negative or above i2aMaxPoints, ends reading and is itself the record not counted.
LineObject* i2aLoadSized(const uint8_t* source, uint32_t budget, size_t size);
// Reads the i2a file at path; every complete record counts (at most 1998). A file that cannot be
// opened, or read (a folder), is reported as perror does and ends the program with status -3.
LineObject* i2aLoadFile(const char* path);
// Frees an object and all its polylines, counted or not.
void i2aRelease(LineObject* object);

// ---- TGA pictures -------------------------------------------------------------------------------

// A converted picture: one block of 3 + width x height 32-bit words that the caller owns (release
// with tgaRelease): the three words below, then the pixels 0x00RRGGBB, top row first.
struct ImageBlock {
    uint32_t bitsPerPixel;  // always 32
    uint32_t width;
    uint32_t height;
};

inline PackedColor* imagePixels(ImageBlock* block) {
    return reinterpret_cast<PackedColor*>(block + 1);
}
inline const PackedColor* imagePixels(const ImageBlock* block) {
    return reinterpret_cast<const PackedColor*>(block + 1);
}

// Converts an uncompressed 8-bit (256-entry colour map) or 24-bit TGA image. Other depths print
// "Error, unsupported TGA type!(bitdepth problem) [%d bpp] (%d x %d)" and give a black block.
// Null when the block cannot be had. Takes the image's length from what its header implies.
ImageBlock* tgaConvert(const uint8_t* image);
// The same for an image of `size` bytes, for files and fuzzing: the block is never larger than
// its input can fill. Unlike the show's form it reads what a file may carry: it skips the ID field
// and turns rows stored right to left (descriptor bit 0x10). A compressed image (type 9 and up),
// an image of another depth, or one shorter than its header, ID field and pixels need, is refused
// (null) with a line on standard error, before any memory is taken.
ImageBlock* tgaConvertSized(const uint8_t* image, size_t size);
void tgaRelease(ImageBlock* block);
