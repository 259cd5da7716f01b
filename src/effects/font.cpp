#include <algorithm>

#include "effects.h"

uint8_t glyphStore[glyphCount * glyphBytes];
uint8_t glyphWidths[glyphCount];

namespace {

// The glyphs are drawn as dark ink with light anti-aliased edges, in 31 greys: character k of
// levelDigits is the grey k * 255 / 31 (rounded down), '.' is transparent. Each glyph lists rows 4
// to 15 of its cell (rows 0 to 3 are always empty), one character per column of its width; the
// baseline is row 13.
constexpr char levelDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTU";
constexpr int firstArtRow = 4;
constexpr int artRows = glyphRows - firstArtRow;

struct GlyphArt {
    uint8_t width;
    const char* rows[artRows];
};

constexpr GlyphArt glyphArt[glyphCount] = {
    // a
    {10, {"..........",
        "..........",
        "....R..S..",
        "..F101C0S.",
        ".F1JQJ10R.",
        ".1J...J0R.",
        ".0Q...Q0R.",
        ".1J...J0R.",
        ".F1JQJ10R.",
        "..F101C0R.",
        "..........",
        ".........."}},
    // b
    {9, {".0R......",
        ".0R......",
        ".0RTT....",
        ".0700A...",
        ".03NN3C..",
        ".0K..K0..",
        ".0R..R0R.",
        ".0K..K0..",
        ".03NN3C..",
        ".0700A...",
        ".........",
        "........."}},
    // c
    {8, {"........",
        "........",
        "...SS...",
        ".S9009S.",
        ".A5NN5E.",
        ".0N..TT.",
        ".0......",
        ".0N..TT.",
        ".A5NN5E.",
        ".S9009S.",
        "........",
        "........"}},
    // d
    {9, {".....R0R.",
        ".....R0R.",
        "...TTR0R.",
        "..A0070R.",
        ".C3NN30R.",
        ".0K..K0R.",
        ".0R..R0R.",
        ".0K..K0R.",
        ".C3NN30R.",
        "..A0070R.",
        ".........",
        "........."}},
    // e
    {9, {".........",
        ".........",
        "...TT....",
        "..A00A...",
        ".C3NN3G..",
        ".1HRROQ..",
        ".000000S.",
        ".1HRRH1..",
        ".C3NN3C..",
        "..A00A...",
        ".........",
        "........."}},
    // f
    {7, {"..K10I.",
        "..1EP..",
        ".O0OS..",
        ".0000P.",
        ".O0OS..",
        ".R0R...",
        ".R0R...",
        ".R0R...",
        ".R0R...",
        ".R0R...",
        ".......",
        "......."}},
    // g
    {10, {"..........",
        "..........",
        "....R..S..",
        "..F101C0S.",
        ".F1JQJ10R.",
        ".1J...J0R.",
        ".0Q...Q0R.",
        ".1J...J0R.",
        ".F1JQJ10R.",
        "..D001B0R.",
        "..98KN93..",
        "..Q6006Q.."}},
    // h
    {9, {".0R......",
        ".0R......",
        ".0RTT....",
        ".0700A...",
        ".03NN3C..",
        ".0K..K0..",
        ".0R..R0R.",
        ".0R..R0R.",
        ".0R..R0R.",
        ".0R..R0R.",
        ".........",
        "........."}},
    // i
    {4, {".SQ.",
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
    {8, {"....AQ..",
        "....AQ..",
        "....S...",
        "...S0S..",
        "...R0R..",
        "...R0R..",
        "...R0R..",
        "...R0R..",
        "...R0R..",
        ".T.R0R..",
        ".4FF2...",
        ".J00J..."}},
    // k
    {9, {".0R......",
        ".0R......",
        ".0R......",
        ".0R.T87..",
        ".0RQ44Q..",
        ".0I17T...",
        ".0028....",
        ".0HQ1G...",
        ".0R.J0O..",
        ".0R..A4..",
        ".........",
        "........."}},
    // l
    {5, {".G4..",
        ".G4..",
        ".G4..",
        ".G4..",
        ".G4..",
        ".G4..",
        ".G4..",
        ".G4..",
        ".G4..",
        ".G4..",
        ".....",
        "....."}},
    // m
    {13, {".............",
        ".............",
        ".D.R...R.....",
        ".0305N505R...",
        ".06P606P69...",
        ".0L.L0L.L0...",
        ".0R.R0R.R0...",
        ".0R.R0R.R0...",
        ".0R.R0R.R0...",
        ".0R.R0R.R0...",
        ".............",
        "............."}},
    // n
    {9, {".........",
        ".........",
        ".D.TT....",
        ".0700A...",
        ".03NN3C..",
        ".0K..K0..",
        ".0R..R0R.",
        ".0R..R0R.",
        ".0R..R0R.",
        ".0R..R0R.",
        ".........",
        "........."}},
    // o
    {10, {"..........",
        "..........",
        "....R.....",
        "..F101F...",
        ".F1JQJ1F..",
        ".1J...J1..",
        ".0Q...Q0R.",
        ".1J...J1..",
        ".F1JQJ1F..",
        "..F101F...",
        "..........",
        ".........."}},
    // p
    {8, {"........",
        "........",
        ".D.R....",
        ".0303O..",
        ".06PA4..",
        ".0L.S0O.",
        ".0R..0J.",
        ".0L.S0O.",
        ".06PA4..",
        ".0303O..",
        ".0RR....",
        ".0R....."}},
    // q
    {10, {"..........",
        "..........",
        "....R..S..",
        "..F101C0S.",
        ".F1JQJ10R.",
        ".1J...J0R.",
        ".0Q...Q0R.",
        ".1J...J0R.",
        ".F1JQJ10R.",
        "..F101C0R.",
        "....R.R0R.",
        "......R0R."}},
    // r
    {7, {".......",
        ".......",
        ".D.TT..",
        ".0700J.",
        ".03NOT.",
        ".0K....",
        ".0R....",
        ".0R....",
        ".0R....",
        ".0R....",
        ".......",
        "......."}},
    // s
    {8, {"........",
        "........",
        "...R....",
        ".J202J..",
        ".0FQGA..",
        ".0FR....",
        ".J202J..",
        "...RF0..",
        ".AGQF0..",
        ".J202J..",
        "........",
        "........"}},
    // t
    {7, {"..D....",
        ".R0R...",
        ".O0OR..",
        ".0000J.",
        ".O0OR..",
        ".R0R...",
        ".R0R...",
        ".R0R...",
        ".T0I...",
        "..G0D..",
        ".......",
        "......."}},
    // u
    {9, {".........",
        ".........",
        ".D....D..",
        ".0R..R0R.",
        ".0R..R0R.",
        ".0R..R0R.",
        ".0R..R0R.",
        ".0K..K0R.",
        ".C3NN30R.",
        "..A0070R.",
        ".........",
        "........."}},
    // v
    {9, {".........",
        ".........",
        ".D....D..",
        ".1J..J1..",
        ".C7..7C..",
        ".O0QQ0O..",
        "..5EE5...",
        "..G33G...",
        "..S00S...",
        "...99....",
        ".........",
        "........."}},
    // w
    {11, {"...........",
        "...........",
        ".F.....PH..",
        ".0S.T..D8..",
        ".1J.2H.4G..",
        ".9CM07R0O..",
        ".G4B30F1...",
        ".P00J30A...",
        "..21.F0H...",
        "..AA.P0Q...",
        "...........",
        "..........."}},
    // x
    {9, {".........",
        ".........",
        ".D....D..",
        ".4B..B4..",
        ".O0KK0O..",
        "..F11F...",
        "...22....",
        "..F11F...",
        ".O0KK0O..",
        ".4B..B4..",
        ".........",
        "........."}},
    // y
    {9, {".........",
        ".........",
        ".D....D..",
        ".1I..J1..",
        ".D5..7C..",
        ".Q0NQ0O..",
        "..8AE5...",
        "..L02H...",
        "...31T...",
        "...8A....",
        "..S0M....",
        "..G3....."}},
    // z
    {8, {"........",
        "........",
        ".SRRRS..",
        ".00000S.",
        ".SRP2C..",
        "...C3...",
        "..M0M...",
        "..3C....",
        ".C2PRR..",
        ".00000J.",
        "........",
        "........"}},
    // 0
    {10, {"..L303L...",
        ".P0DPD0P..",
        ".A8...8A..",
        ".1K...K1..",
        ".0Q...Q0R.",
        ".0Q...Q0R.",
        ".1K...K1..",
        ".A8...8A..",
        ".P0DPD0P..",
        "..L303L...",
        "..........",
        ".........."}},
    // 1
    {9, {"...80R...",
        ".S710R...",
        ".D5O0R...",
        "...R0R...",
        "...R0R...",
        "...R0R...",
        "...R0R...",
        "...R0R...",
        "..RO0OR..",
        ".D00000M.",
        ".........",
        "........."}},
    // 2
    {9, {".S8008S..",
        ".85OO58..",
        ".AQ..O0S.",
        ".....O0S.",
        ".....58..",
        "....74S..",
        "...A3Q...",
        "..E1O....",
        ".G0IRRR..",
        ".000000J.",
        ".........",
        "........."}},
    // 3
    {9, {".O400A...",
        ".2BQM3C..",
        ".E...I2..",
        ".....C6..",
        "...H60M..",
        "...H70J..",
        ".....F2..",
        ".F...L0..",
        ".1CQM59..",
        ".M300AS..",
        ".........",
        "........."}},
    // 4
    {10, {"....F0R...",
        "...R10R...",
        "...A30R...",
        "..N0J0R...",
        "..6AR0R...",
        ".J1RR0R...",
        ".33CA0ACS.",
        ".CCCA0ACS.",
        "....R0R...",
        "....R0R...",
        "..........",
        ".........."}},
    // 5
    {9, {".C00004..",
        ".CARRRT..",
        ".8CS.....",
        ".8000C...",
        ".A9PL3D..",
        ".....J1..",
        ".....Q0R.",
        ".2...J1..",
        ".29PL3D..",
        ".P400C...",
        ".........",
        "........."}},
    // 6
    {10, {"..L303M...",
        ".P0DQFJ...",
        ".A8.......",
        ".1GGCGR...",
        ".004B41O..",
        ".0B...B4..",
        ".0Q...Q0R.",
        ".0K...K0..",
        ".D3JQJ3D..",
        "..D101D...",
        "..........",
        ".........."}},
    // 7
    {8, {".00000J.",
        ".SRRK0R.",
        "....D6..",
        "....2H..",
        "...N0S..",
        "...C8...",
        "...1J...",
        "..L0T...",
        "..A9....",
        "..1K....",
        "........",
        "........"}},
    // 8
    {10, {"..G101G...",
        ".M0HQH0M..",
        ".C9...9C..",
        ".F4...4F..",
        ".T23B32T..",
        ".I05C50I..",
        ".1G...G1..",
        ".0P...P0S.",
        ".74LRL47..",
        ".SA000AS..",
        "..........",
        ".........."}},
    // 9
    {9, {".T9009T..",
        ".A5NN5A..",
        ".0M..M0..",
        ".0Q..Q0R.",
        ".3F..F0..",
        ".K08800R.",
        "..ODDE0..",
        ".....B7..",
        "..DKJ0M..",
        "..F00F...",
        ".........",
        "........."}},
    // comma
    {7, {".......",
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        ".......",
        "..K....",
        ".K0H...",
        ".O0P...",
        ".A7....",
        ".1L...."}},
    // full stop
    {12, {"............",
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

uint8_t greyOf(char level) {
    for (int k = 0; levelDigits[k] != '\0'; ++k) {
        if (levelDigits[k] == level) {
            return static_cast<uint8_t>(k * 255 / 31);
        }
    }
    return glyphTransparent;
}

int glyphFor(unsigned char ch) {
    if (ch >= 'a' && ch <= 'z') {
        return ch - 'a';
    }
    if (ch >= '0' && ch <= '9') {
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

constexpr PackedColor highlightBlue = 0x000000FF;
constexpr int32_t lineAdvance = 15;
constexpr int32_t blankAdvance = 6;
constexpr int32_t underlineRow = 16;

void plot(int32_t x, int32_t y, PackedColor color) {
    if (x >= 0 && x < frameWidth && y >= 0 && y < frameHeight) {
        framebuffer[x + frameWidth * y] = color;
    }
}

}  // namespace

void initFont() {
    std::fill(glyphStore, glyphStore + sizeof glyphStore, glyphTransparent);
    for (int g = 0; g < glyphCount; ++g) {
        const GlyphArt& art = glyphArt[g];
        glyphWidths[g] = art.width;
        for (int r = 0; r < artRows; ++r) {
            for (int c = 0; c < art.width; ++c) {
                glyphStore[(firstArtRow + r) + g * glyphBytes + c * glyphRows] = greyOf(art.rows[r][c]);
            }
        }
    }
}

void drawText(const char* text, int32_t x0, int32_t y0) {
    int32_t x = x0;
    int32_t y = y0;
    bool highlight = false;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '_') {
            highlight = !highlight;
            continue;
        }
        const int g = glyphFor(ch);
        if (g < 0) {
            // A newline steps back by the blank advance that every glyph-less character takes.
            if (ch == '\n') {
                x = x0 - blankAdvance;
                y += lineAdvance;
            }
            x += blankAdvance;
            continue;
        }
        const int32_t width = glyphWidths[g];
        const uint8_t* glyph = glyphStore + g * glyphBytes;
        for (int32_t c = 0; c < width; ++c) {
            for (int32_t r = 0; r < glyphRows; ++r) {
                const uint8_t v = glyph[r + c * glyphRows];
                if (v == glyphTransparent || x + c >= frameWidth || y + r >= frameHeight) {
                    continue;
                }
                const PackedColor grey = packColor(v, v, v);
                if (highlight) {
                    plot(x + c, y + r, blendColor(highlightBlue, grey, 0.5f));
                    plot(x + c, y + underlineRow, highlightBlue);
                } else {
                    plot(x + c, y + r, grey);
                }
            }
        }
        if (highlight) {
            for (int32_t c = 0; c <= width - 3; ++c) {
                plot(x + c, y + underlineRow, highlightBlue);
            }
        }
        x += width - 2;
    }
}
