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

// Writes width x height pixels, rows `stride` pixels apart. The picture goes to partialPath(path)
// and takes its name only when complete, so `path` never holds a cut-off picture. False (with an
// errno-style message naming `path` in `error` when given) if it cannot be written; nothing is left
// behind then.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              std::string* error = nullptr);

// Where a file is written until it is complete: beside its final name, so a rename moves it.
std::string partialPath(const std::string& path);

// Reads an 8-bit RGB or RGBA PNG (alpha dropped). False if it cannot be read.
bool readPng(const std::string& path, PngImage* image, std::string* error = nullptr);
