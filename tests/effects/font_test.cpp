/*
 * Tests the bitmap font: the glyph store and widths that initFont builds, the layout every glyph
 * keeps, and how drawText places the pen. The checks cover spaces, unmapped characters, line
 * breaks, the underscore highlight with its underline, and clipping at the frame's right and
 * bottom edges. Glyphs are indexed by their place in a 38-character order of small letters,
 * digits, comma and period.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "effects.h"
#include "testframe.h"

namespace {

constexpr PackedColor paper = 0x00FFFFFF;
constexpr PackedColor blue = 0x000000FF;

int glyphIndex(char ch) {
    const std::string order = "abcdefghijklmnopqrstuvwxyz0123456789,.";
    return static_cast<int>(order.find(ch));
}

// Glyph g's bytes start at g * glyphBytes and run column by column, each column holding glyphRows
// bytes.
uint8_t glyphPixel(int g, int c, int r) { return glyphStore[r + g * glyphBytes + c * glyphRows]; }

class Font : public ::testing::Test {
protected:
    void SetUp() override { initFont(); }

    // Checks that glyph ch sits with its cell's corner at (x, y), plain or highlighted.
    static void expectGlyphAt(TestFrame& frame, char ch, int x, int y, bool highlighted) {
        const int g = glyphIndex(ch);
        for (int c = 0; c < glyphWidths[g]; ++c) {
            for (int r = 0; r < glyphRows; ++r) {
                const uint8_t v = glyphPixel(g, c, r);
                // Transparent bytes and cells beyond the frame's right or bottom edge are not
                // checked, since drawText leaves those pixels alone.
                if (v == glyphTransparent || x + c >= frameWidth || y + r >= frameHeight) {
                    continue;
                }
                const PackedColor grey = packColor(v, v, v);
                // Highlighted ink halves red and green and moves blue halfway to 255: a grey of
                // 100 becomes (50, 50, 177).
                const PackedColor expected = highlighted ? packColor(v / 2, v / 2, (255 + v) / 2) : grey;
                ASSERT_EQ(frame.at(x + c, y + r), expected) << ch << " column " << c << " row " << r;
            }
        }
    }

    static int inkedPixels(const TestFrame& frame) {
        return static_cast<int>(std::count_if(frame.pixels.begin(), frame.pixels.end(),
                                              [](PackedColor p) { return p != paper; }));
    }
};

TEST_F(Font, GivenGlyphsAndWidths) {
    const uint8_t widths[glyphCount] = {10, 9, 8, 9, 9, 7, 10, 9, 4, 8, 9, 5, 13, 9, 10, 8, 10, 7, 8,
                                        7,  9, 9, 11, 9, 9, 8, 10, 9, 9, 9, 10, 9, 10, 8, 10, 9, 7, 12};
    EXPECT_TRUE(std::equal(widths, widths + glyphCount, glyphWidths));

    const struct {
        char ch;
        int c, r;
        uint8_t v;
    } inked[] = {
        {'i', 1, 4, 230}, {'i', 2, 4, 213}, {'i', 1, 5, 148}, {'i', 2, 5, 90}, {'i', 1, 7, 164},
        {'i', 2, 7, 65},  {'i', 1, 12, 164}, {'i', 2, 12, 65}, {'i', 1, 13, 213}, {'i', 2, 13, 164},
        {'.', 1, 11, 246}, {'.', 2, 11, 222}, {'.', 1, 12, 197}, {'.', 2, 12, 0}, {'.', 3, 12, 222},
        {'.', 1, 13, 230}, {'.', 2, 13, 123}, {'.', 3, 13, 238},
    };
    for (const auto& e : inked) {
        EXPECT_EQ(glyphPixel(glyphIndex(e.ch), e.c, e.r), e.v) << e.ch << " " << e.c << "," << e.r;
    }
    // Rows 8 to 11 of the i's stem repeat 164 and 65. With the ten bytes listed above, that makes
    // the 18 opaque bytes counted below.
    for (int r = 8; r <= 11; ++r) {
        EXPECT_EQ(glyphPixel(glyphIndex('i'), 1, r), 164) << r;
        EXPECT_EQ(glyphPixel(glyphIndex('i'), 2, r), 65) << r;
    }
    // Everything else of those two glyphs is transparent.
    const struct {
        char ch;
        int opaque;
    } counts[] = {{'i', 18}, {'.', 8}};
    for (const auto& e : counts) {
        const uint8_t* glyph = glyphStore + glyphIndex(e.ch) * glyphBytes;
        EXPECT_EQ(std::count_if(glyph, glyph + glyphBytes, [](uint8_t v) { return v != glyphTransparent; }),
                  e.opaque)
            << e.ch;
    }
}

// The organisation every glyph keeps: 31 greys, ink in columns 1..9 and inside its width, rows 4..15,
// ascenders and digits from row 4, t from row 5, other small letters from row 6 or 7, baseline at
// row 13 and only descenders below it.
TEST_F(Font, EveryGlyphKeepsTheFontsOrganisation) {
    const std::string order = "abcdefghijklmnopqrstuvwxyz0123456789,.";
    const std::string ascenders = "bdfhijkl0123456789";
    const std::string descenders = "gjpqy,";
    for (int g = 0; g < glyphCount; ++g) {
        const char ch = order[static_cast<size_t>(g)];
        int top = glyphRows;
        int bottom = -1;
        for (int c = 0; c < glyphColumns; ++c) {
            for (int r = 0; r < glyphRows; ++r) {
                const uint8_t v = glyphPixel(g, c, r);
                if (v == glyphTransparent) {
                    continue;
                }
                bool level = false;
                for (int k = 0; k <= 30; ++k) {
                    // The allowed levels are k * 255 / 31 for k from 0 to 30, from 0 up to 246.
                    level = level || v == k * 255 / 31;
                }
                EXPECT_TRUE(level) << ch << " grey " << int{v};
                EXPECT_TRUE(c >= 1 && c <= 9 && c < glyphWidths[g]) << ch << " column " << c;
                EXPECT_TRUE(r >= 4) << ch << " row " << r;
                top = std::min(top, r);
                bottom = std::max(bottom, r);
            }
        }
        // Comma and period still pass the grey, column and row checks, but are not held to the top
        // and baseline rows.
        if (ch == ',' || ch == '.') {
            continue;
        }
        if (ascenders.find(ch) != std::string::npos) {
            EXPECT_EQ(top, 4) << ch;
        } else if (ch == 't') {
            EXPECT_EQ(top, 5) << ch;
        } else {
            EXPECT_TRUE(top == 6 || top == 7) << ch << " starts at row " << top;
        }
        EXPECT_EQ(bottom, descenders.find(ch) != std::string::npos ? 15 : 13) << ch;
    }
}

TEST_F(Font, PenPlacement) {
    const struct {
        const char* text;
        std::vector<std::pair<char, std::pair<int, int>>> glyphs;  // each glyph's cell corner
    } cases[] = {
        {"ab", {{'a', {40, 30}}, {'b', {48, 30}}}},
        {"a b", {{'a', {40, 30}}, {'b', {54, 30}}}},
        {"aB:b", {{'a', {40, 30}}, {'b', {60, 30}}}},
        {"1\n2", {{'1', {40, 30}}, {'2', {40, 45}}}},
        {"m.\nx", {{'m', {40, 30}}, {'.', {51, 30}}, {'x', {40, 45}}}},
        {"i.i", {{'i', {40, 30}}, {'.', {42, 30}}, {'i', {52, 30}}}},
    };
    // Each glyph moves the pen by its width less 2: a (10) puts b at 48, m (13) puts the period at
    // 51. A space moves it 6, the unmapped B and colon together move it 12, and a newline returns
    // to the starting column 15 rows lower.
    for (const auto& c : cases) {
        TestFrame frame(paper);
        drawText(c.text, 40, 30);
        for (const auto& [ch, at] : c.glyphs) {
            expectGlyphAt(frame, ch, at.first, at.second, false);
        }
    }
}

TEST_F(Font, EmptyAndUnmappedTextDrawNothing) {
    // An underscore only toggles the highlight and draws nothing itself, and unmapped characters,
    // spaces and newlines only move the pen.
    for (const char* text : {"", " ", "ABC XYZ!?", "\n\n", "__"}) {
        TestFrame frame(paper);
        drawText(text, 100, 100);
        EXPECT_EQ(inkedPixels(frame), 0) << '"' << text << '"';
    }
}

TEST_F(Font, HighlightTintsAndUnderlines) {
    TestFrame frame(paper);
    drawText("a_b_c", 40, 30);
    expectGlyphAt(frame, 'a', 40, 30, false);
    expectGlyphAt(frame, 'b', 48, 30, true);
    // The underscores take no room: c sits at 48 + 9 - 2 = 55, just as if b had been drawn
    // plainly.
    expectGlyphAt(frame, 'c', 55, 30, false);
    // The underline runs 16 rows below the line's top under the highlighted glyph only: columns
    // 0..width-3 of its cell, and under every inked column.
    const int b = glyphIndex('b');
    for (int x = 30; x < 80; ++x) {
        bool underlined = x >= 48 && x <= 48 + glyphWidths[b] - 3;
        for (int r = 0; r < glyphRows && x >= 48 && x < 48 + glyphWidths[b]; ++r) {
            underlined = underlined || glyphPixel(b, x - 48, r) != glyphTransparent;
        }
        EXPECT_EQ(frame.at(x, 46), underlined ? blue : paper) << x;
    }
}

TEST_F(Font, TextIsCutAtTheRightAndBottomEdges) {
    TestFrame frame(paper);
    // The opening underscore highlights the whole text, and the closing one ends the highlight.
    drawText("_abc_", 40, 470);
    // The glyph rows reach row 479; the underline at row 486 is outside the frame.
    expectGlyphAt(frame, 'a', 40, 470, true);
    expectGlyphAt(frame, 'b', 48, 470, true);
    // The glyph rows from 470 reach the frame's last row, so some ink must show there, while
    // nothing above row 470 changes.
    EXPECT_TRUE(std::any_of(frame.pixels.end() - frameWidth, frame.pixels.end(),
                            [](PackedColor p) { return p != paper; }));
    EXPECT_TRUE(std::all_of(frame.pixels.begin(), frame.pixels.begin() + 470 * frameWidth,
                            [](PackedColor p) { return p == paper; }));

    TestFrame edge(paper);
    // Starting at column 620, the first line runs past the right edge and the second starts at row
    // 479. Clipped ink must not wrap onto the left side of the frame, yet the last column still
    // gets ink.
    drawText("_mmmm_\nmmmm", 620, 464);
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < 600; ++x) {
            ASSERT_EQ(edge.at(x, y), paper) << "wrapped ink at " << x << "," << y;
        }
    }
    bool lastColumnInked = false;
    for (int y = 0; y < frameHeight; ++y) {
        lastColumnInked = lastColumnInked || edge.at(frameWidth - 1, y) != paper;
    }
    EXPECT_TRUE(lastColumnInked);
}

}  // namespace
