/*
 * Turns a bitmap font written as character art into the greys of glyphStore and draws strings into
 * the frame with it. initFont must run once before drawText, which reads the widths and
 * column-major glyph bytes that initFont fills. glyphFor maps a character to its glyph index, and
 * greyOf maps an art character to its grey. drawText moves a pen along the text and plots each
 * glyph's non-transparent pixels through plot, which drops anything outside the frame. It also
 * keeps an on/off highlight state that tints glyphs blue and underlines them.
 */
#include <algorithm>

#include "effects.h"

// Filled by initFont. Each glyph owns glyphBytes (224) bytes, and its column c starts at offset c
// * 16.
uint8_t glyphStore[glyphCount * glyphBytes];
// The art width of each glyph, 4 to 13 columns, copied from glyphArt; drawText advances the pen by
// this width minus 2.
uint8_t glyphWidths[glyphCount];

namespace {

// The glyphs are drawn as dark ink with light anti-aliased edges, in 31 greys: character k of
// levelDigits is the grey k * 255 / 31 (rounded down), '.' is transparent. Each glyph lists rows 4
// to 15 of its cell (rows 0 to 3 are always empty), one character per column of its width; the
// baseline is row 13.
constexpr char levelDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTU";
// Art rows are stored from this cell row down. The rows above stay transparent because initFont
// fills the whole store with 255 first.
constexpr int firstArtRow = 4;
// 12 art rows per glyph, landing on cell rows 4..15.
constexpr int artRows = glyphRows - firstArtRow;

// One glyph as text. Each of the 12 strings must hold at least width characters, since initFont
// reads exactly width of them per row; any character not in levelDigits becomes transparent.
struct GlyphArt {
    uint8_t width;
    const char* rows[artRows];
};

// Indexed like glyphFor's result: a..z at 0..25, digits at 26..35, comma at 36, full stop at 37.
// The order of the entries decides which character draws which art.
constexpr GlyphArt glyphArt[glyphCount] = {
    // a
    {10,
     {"..........",
      "..........",
      ".....R....",
      "...G202E1.",
      "..G3KRK30.",
      "..2K...K0.",
      ".R0R...R0.",
      "..2K...K0.",
      "..G3KRK30.",
      "...G202D0.",
      "..........",
      ".........."}},
    // b
    {9,
     {".R0R.....",
      ".R0R.....",
      ".R0R.....",
      ".R0900C..",
      ".R05OO5E.",
      ".R0M..M1.",
      ".R0R..R0.",
      ".R0M..M1.",
      ".R05OO5E.",
      ".R0900C..",
      ".........",
      "........."}},
    // c
    {8,
     {"........",
      "........",
      "........",
      "...B00B.",
      "..B5PP5.",
      "..0P....",
      ".P0.....",
      "..0P....",
      "..B5PP5.",
      "...B00B.",
      "........",
      "........"}},
    // d
    {9,
     {"......R0.",
      "......R0.",
      "......R0.",
      "...C0090.",
      "..E5OO50.",
      "..1M..M0.",
      ".R0R..R0.",
      "..1M..M0.",
      "..E5OO50.",
      "...C0090.",
      ".........",
      "........."}},
    // e
    {9,
     {".........",
      ".........",
      ".........",
      "...C00C..",
      "..E4OO4E.",
      "..1JRRJ1.",
      ".R000000.",
      "..1JRRQR.",
      "..E4OO5H.",
      "...C00C..",
      ".........",
      "........."}},
    // f
    {7,
     {"..N307.",
      "..2GRN.",
      ".O0OR..",
      ".00006.",
      ".O0OR..",
      ".R0R...",
      ".R0R...",
      ".R0R...",
      ".R0R...",
      ".R0R...",
      ".......",
      "......."}},
    // g
    {10,
     {"..........",
      "..........",
      ".....R....",
      "...G202E1.",
      "..G3KRK30.",
      "..2K...K0.",
      ".R0R...R0.",
      "..2K...K0.",
      "..G3KRK30.",
      "...F202D0.",
      "...AAMQA5.",
      "...Q8008Q."}},
    // h
    {9,
     {".R0R.....",
      ".R0R.....",
      ".R0R.....",
      ".R0900B..",
      ".R04OO4E.",
      ".R0M..M1.",
      ".R0R..R0.",
      ".R0R..R0.",
      ".R0R..R0.",
      ".R0R..R0.",
      ".........",
      "........."}},
    // i
    {4,
     {".SQ.",
      ".IB.",
      "....",
      ".K8.",
      ".K8.",
      ".K8.",
      ".K8.",
      ".K8.",
      ".K8.",
      ".QK.",
      "....",
      "...."}},
    // j
    {8,
     {"....JF..",
      "....JF..",
      "........",
      "....DD..",
      "....CC..",
      "....CC..",
      "....CC..",
      "....CC..",
      "....CC..",
      "....CC..",
      ".6FP3I..",
      ".N20A..."}},
    // k
    {9,
     {".R0R.....",
      ".R0R.....",
      ".R0R.....",
      ".R0R..A9.",
      ".R0R.66..",
      ".R0K3A...",
      ".R0049...",
      ".R0JR2H..",
      ".R0R.L1P.",
      ".R0R..D5.",
      ".........",
      "........."}},
    // l
    {5,
     {".J8..",
      ".J8..",
      ".J8..",
      ".J8..",
      ".J8..",
      ".J8..",
      ".J8..",
      ".J8..",
      ".J8..",
      ".J8..",
      ".....",
      "....."}},
    // m
    {13,
     {".............",
      ".............",
      ".QI..........",
      ".J211KC04R...",
      ".J0HI02O9A...",
      ".J2..4D.O0...",
      ".J7..8G.R0...",
      ".J8..8G.R0...",
      ".J8..8G.R0...",
      ".J8..8G.R0...",
      ".............",
      "............."}},
    // n
    {9,
     {".........",
      ".........",
      "..F......",
      ".R0900B..",
      ".R04OO4E.",
      ".R0M..M1.",
      ".R0R..R0.",
      ".R0R..R0.",
      ".R0R..R0.",
      ".R0R..R0.",
      ".........",
      "........."}},
    // o
    {10,
     {"..........",
      "..........",
      ".....R....",
      "...G202G..",
      "..G3KRK3G.",
      "..2K...K2.",
      ".R0R...R0.",
      "..2K...K2.",
      "..G3KRK3G.",
      "...G202G..",
      "..........",
      ".........."}},
    // p
    {8,
     {"........",
      "........",
      "..F.....",
      ".R0504Q.",
      ".R07QC5.",
      ".R0N..0.",
      ".R0R..4.",
      ".R0N..0.",
      ".R07QC5.",
      ".R0504Q.",
      ".R0R....",
      ".R0R...."}},
    // q
    {10,
     {"..........",
      "..........",
      ".....R....",
      "...G202E1.",
      "..G3KRK30.",
      "..2K...K0.",
      ".R0R...R0.",
      "..2K...K0.",
      "..G3KRK30.",
      "...G202D0.",
      ".....R.R0.",
      ".......R0."}},
    // r
    {7,
     {".......",
      ".......",
      "..F....",
      ".R0900.",
      ".R05OP.",
      ".R0M...",
      ".R0R...",
      ".R0R...",
      ".R0R...",
      ".R0R...",
      ".......",
      "......."}},
    // s
    {8,
     {"........",
      "........",
      "....R...",
      "..L202L.",
      "..1HRIB.",
      "..1HR...",
      "..L202L.",
      "....RH1.",
      "..BIRH1.",
      "..L202L.",
      "........",
      "........"}},
    // t
    {7,
     {".......",
      "..R0R..",
      "..O0OR.",
      ".F0000.",
      "..O0OR.",
      "..R0R..",
      "..R0R..",
      "..R0R..",
      "...1K..",
      "...I1F.",
      ".......",
      "......."}},
    // u
    {9,
     {".........",
      ".........",
      "..F....F.",
      ".R0R..R0.",
      ".R0R..R0.",
      ".R0R..R0.",
      ".R0R..R0.",
      "..1M..M0.",
      "..E4OO40.",
      "...B0090.",
      ".........",
      "........."}},
    // v
    {9,
     {".........",
      ".........",
      "..F....F.",
      "..2L..L2.",
      "..E9..9E.",
      "..Q0..0Q.",
      "...6GG6..",
      "...I44I..",
      "....11...",
      "....CC...",
      ".........",
      "........."}},
    // w
    {11,
     {"...........",
      "...........",
      "..H.....QI.",
      ".P0.....EA.",
      "..2L.4J.6H.",
      "..BDO08.0Q.",
      "..I5D50H3..",
      "..R02K52B..",
      "...41.G0J..",
      "...CC.R1R..",
      "...........",
      "..........."}},
    // x
    {9,
     {".........",
      ".........",
      "..F....F.",
      "..5D..D5.",
      "..P0LL0P.",
      "...H22H..",
      "....33...",
      "...H22H..",
      "..P0LL0P.",
      "..5D..D5.",
      ".........",
      "........."}},
    // y
    {9,
     {".........",
      ".........",
      "..F....F.",
      "..3K..K2.",
      "..F7..9E.",
      "...0PR0Q.",
      "...ADG7..",
      "...M13I..",
      "....51...",
      "....9C...",
      "....0O...",
      "...H5...."}},
    // z
    {8,
     {"........",
      "........",
      "...RRR..",
      "..10001.",
      "...RQ3E.",
      "....E5..",
      "...O1O..",
      "...5E...",
      "..E3QRR.",
      "..10000.",
      "........",
      "........"}},
    // 0
    {10,
     {"...N404N..",
      "..Q1GRG1Q.",
      "..B9...9B.",
      "..2M...M2.",
      "..0R...R0.",
      "..0R...R0.",
      "..2M...M2.",
      "..B9...9B.",
      "..Q1GRG1Q.",
      "...N404N..",
      "..........",
      ".........."}},
    // 1
    {9,
     {"....A0R..",
      "...730R..",
      "..F6O0R..",
      "....R0R..",
      "....R0R..",
      "....R0R..",
      "....R0R..",
      "....R0R..",
      "...RO0O..",
      "..F00000.",
      ".........",
      "........."}},
    // 2
    {9,
     {"...A00A..",
      "..A7PP7A.",
      "..CR..P0.",
      "......P0.",
      "......7A.",
      ".....A5..",
      "....C3...",
      "...F2Q...",
      "..I0KRRR.",
      "..100000.",
      ".........",
      "........."}},
    // 3
    {9,
     {"..P600C..",
      "..2DQO5E.",
      "..F...K4.",
      "......E7.",
      "....I81N.",
      "....I80M.",
      "......G4.",
      "..G...M1.",
      "..1ERO6A.",
      "..O500B..",
      ".........",
      "........."}},
    // 4
    {10,
     {".....G0R..",
      ".....10R..",
      "....C40R..",
      "...P0L0R..",
      "...7CR0R..",
      "..K1.R0R..",
      "..44CA0AD.",
      "..DCCA0AD.",
      ".....R0R..",
      ".....R0R..",
      "..........",
      ".........."}},
    // 5
    {9,
     {"..D00006.",
      "..CARRR..",
      "..CG.....",
      "..B101D..",
      "..BBQN3F.",
      "......L1.",
      "......R0.",
      ".M4...L1.",
      "..3BQN3F.",
      "..Q701D..",
      ".........",
      "........."}},
    // 6
    {10,
     {"...N404O..",
      "..Q1GRGK..",
      "..B9......",
      "..2JHCH...",
      "..015C52P.",
      "..1D...D6.",
      "..0R...R0.",
      "..1N...N1.",
      "..F3LRL3F.",
      "...F101F..",
      "..........",
      ".........."}},
    // 7
    {8,
     {"..10000.",
      "...RRL0.",
      ".....F8.",
      ".....4J.",
      "....O1..",
      "....EA..",
      "....3K..",
      "...N1...",
      "...CB...",
      "...2L...",
      "........",
      "........"}},
    // 8
    {10,
     {"...J202J..",
      "..N0JRJ0N.",
      "..DB...BD.",
      "..G5...5G.",
      "...44C44..",
      "..L17C71L.",
      "..2I...I2.",
      "..0P...P0.",
      "..96MRM69.",
      "...C101C..",
      "..........",
      ".........."}},
    // 9
    {9,
     {"...B00B..",
      "..C5PP5C.",
      "..1O..O1.",
      "..0R..R0.",
      "..5G..G1.",
      "..M09900.",
      "...QEEH1.",
      "......D9.",
      "...FMM0N.",
      "...I11I..",
      ".........",
      "........."}},
    // comma
    {7,
     {".......",
      ".......",
      ".......",
      ".......",
      ".......",
      ".......",
      ".......",
      "..K....",
      ".K0I...",
      ".Q0Q...",
      ".C9....",
      ".2N...."}},
    // full stop
    {12,
     {"............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      ".UR.........",
      ".O0R........",
      ".SFT........",
      "............",
      "............"}},
};

// Linear search of levelDigits, where the character's position k gives the grey. For 'R', k is 27
// and the grey is 27 * 255 / 31 = 222. The largest, 'U' at 30, gives 246, so no grey can collide
// with glyphTransparent.
uint8_t greyOf(char level) {
    for (int k = 0; levelDigits[k] != '\0'; ++k) {
        if (levelDigits[k] == level) {
            return static_cast<uint8_t>(k * 255 / 31);
        }
    }
    // '.' and every other character that is not in levelDigits end here.
    return glyphTransparent;
}

constexpr PackedColor highlightBlue = 0x000000FF;
// One row less than glyphRows, so the next line's cell row 0 overlaps this line's row 15. This is
// harmless because cell rows 0..3 are always transparent.
constexpr int32_t lineAdvance = 15;
// One row below the 16-row cell, so the underline never covers the glyph's own ink. On a following
// line it falls on that line's transparent row 1.
constexpr int32_t underlineRow = 16;

// Every frame write of drawText goes through here, and off-frame coordinates are dropped.
void plot(int32_t x, int32_t y, PackedColor color) {
    if (x >= 0 && x < frameWidth && y >= 0 && y < frameHeight) {
        framebuffer[x + frameWidth * y] = color;
    }
}

}  // namespace

