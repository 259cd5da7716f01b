/*
 * Works out where a picture sits in an output and whether it is filtered on the way. First it
 * finds the largest size that keeps the picture's aspect, comparing the two ratios by
 * cross-multiplying. Then each scaling way may replace that size, add a whole-multiple prescale or
 * choose linear filtering. Last, the result is centred.
 */
#include "picturelayout.h"

#include <algorithm>

namespace {

// Ceiling division: 1440 over 320 is 4.5 and gives 5.
int wholeMultipleReaching(int size, int pictureSize) { return (size + pictureSize - 1) / pictureSize; }

}  // namespace

PictureLayout layoutPicture(PictureScale scale, int outputWidth, int outputHeight, int pictureWidth,
                            int pictureHeight) {
    PictureLayout layout;
    // As large as fits with the aspect kept, in whole pixels: the side that limits is filled.
    const int64_t across = static_cast<int64_t>(outputWidth) * pictureHeight;
    const int64_t down = static_cast<int64_t>(outputHeight) * pictureWidth;
    if (across <= down) {
        layout.width = outputWidth;
        layout.height = static_cast<int>(across / pictureWidth);
    } else {
        layout.width = static_cast<int>(down / pictureHeight);
        layout.height = outputHeight;
    }
    // Clamped to at least 1 so a tiny output never yields an empty rectangle.
    layout.width = std::max(1, layout.width);
    layout.height = std::max(1, layout.height);
    const bool exact = layout.width == pictureWidth && layout.height == pictureHeight;
    switch (scale) {
        case PictureScale::smooth: layout.linear = !exact; break;
        case PictureScale::integer: {
            // For 1920 x 1080 and 320 x 240 this is min(6, 4) = 4, giving 1280 x 960 with pixels
            // copied.
            const int whole = std::min(outputWidth / pictureWidth, outputHeight / pictureHeight);
            if (whole >= 1) {
                layout.width = whole * pictureWidth;
                layout.height = whole * pictureHeight;
            } else {
                layout.linear = true;
            }
            break;
        }
        case PictureScale::sharp: {
            // Shrinking or keeping the size gains nothing from a prescale.
            if (layout.width <= pictureWidth) {
                layout.linear = !exact;
                break;
            }
            // For 1440 x 1080 from 320 x 240 both sides give 5: enlarged to 1600 x 1200, then
            // filtered down.
            const int whole = std::max(wholeMultipleReaching(layout.width, pictureWidth),
                                       wholeMultipleReaching(layout.height, pictureHeight));
            // A whole multiple needs no filtering: its pixels are copied straight to their place.
            if (whole * pictureWidth == layout.width && whole * pictureHeight == layout.height) break;
            layout.prescale = whole;
            layout.linear = true;
            break;
        }
    }
    // Centred: (1920 - 1440) / 2 puts x at 240.
    layout.x = (outputWidth - layout.width) / 2;
    layout.y = (outputHeight - layout.height) / 2;
    return layout;
}
