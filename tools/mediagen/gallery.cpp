// ombix-gallery DIR: pictures of the embedded media as the scenes show them, for looking at:
// every line object drawn flat and glowing (objects.png), a few moments of the first phase with
// a background clip, the mask and both line objects waving and spinning (scene-NN.png), and two
// frames of every clip (clips.png).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets.h"
#include "cli.h"
#include "effects.h"
#include "lines.h"
#include "media.h"
#include "pngfile.h"
#include "timing.h"

namespace {

std::vector<PackedColor> frame(framePixels);

const PackedColor* slotOf(const FlxClip* clip, int k) {
    return clip->slots + static_cast<size_t>(k) * flxSlotPixels;
}

// The first phase's background: the clip at double size, darkened where the mask is dark.
void drawBackground(const FlxClip* clip, int slot, const FlxClip* mask, int maskSlot) {
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            const int k = (y >> 1) * flxSlotWidth + (x >> 1);
            const PackedColor c = slotOf(clip, slot)[k];
            frame[y * frameWidth + x] =
                (slotOf(mask, maskSlot)[k] & 0xFF) > 60 ? c : scaleColor(c, 223);
        }
    }
}

// Pastes the frame, halved, into a sheet at (left, top).
void paste(std::vector<PackedColor>* sheet, int sheetWidth, int left, int top) {
    for (int y = 0; y < frameHeight / 2; ++y) {
        for (int x = 0; x < frameWidth / 2; ++x) {
            const PackedColor a = frame[2 * y * frameWidth + 2 * x];
            const PackedColor b = frame[(2 * y + 1) * frameWidth + 2 * x + 1];
            (*sheet)[(top + y) * sheetWidth + left + x] = averageColor(a, b);
        }
    }
}

bool save(const std::string& path, const std::vector<PackedColor>& pixels, int width, int height) {
    std::string error;
    if (!writePng(path, pixels.data(), width, height, width, &error)) {
        std::fprintf(stderr, "ombix-gallery: %s\n", error.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

}  // namespace

const char* const usage =
    "usage: ombix-gallery DIR\n"
    "Draws the embedded media as the scenes show them into DIR (made when missing): objects.png,\n"
    "scene-NN.png and clips.png.\n";

namespace {

int run(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-gallery", usage)) return 0;
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string dir = argv[1];
    std::string why;
    if (!checkOutputFolder(dir, &why)) {
        std::fprintf(stderr, "ombix-gallery: %s\n", why.c_str());
        return 1;
    }
    framebuffer = frame.data();
    std::vector<LineObject*> objects;
    for (int k = 0; k < mediaLineObjectCount; ++k) {
        objects.push_back(i2aLoad(mediaLineObject(k), mediaLineObjectBudgets[k]));
    }
    std::vector<FlxClip*> clips;
    for (int k = 0; k < mediaClipCount; ++k) clips.push_back(flxLoad(mediaClip(k)));

    // Every object at rest, as the pink and the blue object of the scenes.
    const int columns = 4, rows = 4;
    std::vector<PackedColor> sheet(columns * rows * framePixels / 4, 0x101018);
    for (int k = 0; k < mediaLineObjectCount; ++k) {
        std::fill(frame.begin(), frame.end(), 0x080810);
        musicTime = 0;
        waveLineObject(objects[k], 12.0f, 23.4f, 13.1f);
        drawLineObject(objects[k], k % 2 ? 0xBFBFFF : 0xFFBFBF, 3);
        paste(&sheet, columns * frameWidth / 2, (k % columns) * frameWidth / 2,
              (k / columns) * frameHeight / 2);
    }
    bool ok = save(dir + "/objects.png", sheet, columns * frameWidth / 2, rows * frameHeight / 2);

    // Moments of the first phase: scene s shows objects (s - 9) mod 14 and (s + 1) mod 14.
    struct Moment {
        int scene;
        float time;
        int clip, slot, maskSlot;
    };
    const Moment moments[] = {{13, 61.5f, 1, 30, 9},
                              {16, 80.2f, 2, 10, 20},
                              {24, 121.0f, 3, 6, 28},
                              {29, 150.4f, 4, 12, 3}};
    for (const Moment& m : moments) {
        drawBackground(clips[m.clip], m.slot, clips[mediaMaskClip], m.maskSlot);
        musicTime = m.time;
        LineObject* first = objects[(m.scene - 9) % 14];
        const float b = static_cast<float>(std::cos(static_cast<double>(m.time) / 18.0) * 23.4);
        waveLineObject(first, 12.0f, b, 13.1f);
        drawLineObject(first, 0xFFBFBF, static_cast<uint8_t>(m.scene % 4 + 2));
        LineObject* second = objects[(m.scene + 1) % 14];
        waveLineObject(second, 12.0f, 23.4f, 13.1f);
        spinLineObject(second, 10.0f, 12.0f, 12.0f,
                       static_cast<float>(std::sin(static_cast<double>(m.time) / 20.0) * 0.5));
        drawLineObject(second, 0xBFBFFF, static_cast<uint8_t>(m.scene % 8 + 2));
        char name[32];
        std::snprintf(name, sizeof name, "/scene-%02d.png", m.scene);
        ok = save(dir + name, frame, frameWidth, frameHeight) && ok;
    }

    // Each clip's first frame and one from its middle (the title and mask clips included).
    std::vector<PackedColor> clipSheet(4 * 4 * flxSlotPixels, 0);
    for (int k = 0; k < mediaClipCount; ++k) {
        for (int which = 0; which < 2; ++which) {
            const int cell = 2 * k + which;
            const int slot = which == 0 ? 1 : clips[k]->slotCount / 2;
            for (int y = 0; y < flxSlotHeight; ++y) {
                for (int x = 0; x < flxSlotWidth; ++x) {
                    clipSheet[((cell / 4) * flxSlotHeight + y) * 4 * flxSlotWidth +
                              (cell % 4) * flxSlotWidth + x] =
                        slotOf(clips[k], slot)[y * flxSlotWidth + x];
                }
            }
        }
    }
    ok = save(dir + "/clips.png", clipSheet, 4 * flxSlotWidth, 4 * flxSlotHeight) && ok;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("ombix-gallery", run(argc, argv));
}