// Returns an index into glyphArt, glyphWidths and glyphStore. Capitals, spaces and all other
// characters get -1, and drawText turns them into a blank advance.
int glyphFor(unsigned char ch) {
    if (ch >= 'a' && ch <= 'z') {
        return ch - 'a';
    }
    if (ch >= '0' && ch <= '9') {
        // '0' is 48, so it maps to 48 - 22 = 26 and '9' maps to 35, right after the 26 letters.
        return ch - 22;
    }
    if (ch == ',') {
        return 36;
    }
    if (ch == '.') {
        return 37;
    }
    return -1;
}

// Must run before any drawText. Running it again rebuilds the same bytes.
void initFont() {
    // Makes rows 0..3, and the columns past each glyph's width, transparent, since the loop below
    // writes only the art cells.
    std::fill(glyphStore, glyphStore + sizeof glyphStore, glyphTransparent);
    for (int g = 0; g < glyphCount; ++g) {
        const GlyphArt& art = glyphArt[g];
        glyphWidths[g] = art.width;
        for (int r = 0; r < artRows; ++r) {
            for (int c = 0; c < art.width; ++c) {
                // Column-major cell layout: for glyph 1 ('b'), art row 0 of column 2 lands at 4 +
                // 224 + 32 = 260.
                glyphStore[(firstArtRow + r) + g * glyphBytes + c * glyphRows] = greyOf(art.rows[r][c]);
            }
        }
    }
}

