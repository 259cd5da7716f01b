/*
 * Encodes the soundtrack into an MP3 stream of one exact byte length. LAME encodes at VBR without
 * a bit reservoir, the frames are parsed and cut to their used bytes, and the settings are lowered
 * and re-encoded until the frames fit. Bit-rate steps and padding then fill the remaining gap, and
 * a VBRI header frame, the audio frames and an ID3v1 tag are written and checked against
 * musicStreamBytes. readVbriHeader reads back the layout appendHeaderFrame writes, and decodeMp3
 * and measureCodecDelay run streams through mpg123.
 */
#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "soundtrack.h"

namespace {

// MPEG-1 Layer III bit rates by the header's 4-bit index; index 0 (free format) and index 15 carry
// no usable rate.
constexpr int bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int lowestKbps = 32;
// VBR limits for the encoder; growFrames never raises a frame past highestKbps either.
constexpr int highestKbps = 160;
// The frame that carries the VBRI header, and the header's table of contents.
constexpr int headerFrameKbps = 96;
constexpr int tocEntries = 100;
constexpr int vbriOffset = 36;  // after the frame header and 32 bytes of (empty) side information
// Where the encoder starts: a quality and a band that land a little under the stream size for
// this composition (the rest is made up by raised and padded frames). Dense, wide music does not
// fit 92 kbit/s without a bit reservoir at the encoder's usual settings: the quality goes to the
// noisy end of its range first, then the band narrows.
constexpr float startQuality = 9.9f;
constexpr float lowestQuality = 9.95f;
constexpr int startLowpassHz = 12500;
constexpr int lowpassStepHz = 500;
// The final frames, where the player's cut falls, keep their size.
constexpr int untouchedTail = 16;

// Table index of a rate, or 0 when kbps is not in the table.
int bitrateIndex(int kbps) {
    for (int i = 1; i < 15; ++i) {
        if (bitrates[i] == kbps) return i;
    }
    return 0;
}

struct BitReader {
    const uint8_t* data;
    size_t bit;
};

// Reads count bits, most significant first and crossing byte boundaries, and returns them with the
// first bit highest.
uint32_t readBits(BitReader* r, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        v = (v << 1) | ((r->data[r->bit >> 3] >> (7 - (r->bit & 7))) & 1u);
        ++r->bit;
    }
    return v;
}

// Big-endian writer for the VBRI fields; the readers below mirror it.
void writeU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void writeU32(uint8_t* p, uint32_t v) {
    writeU16(p, v >> 16);
    writeU16(p + 2, v & 0xFFFF);
}

uint32_t readU16(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

uint32_t readU32(const uint8_t* p) { return (readU16(p) << 16) | readU16(p + 2); }

// Opens an encoder at the given VBR quality and low-pass. If the parameters are refused it closes
// the handle and returns nullptr; a returned handle must be closed by the caller.
lame_global_flags* openEncoder(float quality, int lowpassHz) {
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, soundRate);
    lame_set_out_samplerate(gf, soundRate);
    lame_set_num_channels(gf, 2);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_VBR(gf, vbr_default);
    lame_set_VBR_quality(gf, quality);
    lame_set_VBR_min_bitrate_kbps(gf, lowestKbps);
    lame_set_VBR_max_bitrate_kbps(gf, highestKbps);
    lame_set_quality(gf, 3);
    // Left alone, the encoder narrows the band sharply above quality 8; the cymbals need air.
    lame_set_lowpassfreq(gf, lowpassHz);
    // Every frame must carry all of its own data: the frames are resized and padded afterwards.
    lame_set_disable_reservoir(gf, 1);
    // No VBR tag frame, CRC or automatic ID3 tag: the stream's only header frame and tag are
    // written by the packer.
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_error_protection(gf, 0);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return nullptr;
    }
    return gf;
}

