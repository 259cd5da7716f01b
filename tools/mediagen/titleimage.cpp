#include "titleimage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets.h"
#include "effects.h"
#include "mediagen.h"

namespace {

constexpr const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int fontPixels = 88;
constexpr int pixels = clipWidth * clipHeight;

// Where the zoom of the last phase shows through, blue stays below 50: the letters. The ground's
// blue is 240 and the letters' 32, the extremes of the picture's block means.
constexpr uint8_t letterBlue = 32;
constexpr uint8_t groundBlue = 240;
// The ground and the letters shade from top to bottom in this many bands of equal colour (cheap for
// the byte-run frame); letter edges are smoothed with this many coverage steps.
constexpr int bands = 30;
constexpr int edgeSteps = 4;

struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};

// The word as FreeType renders it: 8-bit coverage of its glyphs on a tight canvas.
Coverage renderWord(const char* word) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
    FT_Face face;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error(std::string("cannot load the title font ") + fontPath);
    }
    FT_Set_Pixel_Sizes(face, 0, fontPixels);
    struct Glyph {
        int x, top, width, rows;
        std::vector<uint8_t> bits;
    };
    std::vector<Glyph> glyphs;
    int pen = 0, minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
    FT_UInt previous = 0;
    for (const char* c = word; *c; ++c) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(*c));
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern);
            pen += static_cast<int>(kern.x >> 6);
        }
        FT_Load_Glyph(face, index, FT_LOAD_RENDER);
        const FT_GlyphSlot g = face->glyph;
        Glyph out{pen + g->bitmap_left,
                  g->bitmap_top,
                  static_cast<int>(g->bitmap.width),
                  static_cast<int>(g->bitmap.rows),
                  {}};
        for (int y = 0; y < out.rows; ++y) {
            const uint8_t* row = g->bitmap.buffer + y * g->bitmap.pitch;
            out.bits.insert(out.bits.end(), row, row + out.width);
        }
        minX = std::min(minX, out.x);
        maxX = std::max(maxX, out.x + out.width);
        minY = std::min(minY, -out.top);
        maxY = std::max(maxY, out.rows - out.top);
        glyphs.push_back(std::move(out));
        pen += static_cast<int>(g->advance.x >> 6);
        previous = index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    Coverage cover{maxX - minX, maxY - minY, {}};
    cover.alpha.assign(static_cast<size_t>(cover.width) * cover.height, 0);
    for (const auto& g : glyphs) {
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                uint8_t& a = cover.alpha[(y - g.top - minY) * cover.width + (g.x - minX + x)];
                a = std::max(a, g.bits[y * g.width + x]);
            }
        }
    }
    return cover;
}

// Palette entry band * (edgeSteps + 1) + step: step 0 the ground, edgeSteps the letter.
std::array<uint8_t, 768> titlePalette() {
    std::array<uint8_t, 768> p{};
    for (int band = 0; band < bands; ++band) {
        const double t = band / (bands - 1.0);
        const double ground[3] = {255 - 40 * t, 225 + 20 * t, groundBlue};
        const double letter[3] = {70 - 50 * t, 18 + 22 * t, letterBlue};
        for (int step = 0; step <= edgeSteps; ++step) {
            const double w = static_cast<double>(step) / edgeSteps;
            uint8_t* e = &p[(band * (edgeSteps + 1) + step) * 3];
            for (int c = 0; c < 3; ++c) {
                e[c] = static_cast<uint8_t>(std::lround(ground[c] + (letter[c] - ground[c]) * w));
            }
        }
    }
    return p;
}

std::vector<uint8_t> composeTitle(const Coverage& word, int left, int top) {
    std::vector<uint8_t> picture(pixels);
    for (int y = 0; y < clipHeight; ++y) {
        const int band = y * bands / clipHeight;
        for (int x = 0; x < clipWidth; ++x) {
            const int wx = x - left, wy = y - top;
            const int a = wx >= 0 && wy >= 0 && wx < word.width && wy < word.height
                              ? word.alpha[wy * word.width + wx]
                              : 0;
            const int step = (a * edgeSteps + 127) / 255;
            picture[y * clipWidth + x] = static_cast<uint8_t>(band * (edgeSteps + 1) + step);
        }
    }
    return picture;
}

// The show's title map from this picture: uniform from layer 24 on, and layer 23 still a pattern
// of exactly two values.
bool settlesAtLayer24(const std::vector<uint8_t>& picture,
                      const std::array<uint8_t, 768>& palette) {
    std::vector<PackedColor> slots(2 * static_cast<size_t>(pixels), 0);
    for (int i = 0; i < pixels; ++i) {
        const uint8_t* e = &palette[picture[i] * 3];
        slots[pixels + i] = static_cast<PackedColor>(e[0] << 16 | e[1] << 8 | e[2]);
    }
    FlxClip clip{clipWidth, clipHeight, 2, 0, slots.data()};
    buildTitleMap(&clip);
    auto layer = [](int l) { return &titleMap[l * titleLayerBytes]; };
    for (int l = 24; l < titleLayers; ++l) {
        if (std::any_of(layer(l), layer(l) + titleLayerBytes, [](uint8_t v) { return v != 0; })) {
            return false;
        }
    }
    const uint8_t* l23 = layer(23);
    return std::all_of(l23, l23 + titleLayerBytes, [](uint8_t v) { return v == 0 || v == 255; }) &&
           std::count(l23, l23 + titleLayerBytes, 255) > 0;
}

}  // namespace

FlcAnimation titleAnimation() {
    const Coverage word = renderWord("ombix");
    const auto palette = titlePalette();
    const int left0 = (clipWidth - word.width) / 2, top0 = (clipHeight - word.height) / 2;
    // Nudge the word around the centre, nearest places first, until the map settles as it should.
    for (int radius = 0; radius <= 12; ++radius) {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != radius) continue;
                auto picture = composeTitle(word, left0 + dx, top0 + dy);
                if (!settlesAtLayer24(picture, palette)) continue;
                FlcAnimation a;
                a.width = clipWidth;
                a.height = clipHeight;
                a.speed = clipSpeed;
                a.palette = palette;
                a.frames.assign(clipCatalogue[mediaTitleClip].frames, picture);
                return a;
            }
        }
    }
    throw std::runtime_error("no placement of the title settles the title map at layer 24");
}