// The pen (x, y) is the top-left corner of the next glyph cell. Each glyph moves it right by its
// width minus 2, so neighbouring cells overlap by two columns. Transparent pixels are skipped, so
// a glyph overwrites its neighbour only where its own ink lands.
void drawText(const char* text, int32_t x0, int32_t y0) {
    int32_t x = x0;
    int32_t y = y0;
    // Highlight starts off on every call, so an unclosed '_' does not carry over to the next
    // drawText.
    bool highlight = false;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        // '_' is consumed without moving the pen, so "_ab_" highlights a and b with no gap between
        // them.
        if (ch == '_') {
            highlight = !highlight;
            continue;
        }
        const int g = glyphFor(ch);
        if (g < 0) {
            // A newline steps back by the blank advance that every glyph-less character takes.
            if (ch == '\n') {
                x = x0 - blankAdvance;
                // y keeps growing; lines past the bottom edge are clipped pixel by pixel rather
                // than stopped.
                y += lineAdvance;
            }
            // A space, a capital or any other glyph-less character only moves the pen blankAdvance
            // columns.
            x += blankAdvance;
            continue;
        }
        const int32_t width = glyphWidths[g];
        const uint8_t* glyph = glyphStore + g * glyphBytes;
        for (int32_t c = 0; c < width; ++c) {
            for (int32_t r = 0; r < glyphRows; ++r) {
                // The same column-major layout that initFont writes.
                const uint8_t v = glyph[r + c * glyphRows];
                // Clips against the right and bottom edges here; plot checks all four edges again.
                if (v == glyphTransparent || x + c >= frameWidth || y + r >= frameHeight) {
                    continue;
                }
                const PackedColor grey = packColor(v, v, v);
                if (highlight) {
                    // Highlighted ink is blended with weight 0.5 between the blue and the glyph's
                    // grey.
                    plot(x + c, y + r, blendColor(highlightBlue, grey, 0.5f));
                    // Plots the underline pixel under every inked column, including inked columns
                    // among the last two that the loop after the glyph does not reach.
                    plot(x + c, y + underlineRow, highlightBlue);
                } else {
                    plot(x + c, y + r, grey);
                }
            }
        }
        if (highlight) {
            // Columns 0..width-3 make width - 2 pixels, the same as the pen's advance, so the
            // underlines of consecutive highlighted glyphs join with no gap or overlap. For 'a'
            // (width 10) the underline covers columns 0..7, and the next glyph starts at column 8.
            for (int32_t c = 0; c <= width - 3; ++c) {
                plot(x + c, y + underlineRow, highlightBlue);
            }
        }
        // 'i' (width 4) moves the pen 2 columns, and 'm' (width 13) moves it 11.
        x += width - 2;
    }
}
