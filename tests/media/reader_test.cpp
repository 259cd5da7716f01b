// An independent reader: FFmpeg's FLIC decoder sees every clip as ours does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "assets.h"
#include "media.h"
#include "mediagen.h"

namespace {

bool haveFfmpeg() {
    // std::system returns 0 only if ffmpeg ran and exited successfully; all its output is
    // discarded.
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

TEST(MediaReader, FfmpegDecodesEveryClipLikeOurDecoder) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = testing::TempDir();
    for (int k = 0; k < mediaClipCount; ++k) {
        const std::string path =
            dir + "/clip" + std::to_string(k) + "-" + std::to_string(getpid()) + ".flc";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(mediaClip(k), 1, mediaClipSizes[k], out);
        std::fclose(out);
        const std::string command =
            "ffmpeg -v quiet -i '" + path + "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<uint8_t> rgb;
        uint8_t buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            rgb.insert(rgb.end(), buffer, buffer + got);
        pclose(pipe);
        std::remove(path.c_str());

        // FFmpeg also shows the ring frame, which leads back to frame 1.
        const int frames = clipCatalogue[k].frames;
        const size_t frameBytes = static_cast<size_t>(flxSlotPixels) * 3;
        // The output must hold exactly frames + 1 pictures of three bytes per pixel.
        ASSERT_EQ(rgb.size(), frameBytes * (frames + 1)) << "clip " << k;
        FlxClip* clip = flxLoad(mediaClip(k));
        for (int f = 1; f <= frames + 1; ++f) {
            const PackedColor* ours =
                clip->slots + static_cast<size_t>(f <= frames ? f : 1) * flxSlotPixels;
            const uint8_t* theirs = rgb.data() + (f - 1) * frameBytes;
            int differing = 0;
            for (int i = 0; i < flxSlotPixels; ++i) {
                // Packing red, green and blue as 0xRRGGBB lets the value be compared directly with
                // a PackedColor, whose blue is its low byte.
                const PackedColor c = static_cast<PackedColor>(
                    theirs[3 * i] << 16 | theirs[3 * i + 1] << 8 | theirs[3 * i + 2]);
                differing += c != ours[i];
            }
            EXPECT_EQ(differing, 0) << "clip " << k << " frame " << f;
        }
        flxRelease(clip);
    }
}

}  // namespace
