#include "encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio.h"
#include "shared.h"
#include "yuv.h"

namespace {

// Frames waiting for the encoder: enough to ride out an encoder that takes its time over a few
// frames, few enough to stay small (0.5 MB each in 4:2:0, 1.2 MB lossless).
constexpr int queueFrames = 6;
constexpr int64_t aacBitRate = 192000;

struct Encoder {
    VideoSettings settings;
    AVFormatContext* format = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* videoPacket = nullptr;
    AVPacket* soundPacket = nullptr;
    std::mutex writing;  // the two codecs' packets reach the file from two threads
    std::vector<uint8_t*> converted;  // one slice of sound in the codec's format, a plane a channel
    int convertedCapacity = 0;        // samples
    int64_t nextPicture = 0;
    int64_t nextSample = 0;
    bool fileOpen = false;

    // The queue between the render thread and the encoder's: slots head .. head + filled - 1, each
    // a picture already in the codec's pixel format.
    std::mutex lock;
    std::condition_variable changed;
    AVFrame* slots[queueFrames] = {};
    int head = 0;
    int filled = 0;
    bool closing = false;
    std::string failure;  // the first failure of either thread
    std::thread worker;
    bool open = false;
    EncoderWork work;           // the encoder's thread
    double soundSeconds = 0.0;  // the render thread's encoding of the sound
};

Encoder encoder;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Writes every packet the codec has ready.
bool drainPackets(AVCodecContext* codec, AVStream* stream, std::string* error) {
    Encoder& e = encoder;
    AVPacket* const packet = codec == e.video ? e.videoPacket : e.soundPacket;
    for (;;) {
        const int got = avcodec_receive_packet(codec, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) {
            *error = std::string("cannot encode: ") + avError(got);
            return false;
        }
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        std::lock_guard<std::mutex> guard(e.writing);
        const int written = av_interleaved_write_frame(e.format, packet);
        if (written < 0) {
            *error = "cannot write " + e.settings.path + ": " + avError(written);
            return false;
        }
    }
}

// A null frame drains the codec.
bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string* error) {
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0) {
        *error = std::string("cannot encode: ") + avError(sent);
        return false;
    }
    return drainPackets(codec, stream, error);
}

// The frame in the codec's pixel format. The render thread does this as it hands a frame over, as
// it encodes the sound: it has time to spare, where the encoder's thread, busy with the pictures,
// sets the pace of the whole capture.
bool fillPicture(AVFrame* picture, const uint32_t* pixels, std::string* error) {
    // Writable unless the codec still holds the buffer, in which case the picture gets a new one.
    if (av_frame_make_writable(picture) < 0) {
        *error = "out of memory for a picture";
        return false;
    }
    if (picture->format == AV_PIX_FMT_YUV420P) {
        frameToYuv420(pixels, picture->data[0], picture->linesize[0], picture->data[1], picture->data[2],
                      picture->linesize[1]);
    } else {
        for (int y = 0; y < frameHeight; ++y) {
            std::memcpy(picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0],
                        pixels + static_cast<ptrdiff_t>(y) * frameWidth, frameWidth * sizeof(uint32_t));
        }
    }
    return true;
}

bool encodePicture(AVFrame* picture, std::string* error) {
    Encoder& e = encoder;
    picture->pts = e.nextPicture++;
    return encode(e.video, e.videoStream, picture, error);
}

// Sends `count` samples from the queue of sound as one frame.
bool encodeSamples(int count, std::string* error) {
    Encoder& e = encoder;
    if (av_frame_make_writable(e.sound) < 0) {
        *error = "out of memory for sound";
        return false;
    }
    e.sound->nb_samples = count;
    av_audio_fifo_read(e.fifo, reinterpret_cast<void**>(e.sound->data), count);
    e.sound->pts = e.nextSample;
    e.nextSample += count;
    return encode(e.audio, e.audioStream, e.sound, error);
}

