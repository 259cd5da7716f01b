// flxLoadSized on any bytes, every frame of the clip decoded. A clip is refused exactly when the
// input is shorter than a header, larger than a slot, announces more frames than its bytes can
// hold, or would pass the slot limit. A clip that comes back has the header's shape and no more
// slots than the header announces; every slot is a picture of 0x00RRGGBB pixels (black for a width
// other than 320), and slot 0 copies slot 1 (black when no frame was kept). Every byte of the
// slots and of flxFrame is read.
//
// What an input costs is mostly its slots: each frame is converted into 300 KB of slot memory.
// The sanitizer maps every block that large anew, and the zeroed pages cost far more than the
// decoding; the decoder keeps the block of a released clip for the next load, so an input of a few
// frames reuses the pages of the one before. Most inputs end within a frame or two, where a bad
// frame or chunk stops the clip; the few that decode many frames are the ones worth their time.
#include "assets.h"
#include "fuzzcheck.h"

namespace {

constexpr size_t fileHeaderSize = 128;
constexpr size_t frameHeaderSize = 16;
constexpr size_t slotBytes = flxSlotPixels * sizeof(PackedColor);

}  // namespace

// Freed memory waits in the sanitizer's quarantine before it is used again, so that a late access
// is caught. One input frees a few slots, 1 to 2 MB; the default 256 MB of quarantine only makes
// every input's slots fresh pages, and the page faults cost a third of the run.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < fileHeaderSize) {
        fuzzCheck(flxLoadSized(data, size) == nullptr, "a clip from less than a file header");
        return 0;
    }
    const int frames = readU16(data + 6);
    const int width = readU16(data + 8);
    const int height = readU16(data + 10);
    const bool refused = width > flxSlotWidth || height > flxSlotHeight ||
                         static_cast<size_t>(frames) > (size - fileHeaderSize) / frameHeaderSize ||
                         (static_cast<size_t>(frames) + 1) * slotBytes > flxMaxSlotBytes;
    FlxClip* clip = flxLoadSized(data, size);
    fuzzCheck((clip == nullptr) == refused, refused ? "a clip that should be refused" : "no clip");
    if (clip == nullptr) {
        return 0;
    }
    fuzzCheck(clip->width == width && clip->height == height, "the clip's shape is not the header's");
    fuzzCheck(clip->currentSlot == 0, "currentSlot is not 0");
    fuzzCheck(clip->slotCount >= 1 && clip->slotCount <= frames + 1, "slotCount outside 1..frames+1");

    const size_t pixels = static_cast<size_t>(clip->slotCount) * flxSlotPixels;
    readAll(clip->slots, pixels * sizeof(PackedColor));
    const PackedColor any = orOfWords(clip->slots, pixels);
    fuzzCheck((any & 0xFF000000u) == 0, "a pixel with its top byte set");
    fuzzCheck(width == flxSlotWidth || any == 0, "a picture in a clip not 320 wide");
    if (clip->slotCount >= 2) {
        fuzzCheck(std::memcmp(clip->slots, clip->slots + flxSlotPixels, slotBytes) == 0,
                  "slot 0 differs from slot 1");
    } else {
        fuzzCheck(orOfWords(clip->slots, flxSlotPixels) == 0,
                  "slot 0 of a clip with no frame is not black");
    }
    fuzzCheck(flxWidth == width && flxHeight == height, "flxWidth or flxHeight is not the clip's");
    readAll(flxFrame, static_cast<size_t>(flxWidth) * static_cast<size_t>(flxHeight));
    flxRelease(clip);
    return 0;
}
