// PNG files of 0x00RRGGBB pictures, for the tools and tests that let us look at what we render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major, top row first
};

// Writes width x height pixels, rows `stride` pixels apart. False (with errno-style message in
// `error` when given) if the file cannot be written.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              std::string* error = nullptr);

// Reads an 8-bit RGB or RGBA PNG (alpha dropped). False if it cannot be read.
bool readPng(const std::string& path, PngImage* image, std::string* error = nullptr);
