// The scene loop: phase one (animation background, line objects, mosaic, tiles, bars) and the two
// closing phases. Every timed decision reads musicTime, so the show keeps its pace at any frame rate;
// the per-frame counters advance once per presented frame. A window closed by the user ends every
// phase at its next look at the keyboard.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audiostep.h"
#include "driver.h"
#include "effects.h"
#include "lines.h"
#include "timing.h"
#include "truecolor.h"

namespace {

constexpr int lastRow = frameHeight - 1;

void blankLastRow() {
    std::memset(framebuffer + lastRow * frameWidth, 0, frameWidth * sizeof(PackedColor));
}

}  // namespace

int32_t titleLayerForScene(int32_t sceneIndex) {
    if (sceneIndex < 60) {
        const double angle = static_cast<double>(singlePi) * static_cast<double>(sceneIndex) / 24.0;
        return truncToInt32(10.0 * std::cos(angle)) + 14;
    }
    // The last layers count down to the end of phase one.
    return phaseTwoScene - sceneIndex;
}

void drawFirstLineObject(const ShowState* s) {
    LineObject* o = s->lineObjects[(s->sceneIndex - 9) % lineObjectCount];
    const float b = static_cast<float>(std::cos(static_cast<double>(musicTime) / static_cast<double>(18.0f)) *
                                       static_cast<double>(23.4f));
    waveLineObject(o, 12.0f, b, 13.1f);
    drawLineObject(o, 0xFFBFBF, (s->sceneIndex % 4) + 2);
}

void drawSecondLineObject(const ShowState* s) {
    LineObject* o = s->lineObjects[(s->sceneIndex + 1) % lineObjectCount];
    waveLineObject(o, 12.0f, 23.4f, 13.1f);
    const float angle = static_cast<float>(std::sin(static_cast<double>(musicTime) / static_cast<double>(20.0f)) *
                                           static_cast<double>(0.5f));
    spinLineObject(o, 10.0f, 12.0f, 12.0f, angle);
    drawLineObject(o, 0xBFBFFF, (s->sceneIndex % 8) + 2);
}

namespace {

// The rows' slot offsets depend only on the row and the scene: the sines are taken once per row
// and, for the offsets, once per scene.
struct RowWobble {
    bool ready = false;
    double rowAngle[frameHeight];
    int32_t scene = 0;
    int32_t offset[frameHeight];
};

RowWobble rowWobble;

const int32_t* rowOffsets(int32_t sceneIndex) {
    RowWobble& w = rowWobble;
    if (!w.ready) {
        for (int y = 0; y < frameHeight; ++y) w.rowAngle[y] = std::sin(static_cast<double>(static_cast<float>(y)) / 20.0);
    }
    if (!w.ready || w.scene != sceneIndex) {
        for (int y = 0; y < frameHeight; ++y) {
            w.offset[y] = truncToInt32(5.0 * std::sin(w.rowAngle[y] * static_cast<double>(sceneIndex) / 10.0));
        }
        w.scene = sceneIndex;
        w.ready = true;
    }
    return w.offset;
}

}  // namespace

BackgroundView backgroundView(const ShowState* s) {
    const FlxClip* mask = s->clips[maskClipIndex];
    return {s->bgClip, s->bgClip->currentSlot, mask, mask->currentSlot, s->sceneIndex};
}

void drawBackgroundView(const BackgroundView& v, int32_t titleLayer) {
    constexpr uint32_t maskKeepsAbove = 60;
    constexpr int32_t shade = 223;
    constexpr int blockPixels = frameWidth / titleColumns;
    constexpr uint8_t blackCell = 10;
    const FlxClip* bg = v.clip;
    const PackedColor* maskSlot = v.mask->slots + static_cast<size_t>(v.maskSlot) * flxSlotPixels;
    const uint8_t* cells = titleLayer >= 0 && titleLayer < titleLayers ? titleMap + titleLayer * titleLayerBytes : nullptr;
    const int32_t* offsets = rowOffsets(v.sceneIndex);
    int32_t slotAbove = -1;
    for (int y = 0; y < frameHeight; ++y) {
        int32_t r = static_cast<uint8_t>(v.slot + offsets[y]);
        if (r >= bg->slotCount - 1) r = v.slot;
        PackedColor* row = framebuffer + y * frameWidth;
        // An odd row reads the same source and mask rows as the row above it: from the same slot
        // it is a copy of that row.
        if ((y & 1) != 0 && r == slotAbove) {
            std::memcpy(row, row - frameWidth, frameWidth * sizeof(PackedColor));
            continue;
        }
        const PackedColor* src = bg->slots + static_cast<size_t>(r) * flxSlotPixels + (y >> 1) * flxSlotWidth;
        const PackedColor* m = maskSlot + (y >> 1) * flxSlotWidth;
        slotAbove = r;
        if (cells == nullptr) {
            stretchRowThroughMask(row, src, m, flxSlotWidth, maskKeepsAbove, shade);
            continue;
        }
        // The blocks the title layer blackens are left as they are: nothing drawn before the
        // title layer shows there, and every colour operation in between reads only its own
        // pixel. The runs of other blocks are drawn.
        const uint8_t* rowCells = cells + (y / blockPixels) * titleColumns;
        for (int c = 0; c < titleColumns;) {
            if (rowCells[c] <= blackCell) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < titleColumns && rowCells[c] > blackCell) ++c;
            const int x = first * blockPixels;
            stretchRowThroughMask(row + x, src + x / 2, m + x / 2, (c - first) * blockPixels / 2, maskKeepsAbove,
                                  shade);
        }
    }
}

