// MP3 streams made on the spot for the audio tests, and an independent decode to check against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "timing.h"

// A few seconds of gliding tones with a little noise in stereo, encoded with LAME: at a constant
// bit rate in kbit/s, or at a variable one when kbps is 0. rate is the sample rate encoded.
std::vector<uint8_t> encodeTones(double seconds, int kbps, int rate = musicSampleRate);

// The stream behind a VBRI header frame (MPEG-1 Layer III, 44.1 kHz, 128 kbit/s) that counts the
// stream's frames and bytes.
std::vector<uint8_t> withVbriHeader(const std::vector<uint8_t>& mp3, uint32_t frames);

// copies of the stream back to back.
std::vector<uint8_t> repeatStream(const std::vector<uint8_t>& mp3, int copies);

// All of the stream decoded at once through libmpg123's feeder (not the library's file reader) and
// its generic decoder: 16-bit stereo bytes at the music's rate, every frame's 1,152 sample frames.
std::vector<uint8_t> decodeWhole(const uint8_t* mp3, size_t size);
inline std::vector<uint8_t> decodeWhole(const std::vector<uint8_t>& mp3) { return decodeWhole(mp3.data(), mp3.size()); }
