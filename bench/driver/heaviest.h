// The heaviest frame of phase one, as the driver benchmark and the browser benchmark (bench/web)
// both measure it. Scene 19 draws the two heaviest objects that meet in one scene (the vortex of
// 118 strands and the nautilus), with the tile field on and the wobble well under way.
#pragma once

#include <cstdint>

#include "driver.h"

// Puts the loaded show into scene 19 at 250 s of music with the tile field on.
void setUpHeaviestScene(ShowState* s);

// Draws one frame of it, every layer of a phase-one frame, and moves the music on a sixtieth of a
// second; frameNumber steps the tile field.
void drawHeaviestFrame(const ShowState* s, uint32_t frameNumber);
