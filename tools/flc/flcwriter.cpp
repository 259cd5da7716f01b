#include "flcwriter.h"

#include <algorithm>

namespace {

constexpr size_t headerSize = 128;
constexpr uint16_t fileType = 0xAF12;
constexpr uint16_t frameType = 0xF1FA;
constexpr uint16_t chunkPalette256 = 4;
constexpr uint16_t chunkDeltaWords = 7;
constexpr uint16_t chunkByteRun = 15;
constexpr int maxFrames = 65535;

// Longest run or copy one packet carries; 127 keeps the signed count byte clear of -128, which
// some readers take differently.
constexpr int maxPacketRun = 127;
// A byte-run line announces its packets in one byte.
constexpr int maxByteRunPackets = 255;
// Word-delta line words from 0x4000 up mean skips or the last-byte opcode to other readers, so
// packet counts stay below that; line skips stay below flcMaxSide, which keeps their words at
// 0xC000 and up, where every reader sees a skip.
constexpr int maxWordLimit = 0x3FFF;
static_assert(flcMaxSide - 1 <= maxWordLimit + 1, "a line skip must fit one skip word");
// A column skip is one byte; longer gaps need empty packets.
constexpr int maxColumnSkip = 255;

void putU16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

void setU16(std::vector<uint8_t>& out, size_t at, unsigned v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void setU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    setU16(out, at, v & 0xFFFF);
    setU16(out, at + 2, v >> 16);
}

size_t beginChunk(std::vector<uint8_t>& out, uint16_t type) {
    const size_t start = out.size();
    putU32(out, 0);
    putU16(out, type);
    return start;
}

// Pads the chunk to an even size, as FLC chunks conventionally are, and writes its size. The ring
// frame's chunk is left unpadded here: flcEncode pads it.
void endChunk(std::vector<uint8_t>& out, size_t start, bool padEven = true) {
    if (padEven && (out.size() - start) % 2 != 0) {
        out.push_back(0);
    }
    setU32(out, start, static_cast<uint32_t>(out.size() - start));
}

size_t beginFrame(std::vector<uint8_t>& out) {
    const size_t start = out.size();
    putU32(out, 0);
    putU16(out, frameType);
    putU16(out, 0);
    out.insert(out.end(), 8, 0);
    return start;
}

void endFrame(std::vector<uint8_t>& out, size_t start, int chunks) {
    setU16(out, start + 6, static_cast<unsigned>(chunks));
    setU32(out, start, static_cast<uint32_t>(out.size() - start));
}

void putPaletteChunk(std::vector<uint8_t>& out, const std::array<uint8_t, 768>& palette) {
    const size_t chunk = beginChunk(out, chunkPalette256);
    putU16(out, 1);
    out.push_back(0);  // skip
    out.push_back(0);  // count 0 means all 256 entries
    out.insert(out.end(), palette.begin(), palette.end());
    endChunk(out, chunk);
}

int putByteRunPackets(std::vector<uint8_t>& out, const uint8_t* line, int width) {
    int packets = 0;
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < maxPacketRun && line[x + run] == line[x]) {
            ++run;
        }
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(line[x]);
            x += run;
        } else {
            const int start = x;
            while (x < width && x - start < maxPacketRun &&
                   !(x + 2 < width && line[x] == line[x + 1] && line[x] == line[x + 2])) {
                ++x;
            }
            out.push_back(static_cast<uint8_t>(-(x - start)));
            out.insert(out.end(), line + start, line + x);
        }
        ++packets;
    }
    return packets;
}

void putByteRunLine(std::vector<uint8_t>& out, const uint8_t* line, int width) {
    const size_t countAt = out.size();
    out.push_back(0);
    int packets = putByteRunPackets(out, line, width);
    if (packets > maxByteRunPackets) {
        // A line that alternates short runs and copies: plain copies need fewer packets.
        out.resize(countAt + 1);
        packets = 0;
        for (int x = 0; x < width; x += maxPacketRun) {
            const int n = std::min(maxPacketRun, width - x);
            out.push_back(static_cast<uint8_t>(-n));
            out.insert(out.end(), line + x, line + x + n);
            ++packets;
        }
    }
    out[countAt] = static_cast<uint8_t>(packets);
}

void putByteRunChunk(std::vector<uint8_t>& out, const uint8_t* frame, int width, int height,
                     bool padEven = true) {
    const size_t chunk = beginChunk(out, chunkByteRun);
    for (int y = 0; y < height; ++y) {
        putByteRunLine(out, frame + static_cast<size_t>(y) * width, width);
    }
    endChunk(out, chunk, padEven);
}

