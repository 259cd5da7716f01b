// Reading a media block back: what each item holds, against the catalogue, and the items as files.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets.h"
#include "mediagen.h"
#include "blockreport.h"

namespace {

// The catalogue's music: 21,308 MPEG frames in 6,442,649 bytes, then a 128-byte ID3v1 tag.
constexpr int musicFrames = 21308;
constexpr size_t musicFrameBytes = 6442649;
constexpr size_t id3v1Size = 128;

// Little-endian reads, as the block and the FLC headers store their integers; bigU32 is only for
// the VBRI fields, which are big-endian.
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t bigU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// The kind of the chunk at offset `at` of a frame of frameSize bytes, or -1 when its header does
// not lie inside the frame: sizes come from the block, which may be anything.
int chunkKind(const uint8_t* frame, size_t frameSize, size_t at) {
    // The at > frameSize test comes first so that frameSize - at cannot wrap around when a chunk
    // size read from the block points past the frame.
    if (at > frameSize || frameSize - at < 6) return -1;
    return u16(frame + at + 4);
}

// The attribute lets the compiler check each call's arguments against its format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // Longer text is cut at 511 characters; every line built here is far shorter.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// The length of the MPEG audio frame whose header is at p, or 0 when p holds no frame header.
size_t mpegFrameLength(const uint8_t* p) {
    // Eleven set sync bits start an MPEG audio frame header.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // Reserved version, layer and rate codes, free-format bitrate 0 and the invalid index 15 have
    // no fixed frame length, so they end the frame walk.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    static const int bitrates[2][3][15] = {
        {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}},
        {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}}};
    const bool mpeg1 = version == 3;
    // The table's middle index runs layer III, II, I, the reverse of the header's layer code.
    const int kbps = bitrates[mpeg1 ? 0 : 1][layer == 1 ? 0 : layer == 2 ? 1 : 2][bitrateIndex];
    // MPEG-2 halves the base rate and MPEG-2.5 quarters it, so 44100 becomes 22050 or 11025.
    const int rate = (rateIndex == 0   ? 44100
                      : rateIndex == 1 ? 48000
                                       : 32000) >>
                     (version == 3   ? 0
                      : version == 2 ? 1
                                     : 2);
    if (layer == 3) return static_cast<size_t>((12000 * kbps / rate + padding) * 4);
    const int perFrame = layer == 1 && !mpeg1 ? 72000 : 144000;
    // For MPEG-1 layer III at 128 kbps and 44100 Hz, 144000*128/44100 truncates to 417, or 418
    // with the padding bit set.
    return static_cast<size_t>(perFrame * kbps / rate + padding);
}

bool describeMusic(const uint8_t* music, std::vector<std::string>* lines) {
    const std::string where =
        format("music      offset %9zu size %9" PRIu32, mediaMusicOffset, mediaMusicSize);
    // A placeholder counts as a match, so a block built without the soundtrack still passes.
    if (isPlaceholderMusic(music, mediaMusicSize)) {
        lines->push_back(where + "  placeholder, no sound (the soundtrack has not been built in)");
        return true;
    }
    size_t at = 0;
    int frames = 0;
    // The walk stops at the first byte that is not a frame header or at a frame that would run
    // past the item; whatever is left becomes the tail.
    while (at + 4 <= mediaMusicSize) {
        const size_t length = mpegFrameLength(music + at);
        if (length == 0 || at + length > mediaMusicSize) break;
        at += length;
        ++frames;
    }
    const size_t tail = mediaMusicSize - at;
    // The tail is taken as an ID3v1 tag only when exactly 128 bytes remain and they begin with
    // "TAG".
    const bool tag = tail == id3v1Size && std::memcmp(music + at, "TAG", 3) == 0;
    std::string line = where + format("  MP3 frames %d (%zu bytes), %zu bytes after them%s", frames,
                                      at, tail, tag ? " (ID3v1 tag)" : "");
    // A VBRI header sits 36 bytes into the first frame; its byte and frame counts are only
    // reported, never compared.
    if (frames > 0 && mediaMusicSize > 40 && std::memcmp(music + 36, "VBRI", 4) == 0) {
        line += format(", VBRI: %" PRIu32 " bytes, %" PRIu32 " frames", bigU32(music + 46),
                       bigU32(music + 50));
    }
    // The item matches only when the frame count, the bytes the frames cover and the tag all agree
    // with the catalogue.
    const bool ok = frames == musicFrames && at == musicFrameBytes && tag;
    if (!ok) {
        line += format("  MISMATCH: catalogue %d frames in %zu bytes and an ID3v1 tag", musicFrames,
                       musicFrameBytes);
    }
    lines->push_back(line);
    return ok;
}

// Counts i = 0, stride, 2*stride and so on below polylineCount - 1: 401 polylines at stride 20
// give 20. Zero or negative counts give 0.
int drawnCount(int polylineCount, int stride) {
    int drawn = 0;
    for (int i = 0; i < polylineCount - 1; i += stride) ++drawn;
    return drawn;
}

