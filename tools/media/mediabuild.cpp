/*
 * Builds the media block and writes it to OUT. The music is either read from --music FILE, which
 * must be exactly mediaMusicSize bytes, or made as a placeholder. buildMediaBlock assembles the
 * block, which is then written to OUT.partial and renamed onto OUT.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mediacommands.h"
#include "mediagen.h"

int runMediaBuild(const Args& args) {
    const std::string usage = "OUT [--music FILE]";
    // Only two forms are accepted: OUT alone, or OUT --music FILE.
    if (args.size() != 1 && !(args.size() == 3 && args[1] == "--music")) {
        return usageError("build", usage);
    }
    const std::string& out = args[0];
    // The output is checked before any generation work starts.
    if (!canWriteFile(out)) return exitFailed;
    std::vector<uint8_t> music;
    if (args.size() == 3) {
        if (!readMediaFile(args[2], &music)) return exitFailed;
        if (music.size() != mediaMusicSize) {
            std::fprintf(stderr, "ombix-media: %s: %zu bytes, the music must be %u\n",
                         args[2].c_str(), music.size(), mediaMusicSize);
            return exitFailed;
        }
    } else {
        music = makePlaceholderMusic();
    }
    std::vector<uint8_t> block;
    std::string error;
    if (!buildMediaBlock(music, &block, &error)) {
        std::fprintf(stderr, "ombix-media: %s\n", error.c_str());
        return exitFailed;
    }
    // Written aside and renamed, so that a build that fails leaves no block that looks finished.
    const std::string partial = out + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(block.data(), 1, block.size(), file) == block.size();
    // fclose's result counts too, since buffered bytes may fail to reach the file only at close.
    if (file != nullptr) ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(partial.c_str(), out.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "ombix-media: %s: %s\n", out.c_str(), std::strerror(errno));
        // On any failure the partial file is removed. The printed reason is whatever errno the
        // failing step left.
        std::remove(partial.c_str());
        return exitFailed;
    }
    std::printf("wrote %s (%zu bytes)\n", out.c_str(), block.size());
    return 0;
}
