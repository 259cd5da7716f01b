/*
 * Builds the media block's music item as mediaMusicSize zero bytes that open with a plain-text
 * mark and note, and recognises such an item when its first bytes match that mark.
 */
#include <algorithm>
#include <cstring>

#include "mediagen.h"

namespace {

// Opens the placeholder: plain text, which no MP3 reader takes for a frame header.
constexpr char placeholderMark[] = "OMBIX PLACEHOLDER MUSIC\n";
constexpr char placeholderNote[] =
    "This item stands in for the soundtrack until it is built: it keeps every offset of the media "
    "block final. It holds no sound.\n";

}  // namespace

std::vector<uint8_t> makePlaceholderMusic() {
    std::vector<uint8_t> music(mediaMusicSize, 0);
    std::copy_n(placeholderMark, sizeof placeholderMark - 1, music.begin());
    std::copy_n(placeholderNote, sizeof placeholderNote - 1,
                music.begin() + sizeof placeholderMark - 1);
    return music;
}

// The size check runs first, so memcmp never reads past a shorter buffer; only the mark is
// compared, not the note.
bool isPlaceholderMusic(const uint8_t* data, size_t size) {
    return size >= sizeof placeholderMark - 1 &&
           std::memcmp(data, placeholderMark, sizeof placeholderMark - 1) == 0;
}