// An empty string on a match, so the results can be concatenated into one list of mismatches.
std::string differs(const char* what, long long got, long long want) {
    return got == want ? "" : format(" %s %lld (catalogue %lld)", what, got, want);
}

bool describeLineObject(int k, const uint8_t* block, size_t blockSize,
                        std::vector<std::string>* lines) {
    const auto& entry = lineObjectCatalogue[k];
    const size_t offset = mediaLineObjectOffsets[k], size = mediaLineObjectSizes[k];
    const uint8_t* data = block + offset;
    int records = 0, points = 0, most = 0, firstCount = -1;
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    float minZ = INFINITY, maxZ = -INFINITY;
    size_t at = 0;
    // Each record is a 4-byte point count followed by that many points of three 4-byte floats.
    while (at + 4 <= size) {
        const uint32_t n = u32(data + at);
        // Dividing the remaining bytes by 12, rather than multiplying n by 12, keeps a huge count
        // from overflowing; such a record ends the walk and leaves unread bytes.
        if (n > (size - at - 4) / 12) break;
        if (records == 0) firstCount = static_cast<int>(n);
        for (uint32_t i = 0; i < n; ++i) {
            float p[3];
            // memcpy reads the floats without relying on their alignment inside the block.
            std::memcpy(p, data + at + 4 + 12 * i, 12);
            minX = std::fmin(minX, p[0]);
            maxX = std::fmax(maxX, p[0]);
            minY = std::fmin(minY, p[1]);
            maxY = std::fmax(maxY, p[1]);
            minZ = std::fmin(minZ, p[2]);
            maxZ = std::fmax(maxZ, p[2]);
        }
        ++records;
        points += static_cast<int>(n);
        most = std::max(most, static_cast<int>(n));
        at += 4 + 12 * static_cast<size_t>(n);
    }
    // The loader is given every byte from the item to the end of the block; -2 marks an object it
    // could not load.
    LineObject* object = i2aLoadSized(data, mediaLineObjectBudgets[k], blockSize - offset);
    const int polylineCount = object ? object->polylineCount : -2;
    i2aRelease(object);
    // For example, 500 polylines get stride 20, and drawnCount then gives 25.
    const int stride = polylineCount >= 1000  ? 50
                       : polylineCount >= 400 ? 20
                       : polylineCount >= 150 ? 4
                                              : 1;
    const int drawn = drawnCount(polylineCount, stride);
    std::string line = format("object %2d  offset %9zu size %9zu  budget %6" PRIu32
                              " records %4d points %5d most %4d "
                              "polylineCount %4d drawn %3d  x %.3f..%.3f y %.3f..%.3f z %.4f",
                              k, offset, size, mediaLineObjectBudgets[k], records, points, most,
                              polylineCount, drawn, minX, maxX, minY, maxY, minZ);
    // Extents are compared in rounded thousandths and must be symmetric about zero, so tiny float
    // differences do not count as mismatches.
    auto thousandths = [](double v) { return std::llround(v * 1000); };
    std::string wrong = differs("unread bytes", static_cast<long long>(size - at), 0) +
                        differs("records", records, entry.records) +
                        differs("points", points, entry.points) +
                        differs("most", most, entry.mostPoints) +
                        differs("polylineCount", polylineCount, entry.polylineCount) +
                        differs("drawn", drawn, entry.drawn);
    if (thousandths(minX) != -thousandths(entry.xExtent) ||
        thousandths(maxX) != thousandths(entry.xExtent) ||
        thousandths(minY) != -thousandths(entry.yExtent) ||
        thousandths(maxY) != thousandths(entry.yExtent)) {
        wrong += format(" ranges (catalogue x %.3f..%.3f y %.3f..%.3f)", -entry.xExtent,
                        entry.xExtent, -entry.yExtent, entry.yExtent);
    }
    // Every point must share one z strictly between 0 and 0.01; an item with no points leaves minZ
    // infinite and fails here.
    if (minZ != maxZ || !(minZ > 0 && minZ < 0.01f)) {
        wrong += format(" z %.4f..%.4f (one small positive z)", minZ, maxZ);
    }
    // Only object 5 has its first record's point count checked against the catalogue.
    if (k == 5)
        wrong += differs("points in the first record", firstCount, firstRecordPointsOfObject5);
    if (!wrong.empty()) line += "  MISMATCH:" + wrong;
    lines->push_back(line);
    return wrong.empty();
}