void drawBackground(const ShowState* s) { drawBackgroundView(backgroundView(s), -1); }

void clipStep(ShowState* s) {
    FlxClip* mask = s->clips[maskClipIndex];
    const double level = static_cast<double>(static_cast<float>(loudness)) / 100.0;
    s->bgClip->currentSlot += truncToInt32(2.0 * std::cos(level)) + 1;
    const int32_t w = ((s->sceneIndex + 1) % 6) + 1;
    mask->currentSlot += truncToInt32(2.0 * std::sin(static_cast<double>(musicTime) * static_cast<double>(w)));
    if (s->bgClip->currentSlot < 0) s->bgClip->currentSlot = s->bgClip->slotCount - 5;
    if (s->bgClip->currentSlot >= s->bgClip->slotCount) {
        s->bgClip->currentSlot = 0;
        s->bgClipIndex = static_cast<uint8_t>(s->bgClipIndex + 1);
        if (s->bgClipIndex > lastBackgroundClip) s->bgClipIndex = firstBackgroundClip;
        s->bgClip = s->clips[s->bgClipIndex];
    }
    if (mask->currentSlot >= mask->slotCount) mask->currentSlot = 0;
    if (mask->currentSlot < 0) mask->currentSlot = mask->slotCount - 1;
    s->lastClipStep = musicTime;
}

void phaseOneFrame(ShowState* s) {
    if (tcKeyAvailable()) {
        std::printf("time : %6.6f\n", static_cast<double>(musicTime));
        std::fflush(stdout);
        if (tcReadKey() == 27) {
            s->escaped = true;
            s->sceneIndex = escapeScene;
            escapeSeek();
        }
    }
    if (tcWindowClosed() != 0) return;
    audioStep(true, tcTimeToShow());
    // The background shows the slots and the wobble of this moment, before the clip step and
    // the scene step; it is drawn once the title layer it lies under is known.
    const bool background = s->freezeFrames == 0;
    BackgroundView view{};
    if (background) {
        view = backgroundView(s);
    } else if (s->freezeFrames > 0) {
        s->freezeFrames -= 1;
    }
    if (static_cast<double>(musicTime) - static_cast<double>(s->lastClipStep) > static_cast<double>(0.07f)) {
        clipStep(s);
    }
    s->sceneIndex = sceneStep(s->sceneIndex, musicTime);
    eventStep(freezeEvents, &s->freezeNext, musicTime, &s->freezeFrames, 3);
    eventStep(tileEvents, &s->tileNext, musicTime, &s->tileFrames, 2);
    const int32_t layer = titleLayerForScene(s->sceneIndex);
    if (background) drawBackgroundView(view, layer);
    if (s->sceneIndex > 9 && s->frameNumber % 17 != 0) drawFirstLineObject(s);
    drawTitleLayer(layer);
    if (s->tileFrames != 0) {
        s->tileFrames -= 1;
        const uint32_t t = s->frameNumber * static_cast<uint32_t>(s->tileFrames + 3);
        drawTileField(static_cast<int32_t>(t), s->tileFrames % 64);
    }
    if (s->sceneIndex > 4 && s->frameNumber % 13 != 0) drawSecondLineObject(s);
    const int32_t length = s->sceneIndex + static_cast<int32_t>(s->frameNumber % 15) + 10;
    drawScanlineBars(length, (s->freezeFrames * 30) % 255 + (50 - s->tileFrames) % 255);
    s->frameNumber += 1;
    blankLastRow();
    tcPresent();
}

void runPhaseOne(ShowState* s) {
    while (!s->escaped && s->sceneIndex < phaseTwoScene && tcWindowClosed() == 0) phaseOneFrame(s);
}

void runPhaseTwo(ShowState* s) {
    uint32_t greyLevel = 0;
    while (tcKeyAvailable() == 0 && tcWindowClosed() == 0 && s->sceneIndex < phaseThreeScene) {
        audioStep(false, tcTimeToShow());
        std::memset(framebuffer, 0xF0, framePixels * sizeof(PackedColor));
        s->sceneIndex = sceneStep(s->sceneIndex, musicTime);
        drawFirstLineObject(s);
        drawSecondLineObject(s);
        drawTileField(s->sceneIndex + static_cast<int32_t>(s->frameNumber), static_cast<uint8_t>(greyLevel));
        drawScanlineBars(s->sceneIndex + static_cast<int32_t>(s->frameNumber % 15) + 10,
                         static_cast<int32_t>(greyLevel));
        greyLevel += 1;
        if (greyLevel > 254) greyLevel = 254;
        s->frameNumber += 1;
        blankLastRow();
        tcPresent();
    }
}

void zoomThroughTitle(const FlxClip* title) {
    const PackedColor* mask = title->slots + flxSlotPixels;
    for (int x = 0; x < flxSlotWidth; ++x) {
        for (int y = 0; y < flxSlotHeight; ++y) {
            if ((mask[y * flxSlotWidth + x] & 0xFF) < 50) {
                framebuffer[(y + 120) * frameWidth + x + 160] = framebuffer[(y >> 1) * frameWidth + (x >> 1)];
            }
        }
    }
}

void runPhaseThree(ShowState* s) {
    while (tcKeyAvailable() == 0 && tcWindowClosed() == 0 && !musicEnded()) {
        audioStep(false, tcTimeToShow());
        zoomThroughTitle(s->clips[titleClipIndex]);
        s->sceneIndex = sceneStep(s->sceneIndex, musicTime);
        drawFirstLineObject(s);
        drawSecondLineObject(s);
        s->frameNumber += 1;
        blankLastRow();
        tcPresent();
    }
}