// Encodes in chunks of 64 frames' worth of samples, appending each chunk's output and then the
// flushed tail to out. On an encoder error the handle is closed and false is returned, with out
// partly filled.
bool encodeRaw(const float* interleaved, int64_t frames, float quality, int lowpassHz, bool progress,
               std::vector<uint8_t>* out) {
    lame_global_flags* gf = openEncoder(quality, lowpassHz);
    if (!gf) return false;
    constexpr int chunk = mp3FrameSamples * 64;
    // Output room for one chunk: a quarter more than its sample count, plus a fixed margin.
    std::vector<unsigned char> buffer(static_cast<size_t>(chunk) * 5 / 4 + 7200);
    out->clear();
    int lastPercent = -1;
    for (int64_t at = 0; at < frames; at += chunk) {
        const int n = static_cast<int>(std::min<int64_t>(chunk, frames - at));
        const int bytes = lame_encode_buffer_interleaved_ieee_float(gf, interleaved + at * 2, n, buffer.data(),
                                                                    static_cast<int>(buffer.size()));
        if (bytes < 0) {
            lame_close(gf);
            return false;
        }
        out->insert(out->end(), buffer.begin(), buffer.begin() + bytes);
        // Progress is printed only when the tens digit of the percentage changes, roughly every 10
        // %.
        const int percent = static_cast<int>(100 * (at + n) / frames);
        if (progress && percent / 10 != lastPercent / 10) {
            std::printf("\tencoding %3d%%\n", percent);
            std::fflush(stdout);
            lastPercent = percent;
        }
    }
    const int bytes = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
    lame_close(gf);
    if (bytes < 0) return false;
    out->insert(out->end(), buffer.begin(), buffer.begin() + bytes);
    return true;
}

// An audio frame as the packer handles it: the header fields it may change and the frame's bytes
// up to the end of its Huffman data (everything after is ancillary and becomes zeros).
struct PackedFrame {
    int kbps;
    bool padding;
    std::vector<uint8_t> used;
};

// Keeps the first musicAudioFrames frames of the encoder's output. It fails with a message if
// there are fewer, or if any is not a 44.1 kHz stereo frame without CRC whose data starts in the
// frame itself.
bool takeFrames(const std::vector<uint8_t>& raw, std::vector<PackedFrame>* frames, std::string* error) {
    std::vector<Mp3Frame> parsed;
    parseMp3Frames(raw.data(), raw.size(), &parsed);
    if (static_cast<int>(parsed.size()) < musicAudioFrames) {
        *error = "the encoder made only " + std::to_string(parsed.size()) + " frames";
        return false;
    }
    frames->clear();
    for (int i = 0; i < musicAudioFrames; ++i) {
        const Mp3Frame& f = parsed[static_cast<size_t>(i)];
        // A nonzero mainDataBegin means the data starts in an earlier frame, which resizing frames
        // would break.
        if (f.mainDataBegin != 0 || f.crc || f.channelMode == 3 || f.sampleRate != soundRate) {
            *error = "frame " + std::to_string(i) + " is not a self-contained stereo frame";
            return false;
        }
        PackedFrame p{f.bitrateKbps, f.padding, {}};
        // 4 header bytes, 32 bytes of stereo side information, then the main data.
        const size_t usedBytes = 4 + 32 + static_cast<size_t>(f.mainDataBytes);
        p.used.assign(raw.begin() + static_cast<long>(f.offset), raw.begin() + static_cast<long>(f.offset + usedBytes));
        // Clear the bits after the Huffman data in its last byte as well.
        const int usedBits = f.mainDataBits % 8;
        if (usedBits != 0) p.used.back() &= static_cast<uint8_t>(0xFF << (8 - usedBits));
        frames->push_back(std::move(p));
    }
    return true;
}

// Bytes of the header frame plus every audio frame at its current rate and padding; the ID3v1 tag
// is not counted.
int64_t framesTotal(const std::vector<PackedFrame>& frames) {
    int64_t total = mp3FrameBytes(headerFrameKbps, false);
    for (const PackedFrame& f : frames) total += mp3FrameBytes(f.kbps, f.padding);
    return total;
}

