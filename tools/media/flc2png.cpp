// flc2png FILE DIR: every slot our decoder makes of an FLC file, as DIR/slot_NNN.png.
#include <cstdio>
#include <filesystem>

#include "assets.h"
#include "mediacommands.h"
#include "pngfile.h"

int runFlc2Png(const Args& args) {
    if (args.size() != 2) {
        return usageError("flc2png", "FILE DIR");
    }
    std::vector<uint8_t> file;
    if (!canWriteFolder(args[1]) || !readMediaFile(args[0], &file)) {
        return exitFailed;
    }
    // The decoder is handed the byte count, so it reads no further than the file. A null result
    // means it made no clip, and nothing is written.
    FlxClip* clip = flxLoadSized(file.data(), file.size());
    if (clip == nullptr) {
        std::fprintf(stderr, "ombix-media: %s: the decoder gives no clip\n", args[0].c_str());
        return exitFailed;
    }
    const std::filesystem::path dir(args[1]);
    int status = 0;
    // Stops at the first PNG that cannot be written. The clip is still released below on that
    // path.
    for (int k = 0; k < clip->slotCount && status == 0; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "slot_%03d.png", k);
        std::string error;
        // Slot k starts k * flxSlotPixels elements into clip->slots. Its rows lie flxSlotWidth
        // apart, so the stride equals the width.
        if (!writePng((dir / name).string(), clip->slots + static_cast<size_t>(k) * flxSlotPixels,
                      flxSlotWidth, flxSlotHeight, flxSlotWidth, &error)) {
            std::fprintf(stderr, "ombix-media: %s\n", error.c_str());
            status = exitFailed;
        }
    }
    if (status == 0) {
        // The count is printed only when every slot was written.
        std::printf("%d slots written to %s\n", clip->slotCount, args[1].c_str());
    }
    flxRelease(clip);
    return status;
}
