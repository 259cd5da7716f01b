// Renders every glyph of the show's font with drawText, the way the show draws it, into a specimen
// picture at 1:1 and enlarged, so that a change to the glyphs can be judged by eye.
//   ombix-fontspecimen [output folder]   writes font-specimen.png and font-specimen-4x.png
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "effects.h"
#include "pngfile.h"

namespace {

constexpr int specimenWidth = 320;
constexpr int specimenHeight = 150;
constexpr int enlargement = 4;

const char* const specimenLines[] = {
    "abcdefghijklmnopqrstuvwxyz",
    "0123456789 ,.",
    "a b c d e f g h i j k l m n o p q r s t u v w x y z",
    "0 1 2 3 4 5 6 7 8 9 , .",
    "the quick brown fox jumps over the lazy dog.",
    "sphinx of black quartz, judge my vow.",
    "music 1998, 44100 hz, 640 by 480, _highlighted_ text.",
};

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    std::vector<PackedColor> frame(framePixels, 0x00FFFFFF);
    framebuffer = frame.data();
    initFont();

    int32_t y = 4;
    for (const char* line : specimenLines) {
        drawText(line, 4, y);
        y += 17;
    }
    // The same text on a mid grey, since the glyphs carry their own light edges.
    std::fill(frame.begin() + y * frameWidth, frame.begin() + (y + 26) * frameWidth, 0x00A0A0A0);
    drawText("on grey, the edges show.\n0123456789", 4, y + 1);

    std::vector<PackedColor> large(specimenWidth * enlargement * specimenHeight * enlargement);
    for (int ly = 0; ly < specimenHeight * enlargement; ++ly) {
        for (int lx = 0; lx < specimenWidth * enlargement; ++lx) {
            large[lx + ly * specimenWidth * enlargement] =
                frame[lx / enlargement + (ly / enlargement) * frameWidth];
        }
    }

    std::string error;
    const std::string plain = folder + "/font-specimen.png";
    const std::string enlarged = folder + "/font-specimen-4x.png";
    if (!writePng(plain, frame.data(), specimenWidth, specimenHeight, frameWidth, &error) ||
        !writePng(enlarged, large.data(), specimenWidth * enlargement, specimenHeight * enlargement,
                  specimenWidth * enlargement, &error)) {
        std::fprintf(stderr, "ombix-fontspecimen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", plain.c_str(), enlarged.c_str());
    return 0;
}