// Makes up `missing` bytes: first whole bit-rate steps on frames spread through the stream, then
// single padding bytes, also spread. False if the frames cannot grow that much.
bool growFrames(std::vector<PackedFrame>* frames, int64_t missing, int* raised, int* padded) {
    // The last untouchedTail frames are left out of both raising and padding.
    const int64_t eligible = static_cast<int64_t>(frames->size()) - untouchedTail;
    // A stride near the golden section visits the frames evenly whatever the count.
    int64_t stride = static_cast<int64_t>(static_cast<double>(eligible) * 0.6180339887);
    while (std::gcd(stride, eligible) != 1) ++stride;
    *raised = 0;
    // Up to 9 passes, each raising a frame by at most one table step. Raising stops once no more
    // bytes are missing than half the eligible frame count.
    for (int pass = 0; pass < 9 && missing > eligible / 2; ++pass) {
        int64_t at = 0;
        for (int64_t k = 0; k < eligible && missing > eligible / 2; ++k) {
            PackedFrame& f = (*frames)[static_cast<size_t>(at)];
            at = (at + stride) % eligible;
            if (f.kbps >= highestKbps) continue;
            const int next = bitrates[bitrateIndex(f.kbps) + 1];
            // Growth of one step, e.g. 128 to 160 kbps adds 522 - 417 = 105 bytes; a step larger
            // than what is missing is skipped, so the total never overshoots.
            const int64_t grows = mp3FrameBytes(next, false) - mp3FrameBytes(f.kbps, false);
            if (grows > missing) continue;
            f.kbps = next;
            missing -= grows;
            ++*raised;
        }
    }
    std::vector<size_t> unpadded;
    for (int64_t i = 0; i < eligible; ++i) {
        if (!(*frames)[static_cast<size_t>(i)].padding) unpadded.push_back(static_cast<size_t>(i));
    }
    const int64_t room = static_cast<int64_t>(unpadded.size());
    // Each padding bit adds one byte, so there is at most one byte per unpadded eligible frame.
    if (missing > room) return false;
    for (int64_t i = 0; i < room; ++i) {
        // Marks exactly missing of the room frames, spread evenly. With room 4 and missing 2, only
        // i = 1 and i = 3 change the quotient and are padded.
        if ((i + 1) * missing / room > i * missing / room) (*frames)[unpadded[static_cast<size_t>(i)]].padding = true;
    }
    *padded = static_cast<int>(missing);
    return true;
}

// Appends an unpadded 96 kbps frame whose side information and data are zeros, holding a VBRI
// header at vbriOffset in the layout readVbriHeader reads.
void appendHeaderFrame(const std::vector<PackedFrame>& frames, std::vector<uint8_t>* out) {
    const size_t start = out->size();
    out->resize(start + static_cast<size_t>(mp3FrameBytes(headerFrameKbps, false)), 0);
    uint8_t* f = out->data() + start;
    f[0] = 0xFF;
    f[1] = 0xFB;  // MPEG-1 Layer III, no CRC
    f[2] = static_cast<uint8_t>(bitrateIndex(headerFrameKbps) << 4);
    f[3] = 0x44;  // joint stereo, original
    uint8_t* v = f + vbriOffset;
    std::memcpy(v, "VBRI", 4);
    // Each table entry sums the sizes of framesPerEntry consecutive audio frames; frames beyond
    // tocEntries * framesPerEntry are not in the table.
    const int framesPerEntry = musicAudioFrames / tocEntries;
    std::vector<uint32_t> entryBytes(tocEntries, 0);
    for (int i = 0; i < tocEntries * framesPerEntry; ++i) {
        entryBytes[static_cast<size_t>(i / framesPerEntry)] +=
            static_cast<uint32_t>(mp3FrameBytes(frames[static_cast<size_t>(i)].kbps, frames[static_cast<size_t>(i)].padding));
    }
    const uint32_t largest = *std::max_element(entryBytes.begin(), entryBytes.end());
    // Rounded-up division so the largest entry divided by scale fits 16 bits: a largest entry of
    // 70000 gives scale 2.
    const uint32_t scale = (largest + 0xFFFE) / 0xFFFF;
    writeU16(v + 4, 1);     // version
    writeU16(v + 6, 576);   // the encoder's delay in samples
    writeU16(v + 8, 60);    // quality
    // The byte and frame totals come from the stream constants, not from the frames summed here.
    writeU32(v + 10, static_cast<uint32_t>(musicFramesBytes));
    writeU32(v + 14, static_cast<uint32_t>(musicFrameCount));
    writeU16(v + 18, tocEntries);
    writeU16(v + 20, scale);
    writeU16(v + 22, 2);    // bytes per entry
    writeU16(v + 24, static_cast<uint32_t>(framesPerEntry));
    for (int i = 0; i < tocEntries; ++i) {
        // Each entry is divided by scale, rounded to nearest.
        writeU16(v + 26 + 2 * i, (entryBytes[static_cast<size_t>(i)] + scale / 2) / scale);
    }
}

