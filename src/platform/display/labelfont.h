// The selector's labels in letters of our own: one-bit pixel letters in the manner of a classic
// desktop's button text, so that no font installed on the machine decides how they look, or whether
// they show at all. Only the letters the labels use are drawn.
#pragma once

#include <vector>

// Rows from the top of the tallest letter to the baseline; no letter of the labels descends.
constexpr int labelHeight = 9;

struct LabelDot {
    int x = 0;
    int y = 0;
};

// The dots of `text` set in the labels' letters, from the text's top-left, and its width in pixels.
// False, with no dots, when a character has no letter.
bool setLabel(const char* text, std::vector<LabelDot>* dots, int* width);