// Where the pixel pairs that carry a line's changes start: every changed pixel is covered, pairs do
// not overlap and stay inside the line. Unchanged pixels a pair covers are rewritten with their own
// value. False when no such cover exists, which only an odd width allows.
bool findPairs(const uint8_t* prev, const uint8_t* next, int width, std::vector<int>& starts) {
    starts.clear();
    int end = 0;
    int x = 0;
    while (x < width) {
        if (prev[x] == next[x]) {
            ++x;
            continue;
        }
        int start;
        if (!starts.empty() && x <= end + 1 && end + 2 <= width) {
            start = end;
        } else if (x + 2 <= width) {
            start = x;
        } else if (x - 1 >= end) {
            start = x - 1;
        } else if (starts.empty()) {
            return false;  // a line of one pixel holds no pair
        } else {
            // The odd last pixel, right behind the last pair: move the block of adjoining pairs
            // before it one pixel left, if a pixel no pair covers lies in front of the block.
            size_t first = starts.size() - 1;
            while (first > 0 && starts[first - 1] + 2 == starts[first]) {
                --first;
            }
            const int coveredBefore = first > 0 ? starts[first - 1] + 2 : 0;
            if (starts[first] - 1 < coveredBefore) {
                return false;
            }
            for (size_t i = first; i < starts.size(); ++i) {
                --starts[i];
            }
            start = x - 1;
        }
        starts.push_back(start);
        end = start + 2;
        x = end;
    }
    return true;
}

struct Pair {
    uint8_t a;
    uint8_t b;
    bool operator==(const Pair&) const = default;
};

// Writes one line's packets; false when the line needs more packets than a line word can announce.
bool putDeltaLine(std::vector<uint8_t>& out, const uint8_t* next, const std::vector<int>& starts) {
    const size_t countAt = out.size();
    putU16(out, 0);
    int packets = 0;
    int column = 0;
    size_t i = 0;
    while (i < starts.size()) {
        size_t segmentEnd = i + 1;
        while (segmentEnd < starts.size() && starts[segmentEnd] == starts[segmentEnd - 1] + 2) {
            ++segmentEnd;
        }
        int skip = starts[i] - column;
        while (skip > maxColumnSkip) {
            out.push_back(maxColumnSkip);
            out.push_back(0);
            skip -= maxColumnSkip;
            ++packets;
        }
        auto pairAt = [&](size_t k) { return Pair{next[starts[k]], next[starts[k] + 1]}; };
        size_t k = i;
        while (k < segmentEnd) {
            size_t same = k + 1;
            while (same < segmentEnd && same - k < maxPacketRun && pairAt(same) == pairAt(k)) {
                ++same;
            }
            out.push_back(static_cast<uint8_t>(skip));
            skip = 0;
            if (same - k >= 3) {
                out.push_back(static_cast<uint8_t>(-static_cast<int>(same - k)));
                out.push_back(pairAt(k).a);
                out.push_back(pairAt(k).b);
                k = same;
            } else {
                // Copy up to the next run of three equal pairs.
                size_t copyEnd = k;
                while (copyEnd < segmentEnd && copyEnd - k < maxPacketRun &&
                       !(copyEnd + 2 < segmentEnd && pairAt(copyEnd) == pairAt(copyEnd + 1) &&
                         pairAt(copyEnd) == pairAt(copyEnd + 2))) {
                    ++copyEnd;
                }
                out.push_back(static_cast<uint8_t>(copyEnd - k));
                for (; k < copyEnd; ++k) {
                    out.push_back(pairAt(k).a);
                    out.push_back(pairAt(k).b);
                }
            }
            ++packets;
        }
        column = starts[segmentEnd - 1] + 2;
        i = segmentEnd;
    }
    if (packets > maxWordLimit) {
        return false;
    }
    setU16(out, countAt, static_cast<unsigned>(packets));
    return true;
}

bool linesEqual(const uint8_t* a, const uint8_t* b, int width) {
    return std::equal(a, a + width, b);
}

// One word-oriented delta chunk from prev to next; for the ring frame also when nothing changed.
// False (and nothing written) when some line cannot be carried by pixel pairs.
bool putDeltaChunk(std::vector<uint8_t>& out, const uint8_t* prev, const uint8_t* next, int width,
                   int height, bool ring, bool* wrote) {
    *wrote = false;
    int changedLines = 0;
    for (int y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * width;
        changedLines += linesEqual(prev + at, next + at, width) ? 0 : 1;
    }
    if (changedLines == 0 && !ring) {
        return true;
    }
    const size_t chunk = beginChunk(out, chunkDeltaWords);
    putU16(out, static_cast<unsigned>(changedLines));
    std::vector<int> starts;
    int skippedLines = 0;
    for (int y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * width;
        if (linesEqual(prev + at, next + at, width)) {
            ++skippedLines;
            continue;
        }
        if (skippedLines > 0) {
            // At most flcMaxSide - 1 lines: one word always holds the skip.
            putU16(out, 65536u - static_cast<unsigned>(skippedLines));
            skippedLines = 0;
        }
        if (!findPairs(prev + at, next + at, width, starts) || !putDeltaLine(out, next + at, starts)) {
            out.resize(chunk);
            return false;
        }
    }
    endChunk(out, chunk, !ring);
    *wrote = true;
    return true;
}