// Appends the frame at its final size: the used bytes are copied and the rest stays zero. The
// header's bit-rate and padding bits are rewritten, while the sample-rate and private bits are
// kept.
void appendAudioFrame(const PackedFrame& f, std::vector<uint8_t>* out) {
    const size_t start = out->size();
    out->resize(start + static_cast<size_t>(mp3FrameBytes(f.kbps, f.padding)), 0);
    std::memcpy(out->data() + start, f.used.data(), f.used.size());
    uint8_t* h = out->data() + start;
    h[2] = static_cast<uint8_t>((bitrateIndex(f.kbps) << 4) | (h[2] & 0x0C) | (f.padding ? 0x02 : 0x00) | (h[2] & 0x01));
}

// Appends an ID3v1 tag with the same text in the title (offset 3) and artist (offset 33) fields
// and every other field zero.
void appendId3v1(std::vector<uint8_t>* out) {
    uint8_t tag[id3v1Bytes] = {};
    std::memcpy(tag, "TAG", 3);
    std::memcpy(tag + 3, "ombix", 5);
    std::memcpy(tag + 33, "ombix", 5);
    tag[127] = 255;  // no genre
    out->insert(out->end(), tag, tag + id3v1Bytes);
}

}  // namespace

// Layer III frame length at soundRate, truncated: 128 kbps gives 144000 * 128 / 44100 = 417 bytes,
// or 418 when padded.
int mp3FrameBytes(int bitrateKbps, bool padding) { return 144000 * bitrateKbps / soundRate + (padding ? 1 : 0); }

// Parses consecutive frames from the start and stops at the first bad header or at a frame running
// past size. It returns the number of bytes parsed.
size_t parseMp3Frames(const uint8_t* data, size_t size, std::vector<Mp3Frame>* frames) {
    frames->clear();
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t* h = data + at;
        // MPEG-1 Layer III at 44.1 kHz only: the sync, version and layer bits, then the fields.
        if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA) break;
        const int index = h[2] >> 4;
        // The sample-rate field must be 0, the 44.1 kHz code for MPEG-1.
        if (index == 0 || index == 15 || ((h[2] >> 2) & 3) != 0) break;
        Mp3Frame f;
        f.offset = at;
        f.bitrateKbps = bitrates[index];
        f.padding = (h[2] & 0x02) != 0;
        f.crc = (h[1] & 0x01) == 0;
        f.channelMode = h[3] >> 6;
        f.sampleRate = soundRate;
        f.size = mp3FrameBytes(f.bitrateKbps, f.padding);
        if (at + static_cast<size_t>(f.size) > size) break;
        const int channels = f.channelMode == 3 ? 1 : 2;
        // Side information follows the header and, if present, the 2-byte CRC.
        BitReader r{h + 4 + (f.crc ? 2 : 0), 0};
        f.mainDataBegin = static_cast<int>(readBits(&r, 9));
        // Private bits (5 for mono, 3 for stereo), then 4 scfsi bits per channel.
        readBits(&r, channels == 1 ? 5 : 3);
        readBits(&r, 4 * channels);
        int bits = 0;
        // Each granule and channel holds 59 bits of side information, the first 12 giving its
        // Huffman data length; their sum is the frame's main-data size in bits.
        for (int granule = 0; granule < 2; ++granule) {
            for (int ch = 0; ch < channels; ++ch) {
                bits += static_cast<int>(readBits(&r, 12));
                readBits(&r, 47);
            }
        }
        f.mainDataBits = bits;
        f.mainDataBytes = (bits + 7) / 8;
        frames->push_back(f);
        at += static_cast<size_t>(f.size);
    }
    return at;
}

