/*
 * Turns a label's text into dot positions using a small table of hand-drawn one-bit letters.
 * setLabel looks up each character with letterFor and lays the letters left to right, one blank
 * column apart. Each 'X' cell becomes a dot offset by the running x. A compile-time check keeps
 * every row exactly as long as its letter's width, so the column loop never reads past a row or
 * stops short.
 */
#include "labelfont.h"

namespace {

// Each letter is labelHeight rows of its width, 'X' for ink; small letters take the lower seven.
struct Letter {
    char character;
    int width;
    // Always labelHeight rows, top to bottom, so row index is the dot's y.
    const char* rows[labelHeight];
};

constexpr Letter letters[] = {
    {' ', 3, {"...", "...", "...", "...", "...", "...", "...", "...", "..."}},
    {'F', 5, {"XXXXX", "X....", "X....", "X....", "XXXX.", "X....", "X....", "X....", "X...."}},
    {'W', 9,
     {"X...X...X", "X...X...X", "X...X...X", "X...X...X", ".X.X.X.X.", ".X.X.X.X.", ".X.X.X.X.", "..X...X..",
      "..X...X.."}},
    {'c', 5, {".....", ".....", ".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."}},
    {'d', 5, {"....X", "....X", ".XXXX", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXXX"}},
    {'e', 5, {".....", ".....", ".XXX.", "X...X", "X...X", "XXXXX", "X....", "X...X", ".XXX."}},
    {'i', 1, {"X", ".", "X", "X", "X", "X", "X", "X", "X"}},
    {'l', 1, {"X", "X", "X", "X", "X", "X", "X", "X", "X"}},
    {'m', 7,
     {".......", ".......", "XXX.XX.", "X..X..X", "X..X..X", "X..X..X", "X..X..X", "X..X..X", "X..X..X"}},
    {'n', 5, {".....", ".....", "X.XX.", "XX..X", "X...X", "X...X", "X...X", "X...X", "X...X"}},
    {'o', 5, {".....", ".....", ".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'r', 4, {"....", "....", "X.XX", "XX..", "X...", "X...", "X...", "X...", "X..."}},
    {'s', 5, {".....", ".....", ".XXX.", "X...X", "X....", ".XXX.", "....X", "X...X", ".XXX."}},
    {'u', 5, {".....", ".....", "X...X", "X...X", "X...X", "X...X", "X...X", "X..XX", ".XX.X"}},
    {'w', 7,
     {".......", ".......", "X.....X", "X.....X", "X..X..X", "X..X..X", "X..X..X", ".X.X.X.", ".X...X."}},
};

// Counts each row by hand rather than with strlen, because it must run at compile time for the
// static_assert below.
constexpr bool rowsAsWideAsTheirLetters() {
    for (const Letter& letter : letters) {
        for (const char* row : letter.rows) {
            int length = 0;
            while (row[length] != '\0') ++length;
            if (length != letter.width) return false;
        }
    }
    return true;
}
static_assert(rowsAsWideAsTheirLetters(), "a letter's row is not as wide as the letter");

// One blank column between letters.
constexpr int letterGap = 1;

// Linear, case-sensitive search over the table; any character not listed, such as an upper-case
// letter other than 'F' or 'W', yields nullptr.
const Letter* letterFor(char character) {
    for (const Letter& letter : letters) {
        if (letter.character == character) return &letter;
    }
    return nullptr;
}

}  // namespace

bool setLabel(const char* text, std::vector<LabelDot>* dots, int* width) {
    // Cleared first, so the dots are only this call's even when the vector is reused.
    dots->clear();
    *width = 0;
    int x = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const Letter* letter = letterFor(*p);
        // One unknown character fails the whole text: the dots set so far are dropped and width
        // stays 0.
        if (letter == nullptr) {
            dots->clear();
            return false;
        }
        // The gap goes before every letter but the first, so none trails: "Fi" puts F at columns 0
        // to 4 and i at column 6, width 7.
        if (p != text) x += letterGap;
        for (int row = 0; row < labelHeight; ++row) {
            for (int column = 0; column < letter->width; ++column) {
                if (letter->rows[row][column] == 'X') dots->push_back({x + column, row});
            }
        }
        x += letter->width;
    }
    *width = x;
    return true;
}
