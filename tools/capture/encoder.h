// The capture's video file, written through FFmpeg's libraries: H.264 and AAC in MP4 or Matroska,
// or FFV1 and FLAC in Matroska for a lossless capture. The render thread hands each frame over,
// converted to the codec's pixel format, and encodes its slice of the music; a thread of the
// encoder's own encodes the pictures behind a queue of a few frames, so rendering and encoding
// overlap. Both write their packets to the file. One encoder at a time.
#pragma once

#include <cstdint>
#include <string>

#include "capture.h"

struct VideoSettings {
    std::string path;     // the file written (the capture gives it its final name once complete)
    bool mp4 = true;      // MP4, else Matroska
    bool lossless = false;
    FrameRate rate;
    std::string preset = defaultVideoPreset;  // H.264 only
    double crf = defaultVideoQuality;
};

// What encoding took: the frames encoded and the seconds spent encoding pictures and sound, on
// either thread, waits for frames left out. Rendering aside, this is how fast the encoder alone
// goes.
struct EncoderWork {
    uint64_t frames = 0;
    double seconds = 0.0;
};

// Opens the file, the two encoders and the thread; false with a message when any of them cannot be
// had (nothing is left open then, and the file is removed).
bool openVideo(const VideoSettings& settings, std::string* error);

// Hands over one frame (frameWidth x frameHeight pixels 0x00RRGGBB) and the music it shows
// (16-bit stereo at 44,100 Hz); the picture is converted, the music encoded. Waits while the
// queue is full. False once the encoder has failed (a write error, a full disk), with its message.
bool writeVideoFrame(const uint32_t* pixels, const uint8_t* pcm, uint32_t pcmBytes, std::string* error);

// Encodes what is queued, drains the encoders and completes the file, so that it plays whatever
// the capture wrote before; false with a message when that fails. Also after a failure, to end the
// thread (the file is then incomplete).
bool closeVideo(std::string* error);

bool videoOpen();
EncoderWork encoderWork();
