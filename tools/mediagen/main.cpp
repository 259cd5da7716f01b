// ombix-mediagen OUT [--music FILE]: generates the media block, with the music from FILE or a
// placeholder. The build runs it to make media.bin; it links nothing of the show, so that editing
// the show's code leaves the block alone.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "mediagen.h"

namespace {

const char* const usage =
    "usage: ombix-mediagen OUT [--music FILE]\n"
    "Generates the media block into OUT, with the music from FILE or a placeholder.\n";

bool readMusic(const std::string& path, std::vector<uint8_t>* music) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "ombix-mediagen: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // One byte more than the item holds, to tell a longer file from one of the right size.
    music->resize(mediaMusicSize + 1);
    music->resize(std::fread(music->data(), 1, music->size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || music->size() != mediaMusicSize) {
        std::fprintf(stderr, "ombix-mediagen: %s: %s\n", path.c_str(),
                     failed ? "cannot be read"
                            : ("the music must be " + std::to_string(mediaMusicSize) + " bytes").c_str());
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-mediagen", usage)) return 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() != 1 && !(args.size() == 3 && args[1] == "--music")) || args[0][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string& out = args[0];
    std::string why;
    if (!checkOutputFile(out, &why) || (args.size() == 3 && !checkInputFile(args[2], &why))) {
        std::fprintf(stderr, "ombix-mediagen: %s\n", why.c_str());
        return 1;
    }
    std::vector<uint8_t> music;
    if (args.size() == 3) {
        if (!readMusic(args[2], &music)) return 1;
    } else {
        music = makePlaceholderMusic();
    }
    std::vector<uint8_t> block;
    std::string error;
    if (!buildMediaBlock(music, &block, &error)) {
        std::fprintf(stderr, "ombix-mediagen: %s\n", error.c_str());
        return 1;
    }
    // Written aside and renamed, so that a build that fails leaves no block that looks finished.
    const std::string partial = out + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(block.data(), 1, block.size(), file) == block.size();
    if (file != nullptr) ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(partial.c_str(), out.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "ombix-mediagen: %s: %s\n", out.c_str(), std::strerror(errno));
        std::remove(partial.c_str());
        return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", out.c_str(), block.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("ombix-mediagen", run(argc, argv));
}
