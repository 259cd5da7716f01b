// Renders every glyph of the show's font with drawText, the way the show draws it, into a sheet
// picture at 1:1 and enlarged, so that a change to the glyphs can be judged by eye.
//   ombix-glyphsheet [FOLDER]   writes glyphs.png and glyphs-4x.png
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "effects.h"
#include "pngfile.h"

namespace {

constexpr int sheetWidth = 360;
constexpr int sheetHeight = 156;
constexpr int enlargement = 4;

const char* const usage =
    "usage: ombix-glyphsheet [FOLDER]\n"
    "Draws every glyph of the show's font into FOLDER/glyphs.png and FOLDER/glyphs-4x.png\n"
    "(FOLDER: the current one when not given; made when missing).\n";

const char* const sheetLines[] = {
    "abcdefghijklmnopqrstuvwxyz 0123456789,.",
    "a b c d e f g h i j k l m n o p q r s t u v w x y z",
    "0 1 2 3 4 5 6 7 8 9 , .",
    "the quick brown fox jumps over the lazy dog.",
    "sphinx of black quartz, judge my vow.",
    "minimum, illicit, 1.5, 2.75 and 3,048.",
    "44100 hz, 640 by 480, _highlighted_ text.",
};

int run(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-glyphsheet", usage)) return 0;
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string folder = argc > 1 ? argv[1] : ".";
    std::string why;
    if (!checkOutputFolder(folder, &why)) {
        std::fprintf(stderr, "ombix-glyphsheet: %s\n", why.c_str());
        return 1;
    }
    std::vector<PackedColor> frame(framePixels, 0x00FFFFFF);
    framebuffer = frame.data();
    initFont();

    int32_t y = 4;
    for (const char* line : sheetLines) {
        drawText(line, 4, y);
        y += 17;
    }
    // The same text on a mid grey, since the glyphs carry their own light edges.
    std::fill(frame.begin() + y * frameWidth, frame.begin() + sheetHeight * frameWidth, 0x00A0A0A0);
    drawText("on grey, the edges show.\n0123456789", 4, y + 1);

    std::vector<PackedColor> large(sheetWidth * enlargement * sheetHeight * enlargement);
    for (int ly = 0; ly < sheetHeight * enlargement; ++ly) {
        for (int lx = 0; lx < sheetWidth * enlargement; ++lx) {
            large[lx + ly * sheetWidth * enlargement] =
                frame[lx / enlargement + (ly / enlargement) * frameWidth];
        }
    }

    std::string error;
    const std::string plain = folder + "/glyphs.png";
    const std::string enlarged = folder + "/glyphs-4x.png";
    if (!writePng(plain, frame.data(), sheetWidth, sheetHeight, frameWidth, &error) ||
        !writePng(enlarged, large.data(), sheetWidth * enlargement, sheetHeight * enlargement,
                  sheetWidth * enlargement, &error)) {
        std::fprintf(stderr, "ombix-glyphsheet: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", plain.c_str(), enlarged.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("ombix-glyphsheet", run(argc, argv));
}