// Accepts data in which at least two valid frames follow any ID3v2 tag at the start.
bool isMp3Stream(const uint8_t* data, size_t size, std::string* why) {
    size_t at = 0;
    // ID3v2: "ID3", version, flags, then the tag's size in four 7-bit bytes, after 10 header bytes.
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
        // Example: size bytes 00 00 02 01 give (2 << 7) | 1 = 257, so frames are sought from byte
        // 267.
        at = 10 + ((static_cast<size_t>(data[6] & 0x7F) << 21) | (static_cast<size_t>(data[7] & 0x7F) << 14) |
                   (static_cast<size_t>(data[8] & 0x7F) << 7) | static_cast<size_t>(data[9] & 0x7F));
    }
    std::vector<Mp3Frame> frames;
    if (at < size) parseMp3Frames(data + at, size - at, &frames);
    if (frames.size() >= 2) return true;
    *why = "not an MP3 stream: no MPEG-1 Layer III frames at 44,100 Hz at its start";
    return false;
}

bool readVbriHeader(const uint8_t* frame, size_t size, VbriHeader* header) {
    // The fixed fields take 26 bytes after the tag; the table is checked separately once its size
    // is known.
    if (size < vbriOffset + 26 || std::memcmp(frame + vbriOffset, "VBRI", 4) != 0) return false;
    const uint8_t* v = frame + vbriOffset;
    header->version = static_cast<int>(readU16(v + 4));
    header->delay = static_cast<int>(readU16(v + 6));
    header->quality = static_cast<int>(readU16(v + 8));
    header->streamBytes = readU32(v + 10);
    header->frameCount = readU32(v + 14);
    header->tocEntries = static_cast<int>(readU16(v + 18));
    header->tocScale = static_cast<int>(readU16(v + 20));
    header->tocEntryBytes = static_cast<int>(readU16(v + 22));
    header->tocFramesPerEntry = static_cast<int>(readU16(v + 24));
    const size_t tocBytes = static_cast<size_t>(header->tocEntries * header->tocEntryBytes);
    // Entries must be 1 to 4 bytes so each fits a uint32, and the whole table must lie within
    // size.
    if (header->tocEntryBytes < 1 || header->tocEntryBytes > 4 || vbriOffset + 26 + tocBytes > size) return false;
    header->toc.clear();
    for (int i = 0; i < header->tocEntries; ++i) {
        uint32_t e = 0;
        for (int b = 0; b < header->tocEntryBytes; ++b) e = (e << 8) | v[26 + i * header->tocEntryBytes + b];
        // Each stored entry is multiplied back by the scale, undoing appendHeaderFrame's division
        // up to rounding.
        header->toc.push_back(e * static_cast<uint32_t>(header->tocScale));
    }
    return true;
}

// Encodes, packs and checks the stream. It fills report with the final settings, the counts of
// raised and padded frames, and the average bit rate of the audio frames.
bool encodeSoundtrack(const float* interleaved, int64_t frames, std::vector<uint8_t>* stream, EncodeReport* report,
                      std::string* error) {
    std::vector<uint8_t> raw;
    std::vector<PackedFrame> packed;
    float quality = startQuality;
    int lowpassHz = startLowpassHz;
    // Each round re-encodes the whole soundtrack, and the loop ends as soon as the packed frames
    // total no more than musicFramesBytes.
    for (;;) {
        std::printf("\tVBR quality %.2f, low-pass %d Hz\n", static_cast<double>(quality), lowpassHz);
        if (!encodeRaw(interleaved, frames, quality, lowpassHz, true, &raw)) {
            *error = "the encoder failed";
            return false;
        }
        if (!takeFrames(raw, &packed, error)) return false;
        const int64_t missing = musicFramesBytes - framesTotal(packed);
        if (missing >= 0) break;
        std::printf("\t%lld bytes too many\n", static_cast<long long>(-missing));
        // Quality rises by 0.1 only while it stays within lowestQuality. Otherwise the low-pass
        // drops 500 Hz at a time down to 8000 Hz, and after that the encoding fails.
        if (quality + 0.1f <= lowestQuality) {
            quality += 0.1f;
        } else if (lowpassHz > 8000) {
            lowpassHz -= lowpassStepHz;
        } else {
            *error = "no encoder setting fits the stream size";
            return false;
        }
    }
    report->lowpassHz = lowpassHz;
    report->vbrQuality = quality;
    if (!growFrames(&packed, musicFramesBytes - framesTotal(packed), &report->raisedFrames, &report->paddedFrames)) {
        *error = "the frames cannot grow to the stream size";
        return false;
    }
    stream->clear();
    stream->reserve(static_cast<size_t>(musicStreamBytes));
    appendHeaderFrame(packed, stream);
    for (const PackedFrame& f : packed) appendAudioFrame(f, stream);
    appendId3v1(stream);
    // The average covers the audio frames only, not the header frame.
    double kbps = 0.0;
    for (const PackedFrame& f : packed) kbps += f.kbps;
    report->averageKbps = kbps / static_cast<double>(packed.size());
    // Header frame, audio frames and tag must add up exactly to musicStreamBytes.
    if (static_cast<int64_t>(stream->size()) != musicStreamBytes) {
        *error = "packed " + std::to_string(stream->size()) + " bytes";
        return false;
    }
    return true;
}

