/*
 * Sets the show to scene 19 and draws every phase-one layer once per call, so the driver and
 * browser benchmarks time the same frame.
 */
#include "heaviest.h"

#include <cstring>

#include "effects.h"
#include "timing.h"

void setUpHeaviestScene(ShowState* s) {
    s->sceneIndex = 19;
    s->tileFrames = 20;
    musicTime = 250.0f;
}

void drawHeaviestFrame(const ShowState* s, uint32_t frameNumber) {
    drawBackground(s);
    drawFirstLineObject(s);
    drawTitleLayer(titleLayerForScene(s->sceneIndex));
    drawTileField(static_cast<int32_t>(frameNumber * 23u), 20);
    drawSecondLineObject(s);
    drawScanlineBars(s->sceneIndex + 10, 40);
    std::memset(framebuffer + (frameHeight - 1) * frameWidth, 0, frameWidth * sizeof(PackedColor));
    // Each call moves the music one 60 fps frame on.
    musicTime += 1.0f / 60.0f;
}
