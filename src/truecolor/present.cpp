// Presentation: the window path copies the bitmap to the window; the fullscreen path writes the
// frame straight into the visible primary surface, centred, in the screen's own pixel format.
#include <cstring>

#include "tcinternal.h"

namespace {

// One colour component's place in the screen format. A shift of 32 or more (an empty mask) moves
// every bit out, so the component contributes nothing.
struct Channel {
    uint32_t mask;
    uint32_t shift;
};

Channel channel(uint32_t mask, int32_t shift) {
    if (shift < 0 || shift > 31) return {0, 0};
    return {mask, static_cast<uint32_t>(shift)};
}

// Each component is lifted to the top of the word, then moved down onto its mask's top bit.
inline uint32_t convertPixel(uint32_t p, Channel r, Channel g, Channel b) {
    const uint32_t v = p << 8;
    return ((v >> r.shift) & r.mask) + (((v << 8) >> g.shift) & g.mask) + (((v << 16) >> b.shift) & b.mask);
}

inline uint32_t pack565(uint32_t p) {
    const uint32_t r = (p >> 16) & 0xFF;
    const uint32_t g = (p >> 8) & 0xFF;
    const uint32_t b = p & 0xFF;
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

}  // namespace

void tcCopyRow(void* destination, const void* source, int32_t byteCount) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    for (int32_t blocks = byteCount / 32; blocks > 0; --blocks, d += 32, s += 32) {
        uint64_t q0, q1, q2, q3;
        std::memcpy(&q0, s, 8);
        std::memcpy(&q1, s + 8, 8);
        std::memcpy(&q2, s + 16, 8);
        std::memcpy(&q3, s + 24, 8);
        std::memcpy(d, &q0, 8);
        std::memcpy(d + 8, &q1, 8);
        std::memcpy(d + 16, &q2, 8);
        std::memcpy(d + 24, &q3, 8);
    }
    for (int32_t rest = byteCount % 32; rest > 0; --rest) *d++ = *s++;
}

void tcCopyRows32(void* destination, int32_t pitch) {
    const TcState& s = tcState;
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    for (int32_t y = 0; y < s.fbHeight; ++y, row += pitch, source += s.fbWidth) {
        tcCopyRow(row, source, s.fbWidth * 4);
    }
}

void tcConvert32(void* destination, int32_t pitch) {
    const TcState& s = tcState;
    const Channel r = channel(s.redMask, s.redShift);
    const Channel g = channel(s.greenMask, s.greenShift);
    const Channel b = channel(s.blueMask, s.blueShift);
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    for (int32_t y = 0; y < s.fbHeight; ++y, row += pitch) {
        auto* out = reinterpret_cast<uint32_t*>(row);
        for (int32_t x = 0; x < s.fbWidth; ++x) out[x] = convertPixel(*source++, r, g, b);
    }
}

void tcConvert16(void* destination, int32_t pitch) {
    const TcState& s = tcState;
    const Channel r = channel(s.redMask, s.redShift);
    const Channel g = channel(s.greenMask, s.greenShift);
    const Channel b = channel(s.blueMask, s.blueShift);
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    for (int32_t y = 0; y < s.fbHeight; ++y, row += pitch) {
        auto* out = reinterpret_cast<uint16_t*>(row);
        for (int32_t x = 0; x < s.fbWidth; ++x) out[x] = static_cast<uint16_t>(convertPixel(*source++, r, g, b));
    }
}

void tcPack565(void* destination, int32_t pitch, int32_t width, int32_t height) {
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    const int32_t pairs = width / 2;
    for (int32_t y = 0; y < height; ++y, row += pitch) {
        for (int32_t i = 0; i < pairs; ++i, source += 2) {
            const uint32_t word = pack565(source[0]) | pack565(source[1]) << 16;
            std::memcpy(row + 4 * i, &word, 4);
        }
    }
}

void tcPresent() {
    const DisplayServices& ds = tcServices();
    TcState& s = tcState;
    tcPumpMessage();
    if (s.fullscreen != 1) {
        ds.blitToWindow(s.mainWindow, s.memoryDC, s.fbWidth, s.fbHeight);
        ds.updateWindow(s.mainWindow);
        return;
    }

    uint32_t result = ds.lockSurface(s.primarySurface, &s.surfaceDesc);
    if (result == ddErrSurfaceLost) {
        ds.restoreSurface(s.primarySurface);
        s.needsClear = 1;
        result = ds.lockSurface(s.primarySurface, &s.surfaceDesc);
    }
    if (result != ddOk) return;
    if (!tcSurfaceFitsMode()) {
        ds.unlockSurface(s.primarySurface);
        return;
    }
    if (s.needsClear != 0) {
        tcClearScreen();
        s.needsClear = 0;
    }

    const DisplayMode& mode = s.displayModes[s.modeIndex];
    const int32_t pitch = s.surfaceDesc.pitch;
    const int32_t bytesPerPixel = mode.bitsPerPixel / 8;
    auto* destination = static_cast<uint8_t*>(s.surfaceDesc.surface) +
                        static_cast<ptrdiff_t>((mode.height - s.fbHeight) / 2) * pitch +
                        static_cast<ptrdiff_t>((mode.width - s.fbWidth) / 2) * bytesPerPixel;
    if (mode.bitsPerPixel == 32) {
        if (s.fastPath == 1) {
            tcCopyRows32(destination, pitch);
        } else {
            tcConvert32(destination, pitch);
        }
    } else if (s.fastPath == 1) {
        tcPack565(destination, pitch, s.fbWidth, s.fbHeight);
    } else {
        tcConvert16(destination, pitch);
    }
    ds.unlockSurface(s.primarySurface);
}