// Decodes the whole stream to interleaved 16-bit stereo at soundRate; the result is empty if the
// decoder cannot be created.
std::vector<int16_t> decodeMp3(const uint8_t* data, size_t size) {
    std::vector<int16_t> pcm;
    int err = MPG123_OK;
    // The generic routine, as the show's own player uses: the same samples on every machine.
    mpg123_handle* h = mpg123_new("generic", &err);
    if (!h) return pcm;
    // Clears every output format, then allows only the wanted one, so the samples never change
    // layout.
    mpg123_format_none(h);
    mpg123_format(h, soundRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    mpg123_feed(h, data, size);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        size_t got = 0;
        const int r = mpg123_read(h, buffer.data(), buffer.size(), &got);
        const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data());
        pcm.insert(pcm.end(), s, s + got / 2);
        // Keeps reading after a format notice or while data arrives, and stops at any other code,
        // such as the need for more input once the fed data is used up.
        if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && got > 0)) continue;
        if (r != MPG123_OK) break;
    }
    mpg123_delete(h);
    return pcm;
}

// Returns the lag in samples at which the click's shape correlates best with the decoded left
// channel. It returns -1 if encoding fails or no lag correlates positively.
int measureCodecDelay() {
    // A click one second into two seconds of silence, through the encoder, behind a header frame
    // and through the decoder.
    constexpr int64_t frames = 2 * soundRate;
    constexpr int64_t click = soundRate;
    std::vector<float> probe(static_cast<size_t>(frames) * 2, 0.0f);
    // Five-sample click peaking at 0.5 with 0.25 and 0.1 on either side, the same in both
    // channels.
    for (int k = -2; k <= 2; ++k) {
        const float v = 0.5f / static_cast<float>(1 + k * k);
        probe[static_cast<size_t>((click + k) * 2)] = v;
        probe[static_cast<size_t>((click + k) * 2 + 1)] = v;
    }
    std::vector<uint8_t> raw;
    if (!encodeRaw(probe.data(), frames, startQuality, startLowpassHz, false, &raw)) return -1;
    // A 96 kbps frame of zeros with only the header filled, as appendHeaderFrame writes it but
    // without the VBRI data, so the audio follows the same leading frame as in a packed stream.
    std::vector<uint8_t> stream(static_cast<size_t>(mp3FrameBytes(headerFrameKbps, false)), 0);
    stream[0] = 0xFF;
    stream[1] = 0xFB;
    stream[2] = static_cast<uint8_t>(bitrateIndex(headerFrameKbps) << 4);
    stream[3] = 0x44;
    stream.insert(stream.end(), raw.begin(), raw.end());
    const std::vector<int16_t> pcm = decodeMp3(stream.data(), stream.size());
    int best = -1;
    double bestValue = 0.0;
    // Lags up to four frames' worth of samples are tried, each comparing only even-indexed (left)
    // samples.
    for (int lag = 0; lag < 4 * mp3FrameSamples; ++lag) {
        double sum = 0.0;
        for (int k = -2; k <= 2; ++k) {
            const size_t at = static_cast<size_t>((click + lag + k) * 2);
            if (at < pcm.size()) sum += pcm[at] * static_cast<double>(probe[static_cast<size_t>((click + k) * 2)]);
        }
        if (sum > bestValue) {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}
