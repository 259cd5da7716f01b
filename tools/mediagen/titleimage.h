// The title still: the word ombix in large dark letters on a light ground, drawn with a round pen
// along our own letterforms; no font file decides a pixel.
#pragma once

#include "flcwriter.h"

// The title clip's four frames (all the same picture) and palette. The picture is placed so that
// the mosaic title map built from it settles into a uniform layer exactly at layer 24, the layer
// the first scene shows, with layer 23 the last one holding a pattern.
FlcAnimation titleAnimation();