// A later frame (or the ring frame): one delta chunk, or a byte run where pairs cannot carry it.
int putChange(std::vector<uint8_t>& out, const uint8_t* prev, const uint8_t* next, int width,
              int height, bool ring) {
    bool wrote = false;
    if (putDeltaChunk(out, prev, next, width, height, ring, &wrote)) {
        return wrote ? 1 : 0;
    }
    putByteRunChunk(out, next, width, height, !ring);
    return 1;
}

bool validate(const FlcAnimation& a, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (a.width < 1 || a.width > flcMaxSide || a.height < 1 || a.height > flcMaxSide) {
        return fail("frame size " + std::to_string(a.width) + " x " + std::to_string(a.height) +
                    " out of range 1.." + std::to_string(flcMaxSide));
    }
    if (a.frames.empty() || a.frames.size() > maxFrames) {
        return fail(std::to_string(a.frames.size()) + " frames, need 1.." +
                    std::to_string(maxFrames));
    }
    const size_t pixels = static_cast<size_t>(a.width) * static_cast<size_t>(a.height);
    for (size_t k = 0; k < a.frames.size(); ++k) {
        if (a.frames[k].size() != pixels) {
            return fail("frame " + std::to_string(k + 1) + " has " +
                        std::to_string(a.frames[k].size()) + " pixels, need " +
                        std::to_string(pixels));
        }
    }
    return true;
}

// Everything but the ring frame's padding; returns where the ring frame starts.
size_t encodeUnpadded(const FlcAnimation& a, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(headerSize + a.frames.size() * 1024 + static_cast<size_t>(a.width) * a.height);
    out.assign(headerSize, 0);
    setU16(out, 4, fileType);
    setU16(out, 6, static_cast<unsigned>(a.frames.size()));
    setU16(out, 8, static_cast<unsigned>(a.width));
    setU16(out, 10, static_cast<unsigned>(a.height));
    setU16(out, 12, 8);  // depth
    setU16(out, 14, 3);  // flags: the file is complete and its header updated
    setU32(out, 16, static_cast<uint32_t>(a.speed));
    setU32(out, 80, headerSize);

    const size_t first = beginFrame(out);
    putPaletteChunk(out, a.palette);
    putByteRunChunk(out, a.frames[0].data(), a.width, a.height);
    endFrame(out, first, 2);
    setU32(out, 84, static_cast<uint32_t>(out.size()));

    for (size_t k = 1; k < a.frames.size(); ++k) {
        const size_t frame = beginFrame(out);
        const int chunks =
            putChange(out, a.frames[k - 1].data(), a.frames[k].data(), a.width, a.height, false);
        endFrame(out, frame, chunks);
    }

    const size_t ring = beginFrame(out);
    putChange(out, a.frames.back().data(), a.frames[0].data(), a.width, a.height, true);
    return ring;
}

}  // namespace

bool flcEncode(const FlcAnimation& animation, size_t exactSize, std::vector<uint8_t>* out,
               std::string* error) {
    if (!validate(animation, error)) {
        return false;
    }
    std::vector<uint8_t>& file = *out;
    const size_t ring = encodeUnpadded(animation, file);
    const size_t ringChunk = ring + 16;
    if (exactSize == 0) {
        exactSize = file.size() + (file.size() - ringChunk) % 2;
    } else if (exactSize < file.size() || exactSize > UINT32_MAX) {
        if (error) {
            *error = exactSize > UINT32_MAX
                         ? "an FLC file holds at most 4294967295 bytes"
                         : "content needs " + std::to_string(file.size()) +
                               " bytes, more than the " + std::to_string(exactSize) + " asked for";
        }
        file.clear();
        return false;
    }
    file.resize(exactSize, 0);
    setU32(file, ringChunk, static_cast<uint32_t>(file.size() - ringChunk));
    endFrame(file, ring, 1);
    setU32(file, 0, static_cast<uint32_t>(file.size()));
    return true;
}

size_t flcNaturalSize(const FlcAnimation& animation) {
    std::vector<uint8_t> file;
    return flcEncode(animation, 0, &file, nullptr) ? file.size() : 0;
}