bool describeClip(int k, const uint8_t* block, std::vector<std::string>* lines) {
    const auto& entry = clipCatalogue[k];
    const size_t offset = mediaClipOffsets[k], size = mediaClipSizes[k];
    const uint8_t* data = block + offset;
    // FLC header fields: total size at 0, magic at 4, frame count, width, height and depth at 6 to
    // 12, speed at 16.
    const int frames = u16(data + 6), width = u16(data + 8), height = u16(data + 10);
    const int depth = u16(data + 12);
    const uint32_t speed = u32(data + 16);
    std::vector<int> chunkless;
    bool layout = u32(data) == size && u16(data + 4) == 0xAF12;
    // Frames start after the 128-byte file header, and the loop visits frames + 1 of them, the
    // last being the ring frame.
    size_t at = 128;
    for (int f = 1; f <= frames + 1 && layout; ++f) {
        // Each frame needs a 16-byte header and a size of at least 16 that stays inside the item;
        // a zero size would otherwise never advance.
        if (at + 16 > size || u32(data + at) < 16 || u32(data + at) > size - at) {
            layout = false;
            break;
        }
        const int chunks = u16(data + at + 6);
        if (chunks == 0) chunkless.push_back(f);
        // Frame 1: a palette and a byte run; later frames (the ring frame aside) one word delta.
        if (f <= frames && chunks > 0) {
            const size_t frameSize = u32(data + at);
            // The first chunk follows the 16-byte frame header; the second begins after the first
            // chunk's own size.
            const int firstKind = chunkKind(data + at, frameSize, 16);
            const bool expected =
                f == 1 ? chunks == 2 && firstKind == 4 &&
                             chunkKind(data + at, frameSize, 16 + u32(data + at + 16)) == 15
                       : chunks == 1 && firstKind == 7;
            layout = layout && expected;
        }
        at += u32(data + at);
    }
    // The frames must end exactly at the item's end, with no bytes left over.
    layout = layout && at == size;
    FlxClip* clip = flxLoadSized(data, size);
    // A clip that fails to load reports 0 slots; the catalogue expects one slot per frame plus
    // one.
    const int slotCount = clip ? clip->slotCount : 0;
    flxRelease(clip);
    std::string list;
    // Chunkless frames are listed with commas, for example "3,7".
    for (int f : chunkless) list += (list.empty() ? "" : ",") + std::to_string(f);
    std::string line = format("clip %d     offset %9zu size %9zu  %dx%d depth %d speed %" PRIu32
                              " frames %2d slotCount %2d chunkless %s",
                              k, offset, size, width, height, depth, speed, frames, slotCount,
                              list.empty() ? "none" : list.c_str());
    std::string wrong = differs("frames", frames, entry.frames) +
                        differs("slotCount", slotCount, entry.frames + 1) +
                        differs("width", width, clipWidth) + differs("height", height, clipHeight) +
                        differs("depth", depth, 8) + differs("speed", speed, clipSpeed);
    if (chunkless != entry.chunklessFrames) wrong += " chunkless frames";
    if (!layout) wrong += " frame layout (sizes, or chunk kinds 4+15 then 7)";
    if (!wrong.empty()) line += "  MISMATCH:" + wrong;
    lines->push_back(line);
    return wrong.empty();
}

// Written aside and renamed, so that a full disk leaves no item that looks complete.
bool writeFile(const std::string& path, const uint8_t* data, size_t size, std::string* error) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(data, 1, size, file) == size;
    // The file is closed even after a failed write, and ok stays false when either step failed.
    if (file != nullptr) ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok) {
        *error = path + ": " + std::strerror(errno);
        std::remove(partial.c_str());
    }
    return ok;
}

}  // namespace

bool describeMediaBlock(const uint8_t* block, size_t size, std::vector<std::string>* lines) {
    lines->push_back(format("block      %zu bytes", size));
    // The item offsets come from the catalogue, so a block of another size is not read any
    // further.
    if (size != mediaBlockSize) {
        lines->back() += format("  MISMATCH: catalogue %zu bytes", mediaBlockSize);
        return false;
    }
    bool ok = describeMusic(block + mediaMusicOffset, lines);
    // Each describe call comes before && ok, so every item is still reported after an earlier
    // mismatch.
    for (int k = 0; k < mediaLineObjectCount; ++k)
        ok = describeLineObject(k, block, size, lines) && ok;
    for (int k = 0; k < mediaClipCount; ++k) ok = describeClip(k, block, lines) && ok;
    return ok;
}

bool extractMediaBlock(const uint8_t* block, size_t size, const std::string& dir,
                       std::string* error) {
    // The same size check keeps catalogue offsets inside the block.
    if (size != mediaBlockSize) {
        *error = "a media block is " + std::to_string(mediaBlockSize) + " bytes, not " +
                 std::to_string(size);
        return false;
    }
    // The first failing file stops the extraction; files already written stay in dir.
    if (!writeFile(dir + "/music.mp3", block + mediaMusicOffset, mediaMusicSize, error))
        return false;
    char name[32];
    for (int k = 0; k < mediaLineObjectCount; ++k) {
        // Two-digit numbers, so object 5 becomes obj05.i2a.
        std::snprintf(name, sizeof name, "/obj%02d.i2a", k);
        if (!writeFile(dir + name, block + mediaLineObjectOffsets[k], mediaLineObjectSizes[k],
                       error)) {
            return false;
        }
    }
    for (int k = 0; k < mediaClipCount; ++k) {
        std::snprintf(name, sizeof name, "/clip%02d.flc", k);
        if (!writeFile(dir + name, block + mediaClipOffsets[k], mediaClipSizes[k], error)) {
            return false;
        }
    }
    return true;
}
