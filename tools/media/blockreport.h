// Reading a media block back, for ombix-media and the tests: what each item holds against the
// catalogue, as our own decoders see it, and the items as separate files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line per item of a media block (offset, size and what its content holds); returns true when
// every item matches the catalogue. A placeholder music item is reported as such and is no
// mismatch.
bool describeMediaBlock(const uint8_t* block, size_t size, std::vector<std::string>* lines);

// The block's items as separate files in dir: music.mp3, objNN.i2a, clipNN.flc.
bool extractMediaBlock(const uint8_t* block, size_t size, const std::string& dir,
                       std::string* error);
