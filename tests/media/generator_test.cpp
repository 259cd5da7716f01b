// The generator makes the same block every time: a second run of ombix-mediagen gives the bytes
// the build embedded (the music aside, which the build may take from the soundtrack).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "media.h"
#include "mediagen.h"

namespace {

TEST(MediaGenerator, SecondBuildGivesIdenticalBytes) {
    const char* buildDir = std::getenv("OMBIX_BUILD_DIR");
    ASSERT_NE(buildDir, nullptr);
    const std::string out = testing::TempDir() + "/media-" + std::to_string(getpid()) + ".bin";
    const std::string command =
        std::string(buildDir) + "/ombix-mediagen '" + out + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::FILE* file = std::fopen(out.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> again(mediaBlockSize + 1);
    const size_t got = std::fread(again.data(), 1, again.size(), file);
    std::fclose(file);
    std::remove(out.c_str());
    ASSERT_EQ(got, mediaBlockSize);
    EXPECT_TRUE(isPlaceholderMusic(again.data(), mediaMusicSize));
    EXPECT_TRUE(std::equal(again.begin() + mediaLineObjectOffsets[0], again.begin() + got,
                           mediaBlock + mediaLineObjectOffsets[0]));
}

}  // namespace
