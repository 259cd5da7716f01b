// The media generator: our fourteen line drawings, our seven animations, the placeholder music and
// the media block that carries them, and the catalogue every item is checked against. It uses none
// of the show's own code, so that editing the show does not make the media again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "flcwriter.h"
#include "media.h"

// What the show expects of each line object, beyond its byte size (media.h).
struct LineObjectEntry {
    int records;        // i2a records of the object's own data
    int points;         // points in all records together
    int mostPoints;     // points of the largest record
    int polylineCount;  // what i2aLoad keeps with the object's budget
    int stride;         // polylines the scenes skip between two they draw
    int drawn;          // polylines the scenes draw
    float xExtent;      // x spans -xExtent..xExtent
    float yExtent;      // y spans -yExtent..yExtent
};
extern const std::array<LineObjectEntry, mediaLineObjectCount> lineObjectCatalogue;

// Object 5's first record: object 4's budget reads it and drops it again.
constexpr int firstRecordPointsOfObject5 = 60;

// What the show expects of each clip beyond its byte size.
struct ClipEntry {
    int frames;                        // frames before the ring frame
    std::vector<int> chunklessFrames;  // frame numbers 2..frames+1 (frames+1: the ring frame)
};
extern const std::array<ClipEntry, mediaClipCount> clipCatalogue;

constexpr int clipWidth = 320;
constexpr int clipHeight = 240;
constexpr int clipSpeed = 72;

// Object k as an i2a stream, exactly its catalogued size.
std::vector<uint8_t> makeLineObject(int k);

// Clip k's pictures and palette before encoding. `busyness` (0..1) sets how much of the picture
// moves from frame to frame; makeClip picks it so that the encoded clip fits its catalogued size.
FlcAnimation makeClipAnimation(int k, double busyness);

// How a clip was made to fit: the busyness chosen and the bytes its content takes before the ring
// frame's padding.
struct ClipFit {
    double busyness = 0;
    size_t contentSize = 0;
};

// Clip k encoded, exactly its catalogued size; false (with a reason) if it cannot be made to fit.
bool makeClip(int k, std::vector<uint8_t>* out, std::string* error, ClipFit* fit = nullptr);

// The music item in place of the real soundtrack: mediaMusicSize bytes that no one would take for
// sound, recognised by isPlaceholderMusic.
std::vector<uint8_t> makePlaceholderMusic();
bool isPlaceholderMusic(const uint8_t* data, size_t size);

// The whole block: `music` (mediaMusicSize bytes) followed by every line object and clip.
// Prints one progress line per item to standard output.
bool buildMediaBlock(const std::vector<uint8_t>& music, std::vector<uint8_t>* block,
                     std::string* error);
