/*
 * Makes MP3 test streams and decodes them for comparison. encodeTones synthesises deterministic
 * stereo PCM and encodes it with LAME, writing no Xing or ID3 tag, so its output is bare audio
 * frames. withVbriHeader puts a hand-built VBRI frame in front of such a stream, and repeatStream
 * concatenates copies. decodeWhole feeds a whole stream to libmpg123's generic decoder, restricted
 * to 16-bit stereo at musicSampleRate, and collects every byte of PCM it yields.
 */
#include "testmp3.h"

#include <lame/lame.h>
#include <mpg123.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

std::vector<uint8_t> encodeTones(double seconds, int kbps, int rate) {
    // Counts stereo sample frames: 2.0 s at 44,100 Hz gives 88,200 frames, so pcm holds 176,400
    // interleaved int16 values.
    const int frames = static_cast<int>(seconds * rate);
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    // A linear congruential generator with a fixed seed, so the same arguments always give the
    // same samples and therefore the same MP3.
    uint32_t noise = 1;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pitch = 220.0 + 200.0 * std::sin(t * 1.3);
        noise = noise * 1664525u + 1013904223u;
        // The top 16 bits taken as a signed value and divided by 32768 lie in [-1, 1). Peaks stay
        // near 8000 + 3000 on the left and 6000 + 2000 on the right, well inside int16.
        const double hiss = static_cast<double>(static_cast<int32_t>(noise) >> 16) / 32768.0;
        pcm[2 * i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * pitch * t) + 3000.0 * hiss * (std::sin(t * 3.0) > 0.0));
        pcm[2 * i + 1] = static_cast<int16_t>(6000.0 * std::sin(3.0 * M_PI * pitch * t + 1.0) + 2000.0 * hiss);
    }

    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 2);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_write_id3tag_automatic(lame, 0);
    // Any kbps that is not above 0 selects VBR.
    if (kbps > 0) {
        lame_set_brate(lame, kbps);
    } else {
        lame_set_VBR(lame, vbr_mtrh);
        lame_set_VBR_quality(lame, 4);
    }
    if (lame_init_params(lame) < 0) throw std::runtime_error("lame_init_params");
    // Leaves room for both the encoded frames and the flush: two bytes per sample frame plus 7,200
    // more.
    std::vector<uint8_t> mp3(static_cast<size_t>(frames) * 2 + 7200);
    const int body = lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
    const int tail = lame_encode_flush(lame, mp3.data() + body, static_cast<int>(mp3.size()) - body);
    lame_close(lame);
    if (body < 0 || tail < 0) throw std::runtime_error("lame_encode");
    mp3.resize(static_cast<size_t>(body + tail));
    return mp3;
}

std::vector<uint8_t> withVbriHeader(const std::vector<uint8_t>& mp3, uint32_t frames) {
    // Header FF FB 90 44: MPEG-1 Layer III, no CRC, 128 kbit/s, 44.1 kHz, joint stereo, original.
    // 417 bytes; all-zero side information, then the VBRI block 32 bytes after the header.
    std::vector<uint8_t> frame(417, 0);
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x44};
    std::memcpy(frame.data(), header, 4);
    // A stereo MPEG-1 frame has 32 bytes of side information, so the tag starts at 4 + 32 = 36.
    // The frame length of 417 is 144 × 128,000 / 44,100 = 417.96, rounded down for an unpadded
    // frame.
    std::memcpy(frame.data() + 36, "VBRI", 4);
    // Writes value big-endian into `bytes` bytes starting at `at`; for example, put(42, 576, 2)
    // stores 0x02 0x40.
    auto put = [&frame](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) frame[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    };
    put(40, 1, 2);                                                  // version
    put(42, 576, 2);                                                // delay
    put(44, 75, 2);                                                 // quality
    // The byte count includes this header frame, and the frame count written next counts it as one
    // more frame.
    put(46, static_cast<uint32_t>(mp3.size() + frame.size()), 4);  // bytes
    put(50, frames + 1, 4);                                         // frames
    put(54, 0, 2);                                                  // no table of contents
    put(56, 1, 2);
    put(58, 2, 2);
    put(60, 1, 2);
    frame.insert(frame.end(), mp3.begin(), mp3.end());
    return frame;
}

std::vector<uint8_t> repeatStream(const std::vector<uint8_t>& mp3, int copies) {
    std::vector<uint8_t> all;
    // copies of 0 or less leave the result empty.
    all.reserve(mp3.size() * static_cast<size_t>(copies));
    for (int i = 0; i < copies; ++i) all.insert(all.end(), mp3.begin(), mp3.end());
    return all;
}

std::vector<uint8_t> decodeWhole(const uint8_t* mp3, size_t size) {
    int status = MPG123_OK;
    // The generic routine, as our audio library uses: the CPU's own routines differ in the last bit.
    mpg123_handle* handle = mpg123_new("generic", &status);
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
    // Clears every accepted format and then allows only one, so together with MPG123_FORCE_STEREO
    // the output is 16-bit stereo at musicSampleRate.
    mpg123_format_none(handle);
    mpg123_format(handle, musicSampleRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    std::vector<uint8_t> pcm;
    std::vector<uint8_t> chunk(1 << 16);
    size_t done = 0;
    // The whole stream is fed in this first call. Later calls pass no input and only drain decoded
    // audio, until the decoder reports something other than OK or a new format, such as needing
    // more input or an error.
    status = mpg123_decode(handle, mp3, size, chunk.data(), chunk.size(), &done);
    for (;;) {
        // On each pass, the first done bytes of the chunk are new output, including on the pass
        // that ends the loop.
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<long>(done));
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
        status = mpg123_decode(handle, nullptr, 0, chunk.data(), chunk.size(), &done);
    }
    mpg123_delete(handle);
    return pcm;
}
