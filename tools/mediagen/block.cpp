// Assembling the media block from the music and the generated line objects and clips.
#include <cstdio>
#include <string>

#include "mediagen.h"

// Music comes first, then the line objects in order, then the clips in order. Each piece is
// checked against its catalogued size, and the total against mediaBlockSize.
bool buildMediaBlock(const std::vector<uint8_t>& music, std::vector<uint8_t>* block,
                     std::string* error) {
    if (music.size() != mediaMusicSize) {
        *error = "the music is " + std::to_string(music.size()) + " bytes, the block holds " +
                 std::to_string(mediaMusicSize);
        return false;
    }
    // Reserving after the assign lets the later inserts grow the buffer without reallocating.
    block->assign(music.begin(), music.end());
    block->reserve(mediaBlockSize);
    std::printf("music: %zu bytes%s\n", music.size(),
                isPlaceholderMusic(music.data(), music.size()) ? " (placeholder)" : "");
    for (int k = 0; k < mediaLineObjectCount; ++k) {
        const std::vector<uint8_t> object = makeLineObject(k);
        // A line object of the wrong size fails the whole build at once, before anything after it
        // is placed.
        if (object.size() != mediaLineObjectSizes[k]) {
            *error = "line object " + std::to_string(k) + " came out " +
                     std::to_string(object.size()) + " bytes";
            return false;
        }
        block->insert(block->end(), object.begin(), object.end());
        std::printf("line object %2d: %d records, %d points, %zu bytes\n", k,
                    lineObjectCatalogue[k].records, lineObjectCatalogue[k].points, object.size());
        // Flushed after each piece so progress shows while the later, slower pieces are generated.
        std::fflush(stdout);
    }
    for (int k = 0; k < mediaClipCount; ++k) {
        std::vector<uint8_t> clip;
        ClipFit fit;
        if (!makeClip(k, &clip, error, &fit)) {
            *error = "clip " + std::to_string(k) + ": " + *error;
            return false;
        }
        block->insert(block->end(), clip.begin(), clip.end());
        std::printf("clip %d: %d frames, busyness %.3f, %zu bytes of content, %zu of padding\n", k,
                    clipCatalogue[k].frames, fit.busyness, fit.contentSize,
                    clip.size() - fit.contentSize);
        std::fflush(stdout);
    }
    // A last check on the total catches the case where the catalogued sizes do not add up to
    // mediaBlockSize.
    if (block->size() != mediaBlockSize) {
        *error = "the block came out " + std::to_string(block->size()) + " bytes";
        return false;
    }
    return true;
}
