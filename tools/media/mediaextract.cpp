/*
 * Checks that DIR can be written, reads the block, and has extractMediaBlock write its items
 * there. Any error is printed and gives exit 1.
 */
#include <cstdio>

#include "mediacommands.h"
#include "blockreport.h"

int runMediaExtract(const Args& args) {
    if (args.size() != 2) return usageError("extract", "FILE DIR");
    std::vector<uint8_t> block;
    if (!canWriteFolder(args[1]) || !readMediaFile(args[0], &block)) return exitFailed;
    std::string error;
    if (!extractMediaBlock(block.data(), block.size(), args[1], &error)) {
        std::fprintf(stderr, "ombix-media: %s\n", error.c_str());
        return exitFailed;
    }
    std::printf("wrote music.mp3, obj00..obj13.i2a and clip00..clip06.flc to %s\n",
                args[1].c_str());
    return 0;
}
