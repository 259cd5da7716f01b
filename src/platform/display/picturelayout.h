// Where a picture of a given size goes in a window or on a screen, and how it gets there, for each
// way of scaling it. No SDL here: the same arithmetic for every back end that scales.
#pragma once

#include "display.h"

struct PictureLayout {
    // The picture's place in the output, centred, in output pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Sharp scaling's whole multiple: the picture is first enlarged this many times with pixels
    // copied, then filtered linearly to its place. 1 (no enlargement) for the other ways.
    int prescale = 1;
    bool linear = false;  // filtered linearly to its place, else pixels copied (nearest)
};

// The layout of a picture of pictureWidth x pictureHeight in an output of outputWidth x
// outputHeight, all positive:
// - sharp: as large as the output allows with the picture's aspect kept; enlarged by the smallest
//   whole multiple that reaches that size (pixels copied), then filtered to it, so that every
//   picture pixel is as wide as its neighbours and only the edges between them are blended;
// - integer: the largest whole multiple that fits, pixels copied; as large as fits, filtered, when
//   not even one does;
// - smooth: as large as the output allows, filtered straight from the picture.
PictureLayout layoutPicture(PictureScale scale, int outputWidth, int outputHeight, int pictureWidth,
                            int pictureHeight);
