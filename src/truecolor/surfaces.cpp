// The frame and the surface that shows it: a bitmap the window copies from on the window path, or
// the exclusive display's primary surface in the first supported table mode, with a separate frame
// that every present converts into it. When the fullscreen path cannot be had the layer falls back
// to the window path in a new window.
#include <cstdio>
#include <cstring>
#include <new>

#include "tcinternal.h"

namespace {

constexpr uint32_t cooperativeLevel = ddsclFullscreen | ddsclAllowReboot | ddsclExclusive;
constexpr int createRetries = 5;
constexpr int lockRetries = 13;
constexpr uint32_t retryPause = 500;
constexpr uint32_t settlePause = 1400;

void windowPath() {
    const DisplayServices& ds = tcServices();
    TcState& s = tcState;
    s.memoryDC = ds.createMemoryContext(s.mainWindow);

    BitmapInfo& info = s.bitmapInfo;
    info = BitmapInfo{};
    info.headerSize = 40;
    info.width = s.fbWidth;
    info.height = -s.fbHeight;  // top-down rows
    info.planes = 1;
    info.bitCount = 32;
    info.compression = biBitFields;
    info.masks[0] = 0xFF0000;
    info.masks[1] = 0xFF00;
    info.masks[2] = 0xFF;

    void* bits = nullptr;
    s.dibSection = ds.createDibSection(s.memoryDC, info, &bits);
    framebuffer = static_cast<PackedColor*>(bits);
    if (s.dibSection == 0) tcFatal("PErkele.. something fucked up", "Faxwend TrueColor");
    ds.selectObject(s.memoryDC, s.dibSection);
}

void fallBack() {
    tcDestroyMainWindow();
    tcState.fullscreen = 0;
    tcOpen(tcState.fbWidth, tcState.fbHeight);
    tcInitSurfaces();
}

uint32_t lockPrimary() { return tcServices().lockSurface(tcState.primarySurface, &tcState.surfaceDesc); }

void fullscreenPath() {
    const DisplayServices& ds = tcServices();
    TcState& s = tcState;
    ds.setCooperativeLevel(s.directDraw, s.mainWindow, cooperativeLevel);

    int index = 0;
    while (s.displayModes[index].width != 0 && s.displayModes[index].supported == 0) ++index;
    s.modeIndex = index;
    const DisplayMode& mode = s.displayModes[index];
    if (mode.width == 0) {
        std::printf("failure at modeset\n");
        fallBack();
        return;
    }
    ds.setDisplayMode(s.directDraw, mode.width, mode.height, mode.bitsPerPixel);
    ds.waitForVerticalBlank(s.directDraw, ddWaitVbBlockBegin);

    s.surfaceDesc = SurfaceDesc{};
    s.surfaceDesc.size = sizeof(SurfaceDesc);
    s.surfaceDesc.flags = ddsdCaps;
    s.surfaceDesc.caps = ddscapsPrimarySurface;
    uint32_t result = ds.createSurface(s.directDraw, s.surfaceDesc, &s.primarySurface);
    for (int retries = 0; result != ddOk && retries < createRetries; ++retries) {
        ds.sleep(retryPause);
        result = ds.createSurface(s.directDraw, s.surfaceDesc, &s.primarySurface);
    }
    if (result != ddOk) {
        std::printf("failure at create\n");
        fallBack();
        return;
    }

    framebuffer = new (std::nothrow)
        PackedColor[static_cast<size_t>(s.fbWidth) * static_cast<size_t>(s.fbHeight)];
    if (framebuffer == nullptr) tcFatal("PErkele.. something fucked up", "Faxwend TrueColor");

    result = lockPrimary();
    s.selectState = 2;
    for (int retries = 0; result != ddOk && retries < lockRetries; ++retries) {
        ds.sleep(retryPause);
        if (result == ddErrSurfaceLost) result = ds.restoreSurface(s.primarySurface);
        result = lockPrimary();
    }
    if (result == ddOk) {
        if (tcSurfaceFitsMode()) tcClearScreen();
        ds.unlockSurface(s.primarySurface);
    }

    s.redMask = s.surfaceDesc.redMask;
    s.greenMask = s.surfaceDesc.greenMask;
    s.blueMask = s.surfaceDesc.blueMask;
    s.redShift = tcMaskShift(s.redMask);
    s.greenShift = tcMaskShift(s.greenMask);
    s.blueShift = tcMaskShift(s.blueMask);
    if ((mode.bitsPerPixel == 32 && s.redShift == 8 && s.greenShift == 16 && s.blueShift == 24) ||
        (mode.bitsPerPixel == 16 && s.redShift == 16 && s.greenShift == 21 && s.blueShift == 27)) {
        s.fastPath = 1;
    }
    ds.sleep(settlePause);
}

}  // namespace

bool tcSurfaceFitsMode() {
    const TcState& s = tcState;
    const DisplayMode& mode = s.displayModes[s.modeIndex];
    const SurfaceDesc& d = s.surfaceDesc;
    const int64_t rowBytes = static_cast<int64_t>(mode.width) * (mode.bitsPerPixel / 8);
    return mode.width >= s.fbWidth && mode.height >= s.fbHeight && d.surface != nullptr && d.width >= static_cast<uint32_t>(mode.width) &&
           d.height >= static_cast<uint32_t>(mode.height) &&
           d.rgbBitCount == static_cast<uint32_t>(mode.bitsPerPixel) && d.pitch >= rowBytes;
}

void tcClearScreen() {
    const TcState& s = tcState;
    const DisplayMode& mode = s.displayModes[s.modeIndex];
    const size_t rowBytes = static_cast<size_t>(mode.width) * static_cast<size_t>(mode.bitsPerPixel / 8);
    auto* row = static_cast<uint8_t*>(s.surfaceDesc.surface);
    for (int y = 0; y < mode.height; ++y, row += s.surfaceDesc.pitch) std::memset(row, 0, rowBytes);
}

void tcInitSurfaces() {
    tcState.savedCursor = tcServices().setCursor(0);
    if (tcState.fullscreen != 1) {
        windowPath();
    } else {
        fullscreenPath();
    }
}

void tcClose() {
    const DisplayServices& ds = tcServices();
    TcState& s = tcState;
    if (s.fullscreen == 1) ds.releaseSurface(s.primarySurface);
    ds.setCursor(s.savedCursor);
    tcDestroyMainWindow();
}

int32_t tcMaskShift(uint32_t mask) {
    int32_t count = 0;
    while ((mask & 0x80000000u) == 0 && count < 32) {
        ++count;
        mask <<= 1;
    }
    return count;
}
