// Writes a copy of the media block with one fault, for the runs of the show that must end with a
// message instead of drawing from what is not there:
//   placeholder-music  the music item replaced by the placeholder a build without the soundtrack has
//   wide-clip          clip 2 claims a width of 400, which no slot holds: the decoder refuses it
//   empty-title        the title clip claims no frames: nothing to zoom through at the end
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media.h"
#include "mediagen.h"

namespace {

void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: faulty_block IN OUT placeholder-music|wide-clip|empty-title\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (block.size() != mediaBlockSize) {
        std::fprintf(stderr, "faulty_block: %s is no media block\n", argv[1]);
        return 1;
    }
    const std::string kind = argv[3];
    if (kind == "placeholder-music") {
        const std::vector<uint8_t> music = makePlaceholderMusic();
        std::memcpy(block.data() + mediaMusicOffset, music.data(), mediaMusicSize);
    } else if (kind == "wide-clip") {
        putU16(block.data() + mediaClipOffsets[2] + 8, 400);
    } else if (kind == "empty-title") {
        putU16(block.data() + mediaClipOffsets[mediaTitleClip] + 6, 0);
    } else {
        std::fprintf(stderr, "faulty_block: no fault called %s\n", argv[3]);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    out.close();
    return out ? 0 : 1;
}
