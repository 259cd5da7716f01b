#include <cstdio>
#include <filesystem>
#include <system_error>

#include "mediacommands.h"
#include "mediainspect.h"

int runMediaExtract(const Args& args) {
    if (args.size() != 2) return usageError("extract", "FILE DIR");
    std::vector<uint8_t> block;
    if (!readMediaFile(args[0], &block)) return exitFailed;
    std::error_code made;
    std::filesystem::create_directories(args[1], made);
    std::string error;
    if (made || !extractMediaBlock(block.data(), block.size(), args[1], &error)) {
        std::fprintf(stderr, "ombix-media: %s\n",
                     made ? (args[1] + ": " + made.message()).c_str() : error.c_str());
        return exitFailed;
    }
    std::printf("wrote music.mp3, obj00..obj13.i2a and clip00..clip06.flc to %s\n",
                args[1].c_str());
    return 0;
}
