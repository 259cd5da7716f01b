// A frame of the show's size for one test, installed as the frame the effects draw into.
#pragma once

#include <vector>

#include "effects.h"

struct TestFrame {
    std::vector<PackedColor> pixels;

    explicit TestFrame(PackedColor fill = 0) : pixels(framePixels, fill) { framebuffer = pixels.data(); }
    ~TestFrame() { framebuffer = nullptr; }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    PackedColor& at(int x, int y) { return pixels[x + frameWidth * y]; }
};