// `samples` sample frames of 16-bit stereo, in the codec's format, onto the queue of sound.
bool queueSound(const uint8_t* pcm, int samples, std::string* error) {
    Encoder& e = encoder;
    if (samples > e.convertedCapacity) {
        if (!e.converted.empty()) av_freep(&e.converted[0]);
        e.converted.assign(static_cast<size_t>(e.audio->ch_layout.nb_channels), nullptr);
        e.convertedCapacity = 0;
        if (av_samples_alloc(e.converted.data(), nullptr, e.audio->ch_layout.nb_channels, samples,
                             e.audio->sample_fmt, 0) < 0) {
            e.converted.clear();
            *error = "out of memory for sound";
            return false;
        }
        e.convertedCapacity = samples;
    }
    const uint8_t* input[1] = {pcm};
    const int got = swr_convert(e.resampler, e.converted.data(), samples, input, samples);
    if (got < 0 || av_audio_fifo_write(e.fifo, reinterpret_cast<void**>(e.converted.data()), got) < got) {
        *error = "cannot convert the sound";
        return false;
    }
    return true;
}

// The codec takes whole frames of sound (all but the last): the slices go through a queue.
bool encodeSound(const uint8_t* pcm, uint32_t bytes, std::string* error) {
    Encoder& e = encoder;
    if (!queueSound(pcm, static_cast<int>(bytes / musicBytesPerSampleFrame), error)) return false;
    while (av_audio_fifo_size(e.fifo) >= e.audio->frame_size) {
        if (!encodeSamples(e.audio->frame_size, error)) return false;
    }
    return true;
}

