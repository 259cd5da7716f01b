// ombix-icon: draws the program's icon with the show's own line renderer: the snowflake line
// object glowing on the show's dark blue, at every size a desktop asks for, each drawn larger and
// averaged down so that its lines stay smooth and visible.
//   ombix-icon FOLDER   writes FOLDER/hicolor/NxN/apps/ombix.png for each size, and all of them in
//                       FOLDER/ombix.ico for the Windows program
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets.h"
#include "cli.h"
#include "effects.h"
#include "icofile.h"
#include "lines.h"
#include "media.h"
#include "pngfile.h"
#include "timing.h"

namespace {

constexpr int iconSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int snowflake = 7;  // the line object drawn
constexpr int largestDrawing = 440;  // pixels: what fits the line renderer's clipping window
constexpr PackedColor background = 0x000B0B1A;
constexpr PackedColor lineColour = 0x00BFBFFF;

const char* const usage =
    "usage: ombix-icon FOLDER\n"
    "Draws the ombix icon at 16 to 256 pixels into FOLDER/hicolor/NxN/apps/ombix.png,\n"
    "and all of them into FOLDER/ombix.ico.\n";

// The icon at `size` pixels: drawn `scale` times larger in the middle of the frame, then averaged.
std::vector<PackedColor> drawIcon(LineObject* object, int size) {
    const int scale = std::clamp(largestDrawing / size, 1, 4);
    const int drawn = size * scale;
    std::fill_n(framebuffer, framePixels, background);
    restoreLineObject(object);
    Transform shrink{};
    axisAngleTransform(&shrink, Point3{0.0f, 0.0f, 1.0f}, 0.0f);
    // The object spans -1..1 and projects at 300 pixels a unit; it fills 90% of the icon.
    scaleTransform(&shrink, 0.45f * static_cast<float>(drawn) / 300.0f);
    rotateLineObject(object, &shrink);
    // Lines about one icon pixel and a half wide at every size; drawn twice, they glow brighter.
    const auto thickness = static_cast<uint8_t>(std::clamp(3 * scale / 4, 2, 31));
    drawLineObject(object, lineColour, thickness);
    drawLineObject(object, lineColour, thickness);

    std::vector<PackedColor> icon(static_cast<size_t>(size) * size);
    const int left = frameWidth / 2 - drawn / 2;
    const int top = frameHeight / 2 - drawn / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const PackedColor p = framebuffer[(top + y * scale + dy) * frameWidth + left + x * scale + dx];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            const uint32_t n = static_cast<uint32_t>(scale * scale);
            icon[static_cast<size_t>(y) * size + x] = packColor(static_cast<int32_t>(r / n), static_cast<int32_t>(g / n),
                                                                static_cast<int32_t>(b / n));
        }
    }
    return icon;
}

// Like the pictures, the file takes its name only when complete.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    const std::string partial = partialPath(path);
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (wrote && closed && std::rename(partial.c_str(), path.c_str()) == 0) return true;
    *why = path + ": " + std::strerror(!wrote ? writeErrno : errno);
    std::remove(partial.c_str());
    return false;
}

int run(int argc, char** argv) {
    if (answeredHelpOrVersion(argc, argv, "ombix-icon", usage)) return 0;
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string root = argv[1];
    std::string why;
    std::vector<std::string> folders;
    for (const std::string& part : {root, root + "/hicolor"}) {
        if (!checkOutputFolder(part, &why)) {
            std::fprintf(stderr, "ombix-icon: %s\n", why.c_str());
            return 1;
        }
    }
    std::vector<PackedColor> frame(framePixels);
    framebuffer = frame.data();
    musicTime = 0.0f;
    LineObject* object = i2aLoad(mediaLineObject(snowflake), mediaLineObjectBudgets[snowflake]);
    bool written = true;
    std::vector<IcoImage> icoImages;
    for (int size : iconSizes) {
        const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
        const std::string folder = root + "/hicolor/" + sizeName + "/apps";
        if (!checkOutputFolder(root + "/hicolor/" + sizeName, &why) || !checkOutputFolder(folder, &why)) {
            written = false;
            break;
        }
        const std::vector<PackedColor> icon = drawIcon(object, size);
        if (!writePng(folder + "/ombix.png", icon.data(), size, size, size, &why)) {
            written = false;
            break;
        }
        icoImages.push_back(IcoImage{size, icon});
    }
    written = written && writeFile(root + "/ombix.ico", encodeIco(icoImages), &why);
    i2aRelease(object);
    if (!written) {
        std::fprintf(stderr, "ombix-icon: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("ombix-icon", run(argc, argv));
}
