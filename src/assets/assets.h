// Asset decoders: FLC animations into FlxClip pictures, i2a streams into LineObjects, TGA pictures
// into ImageBlocks, and the memRead helper they walk their input with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared.h"

// Copies size x count bytes from source to destination; returns source advanced past them.
const uint8_t* memRead(void* destination, size_t size, size_t count, const uint8_t* source);

// A decoded animation. Slot k is a 320x240 picture of 0x00RRGGBB pixels starting at pixel
// k * flxSlotPixels of `slots`; slot k (1..frames) holds frame k of the file.
constexpr int flxSlotWidth = 320;
constexpr int flxSlotHeight = 240;
constexpr int flxSlotPixels = flxSlotWidth * flxSlotHeight;

struct FlxClip {
    int32_t width;
    int32_t height;
    int32_t slotCount;    // frames + 1
    int32_t currentSlot;  // 0 after loading; the scenes advance and wrap it
    PackedColor* slots;
};

// One point of a line object, 12 bytes, the same in memory and in the i2a format.
struct Point3 {
    float x;
    float y;
    float z;
};

struct Polyline {
    int32_t pointCount;
    Point3* points;      // working points: what the animation rewrites and the drawing reads
    Point3* restPoints;  // the shape as loaded
};

constexpr int lineObjectCapacity = 2000;

struct LineObject {
    int32_t polylineCount;
    Polyline* polylines[lineObjectCapacity];
};