// The sound left in the queue, then both codecs drained.
bool flushEncoders(std::string* error) {
    Encoder& e = encoder;
    const int left = av_audio_fifo_size(e.fifo);
    if (left > 0) {
        if (!(e.audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
            // Padded with silence to a whole frame.
            const std::vector<uint8_t> silence(static_cast<size_t>(e.audio->frame_size - left) * musicBytesPerSampleFrame, 0);
            if (!queueSound(silence.data(), e.audio->frame_size - left, error)) return false;
        }
        if (!encodeSamples(av_audio_fifo_size(e.fifo), error)) return false;
    }
    return encode(e.video, e.videoStream, nullptr, error) && encode(e.audio, e.audioStream, nullptr, error);
}

void setFailure(const std::string& error) {
    if (encoder.failure.empty()) encoder.failure = error;
}

// The encoder's thread: takes the queued frames in order until the queue closes. After a failure
// it goes on taking them without encoding, so that the render thread never waits for it.
void encodeQueued() {
    Encoder& e = encoder;
    bool failed = false;
    for (;;) {
        AVFrame* picture = nullptr;
        {
            std::unique_lock<std::mutex> guard(e.lock);
            e.changed.wait(guard, [&e] { return e.filled > 0 || e.closing; });
            if (e.filled == 0) break;
            picture = e.slots[e.head];
            failed = !e.failure.empty();
        }
        std::string error;
        bool ok = true;
        if (!failed) {
            const auto started = std::chrono::steady_clock::now();
            ok = encodePicture(picture, &error);
            e.work.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            e.work.frames += 1;
        }
        std::lock_guard<std::mutex> guard(e.lock);
        if (!ok) setFailure(error);
        e.head = (e.head + 1) % queueFrames;
        e.filled -= 1;
        e.changed.notify_all();
    }
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    if (!failed && !flushEncoders(&error)) {
        std::lock_guard<std::mutex> guard(e.lock);
        setFailure(error);
    }
    e.work.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void release() {
    Encoder& e = encoder;
    if (!e.converted.empty()) av_freep(&e.converted[0]);
    e.converted.clear();
    e.convertedCapacity = 0;
    av_audio_fifo_free(e.fifo);
    e.fifo = nullptr;
    swr_free(&e.resampler);
    for (AVFrame*& picture : e.slots) av_frame_free(&picture);
    av_frame_free(&e.sound);
    av_packet_free(&e.videoPacket);
    av_packet_free(&e.soundPacket);
    avcodec_free_context(&e.video);
    avcodec_free_context(&e.audio);
    if (e.format != nullptr) {
        if (e.fileOpen) avio_closep(&e.format->pb);
        avformat_free_context(e.format);
    }
    e.format = nullptr;
    e.fileOpen = false;
    e.videoStream = nullptr;
    e.audioStream = nullptr;
}

AVCodecContext* openCodec(const char* name, AVStream** stream, std::string* error,
                          void (*configure)(AVCodecContext*, const VideoSettings&)) {
    Encoder& e = encoder;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) {
        *error = std::string("this FFmpeg has no ") + name + " encoder";
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    *stream = avformat_new_stream(e.format, nullptr);
    if (context == nullptr || *stream == nullptr) {
        avcodec_free_context(&context);
        *error = "out of memory for the encoder";
        return nullptr;
    }
    configure(context, e.settings);
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(context, codec, nullptr);
    if (opened < 0 || avcodec_parameters_from_context((*stream)->codecpar, context) < 0) {
        *error = std::string("cannot open the ") + name + " encoder: " + avError(opened);
        avcodec_free_context(&context);
        return nullptr;
    }
    (*stream)->time_base = context->time_base;
    return context;
}

// H.264 in 4:2:0 at the preset and quality asked for, always with arithmetic coding, which the
// fastest preset leaves out: a sixth smaller for a sixth more of libx264's time, and the Main
// profile instead of Constrained Baseline (High from the next preset on; every player takes
// both). Or FFV1 version 3 of the frame's own pixels. The colour tags say what the frames are:
// sRGB, converted by frameToYuv420 with the BT.601 matrix to the limited range, or left as RGB in
// its full range; untagged, a player guesses the matrix from the picture's size.
void configureVideo(AVCodecContext* c, const VideoSettings& s) {
    c->width = frameWidth;
    c->height = frameHeight;
    c->time_base = AVRational{static_cast<int>(s.rate.den), static_cast<int>(s.rate.num)};
    c->framerate = AVRational{static_cast<int>(s.rate.num), static_cast<int>(s.rate.den)};
    c->thread_count = 0;  // as many as the codec likes
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
    if (s.lossless) {
        c->pix_fmt = AV_PIX_FMT_BGR0;
        c->level = 3;
        c->colorspace = AVCOL_SPC_RGB;
        c->color_range = AVCOL_RANGE_JPEG;
    } else {
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_range = AVCOL_RANGE_MPEG;
        av_opt_set(c->priv_data, "preset", s.preset.c_str(), 0);
        av_opt_set(c->priv_data, "profile", "high", 0);
        av_opt_set(c->priv_data, "coder", "cabac", 0);
        av_opt_set_double(c->priv_data, "crf", s.crf, 0);
    }
}

void configureAudio(AVCodecContext* c, const VideoSettings& s) {
    c->sample_rate = static_cast<int>(musicSampleRate);
    c->time_base = AVRational{1, static_cast<int>(musicSampleRate)};
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    if (s.lossless) {
        c->sample_fmt = AV_SAMPLE_FMT_S16;
    } else {
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->bit_rate = aacBitRate;
    }
}

bool openEverything(std::string* error) {
    Encoder& e = encoder;
    const char* container = e.settings.mp4 ? "mp4" : "matroska";
    if (avformat_alloc_output_context2(&e.format, nullptr, container, e.settings.path.c_str()) < 0) {
        *error = std::string("this FFmpeg cannot write ") + container;
        return false;
    }
    e.video = openCodec(e.settings.lossless ? "ffv1" : "libx264", &e.videoStream, error, configureVideo);
    if (e.video == nullptr) return false;
    e.audio = openCodec(e.settings.lossless ? "flac" : "aac", &e.audioStream, error, configureAudio);
    if (e.audio == nullptr) return false;
    e.videoStream->avg_frame_rate = e.video->framerate;

    e.sound = av_frame_alloc();
    e.videoPacket = av_packet_alloc();
    e.soundPacket = av_packet_alloc();
    e.fifo = av_audio_fifo_alloc(e.audio->sample_fmt, e.audio->ch_layout.nb_channels, 1 << 16);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (e.sound == nullptr || e.videoPacket == nullptr || e.soundPacket == nullptr || e.fifo == nullptr ||
        swr_alloc_set_opts2(&e.resampler, &e.audio->ch_layout, e.audio->sample_fmt, e.audio->sample_rate, &stereo,
                            AV_SAMPLE_FMT_S16, static_cast<int>(musicSampleRate), 0, nullptr) < 0 ||
        swr_init(e.resampler) < 0) {
        *error = "out of memory for the encoder";
        return false;
    }
    for (AVFrame*& picture : e.slots) {
        picture = av_frame_alloc();
        if (picture == nullptr) {
            *error = "out of memory for the encoder";
            return false;
        }
        picture->format = e.video->pix_fmt;
        picture->width = frameWidth;
        picture->height = frameHeight;
        if (av_frame_get_buffer(picture, 0) < 0) {
            *error = "out of memory for the encoder";
            return false;
        }
    }
    // A codec that takes any number of samples a frame gets them a few thousand at a time.
    const bool anySize = e.audio->frame_size == 0 || (e.audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    if (anySize) e.audio->frame_size = 4096;
    e.sound->format = e.audio->sample_fmt;
    e.sound->sample_rate = e.audio->sample_rate;
    e.sound->nb_samples = e.audio->frame_size;
    if (av_channel_layout_copy(&e.sound->ch_layout, &e.audio->ch_layout) < 0 || av_frame_get_buffer(e.sound, 0) < 0) {
        *error = "out of memory for the encoder";
        return false;
    }
    const int opened = avio_open(&e.format->pb, e.settings.path.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        *error = "cannot write " + e.settings.path + ": " + avError(opened);
        return false;
    }
    e.fileOpen = true;
    AVDictionary* options = nullptr;
    // The index at the front, so that a player can start before the whole file has arrived.
    if (e.settings.mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(e.format, &options);
    av_dict_free(&options);
    if (header < 0) {
        *error = "cannot write " + e.settings.path + ": " + avError(header);
        return false;
    }
    return true;
}

}  // namespace

bool openVideo(const VideoSettings& settings, std::string* error) {
    Encoder& e = encoder;
    e.settings = settings;
    e.nextPicture = 0;
    e.nextSample = 0;
    e.head = 0;
    e.filled = 0;
    e.closing = false;
    e.failure.clear();
    e.work = EncoderWork{};
    e.soundSeconds = 0.0;
    av_log_set_level(AV_LOG_ERROR);
    // The encoder's threads, and those the codecs start, leave Ctrl-C to the render thread, which
    // finishes the file.
    sigset_t interrupts;
    sigset_t saved;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, &saved);
    bool ok = openEverything(error);
    if (ok) {
        try {
            e.worker = std::thread(encodeQueued);
        } catch (const std::system_error&) {
            *error = "cannot start the encoder's thread";
            ok = false;
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (!ok) {
        const bool made = e.fileOpen;
        release();
        if (made) std::remove(settings.path.c_str());
        return false;
    }
    e.open = true;
    return true;
}

bool writeVideoFrame(const uint32_t* pixels, const uint8_t* pcm, uint32_t pcmBytes, std::string* error) {
    Encoder& e = encoder;
    std::unique_lock<std::mutex> guard(e.lock);
    e.changed.wait(guard, [&e] { return e.filled < queueFrames || !e.failure.empty(); });
    if (!e.failure.empty()) {
        *error = e.failure;
        return false;
    }
    // The slot after the waiting ones is the render thread's until it is counted in.
    AVFrame* const picture = e.slots[(e.head + e.filled) % queueFrames];
    guard.unlock();
    const auto started = std::chrono::steady_clock::now();
    const bool ok = encodeSound(pcm, pcmBytes, error);
    e.soundSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!ok || !fillPicture(picture, pixels, error)) {
        guard.lock();
        setFailure(*error);
        e.changed.notify_all();
        return false;
    }
    guard.lock();
    e.filled += 1;
    e.changed.notify_all();
    return true;
}

bool closeVideo(std::string* error) {
    Encoder& e = encoder;
    if (!e.open) return true;
    {
        std::lock_guard<std::mutex> guard(e.lock);
        e.closing = true;
        e.changed.notify_all();
    }
    e.worker.join();
    e.open = false;
    bool ok = e.failure.empty();
    if (!ok) *error = e.failure;
    if (ok) {
        const int trailer = av_write_trailer(e.format);
        if (trailer < 0 || e.format->pb->error < 0) {
            *error = "cannot write " + e.settings.path + ": " + avError(trailer < 0 ? trailer : e.format->pb->error);
            ok = false;
        }
    }
    if (e.fileOpen) {
        const int closed = avio_closep(&e.format->pb);
        e.fileOpen = false;
        if (ok && closed < 0) {
            *error = "cannot write " + e.settings.path + ": " + avError(closed);
            ok = false;
        }
    }
    release();
    return ok;
}

bool videoOpen() { return encoder.open; }

EncoderWork encoderWork() {
    EncoderWork work = encoder.work;
    work.seconds += encoder.soundSeconds;
    return work;
}
