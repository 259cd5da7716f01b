// Windows icon files (.ico) of 0x00RRGGBB pictures: the Windows program carries the icon the icon
// tool draws as a resource, and the resource compiler reads this form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IcoImage {
    int size = 0;  // pixels a side, 1 to 256
    std::vector<uint32_t> pixels;  // size x size, 0x00RRGGBB, top row first
};

// The file's bytes: one opaque 32-bit bitmap an image, in the order given.
std::vector<uint8_t> encodeIco(const std::vector<IcoImage>& images);
