// Presentation: the window path hands the frame to the display as it is; the fullscreen path writes
// it straight into the locked screen surface, centred, in the screen's own pixel format.
#include <cstddef>
#include <cstring>

#include "pixelrows.h"
#include "tcinternal.h"

namespace {

// The three channels of the locked screen's format, rebuilt on each present from the masks and
// shifts that openFullscreen stored in the state.
struct Channels {
    TcChannel r;
    TcChannel g;
    TcChannel b;
};

// tcChannel turns a shift outside 0..31, such as the 32 that tcMaskShift gives for an empty mask,
// into {0, 0}, so that component adds nothing to the pixel.
Channels layerChannels() {
    const TcState& s = tcState;
    return {tcChannel(s.redMask, s.redShift), tcChannel(s.greenMask, s.greenShift), tcChannel(s.blueMask, s.blueShift)};
}

// Only meaningful once a fullscreen open has set modeIndex to a real table row.
const DisplayMode& chosenMode() { return tcState.displayModes[tcState.modeIndex]; }

// Whether the locked surface is at least the chosen mode, in its depth, and the mode at least the
// frame: a display that gave something else must not be written past.
bool surfaceFitsMode(const ScreenLock& lock) {
    const TcState& s = tcState;
    const DisplayMode& mode = chosenMode();
    // Worked in 64 bits; for example, a 640-wide mode at 16 bits needs a pitch of at least 1280
    // bytes.
    const int64_t rowBytes = static_cast<int64_t>(mode.width) * (mode.bitsPerPixel / 8);
    return mode.width >= s.fbWidth && mode.height >= s.fbHeight && lock.pixels != nullptr &&
           lock.width >= mode.width && lock.height >= mode.height && lock.bitsPerPixel == mode.bitsPerPixel &&
           lock.pitch >= rowBytes;
}

// Zeroes the chosen mode's rows of the locked surface.
void clearScreen(const ScreenLock& lock) {
    const DisplayMode& mode = chosenMode();
    const size_t rowBytes = static_cast<size_t>(mode.width) * static_cast<size_t>(mode.bitsPerPixel / 8);
    auto* row = static_cast<uint8_t*>(lock.pixels);
    // Only rowBytes of each row are zeroed; any padding between rowBytes and the pitch is left as
    // it was.
    for (int y = 0; y < mode.height; ++y, row += lock.pitch) std::memset(row, 0, rowBytes);
}

LockResult lockScreen(ScreenLock* lock) {
    const Display& d = tcDisplay();
    LockResult result = d.lockScreen(lock);
    // A lost surface gets one reopen and one more lock; if that lock fails too, its result goes
    // back and the frame is skipped.
    if (result == LockResult::lost) {
        // Opening the screen again brings the surface back with undefined contents.
        const DisplayMode& mode = chosenMode();
        ScreenFormat format;
        d.openScreen(ScreenRequest{true, {mode.width, mode.height, mode.bitsPerPixel}, tcState.scale}, &format);
        tcState.needsClear = 1;
        result = d.lockScreen(lock);
    }
    return result;
}

void presentFullscreen() {
    const Display& d = tcDisplay();
    TcState& s = tcState;
    ScreenLock lock;
    // Anything but a lock skips this frame without unlocking, since nothing was locked.
    if (lockScreen(&lock) != LockResult::locked) return;
    if (!surfaceFitsMode(lock)) {
        d.unlockScreen();
        return;
    }
    // The frame covers only its centred rectangle, so the borders are zeroed once after each open
    // or reopen rather than on every present.
    if (s.needsClear != 0) {
        clearScreen(lock);
        s.needsClear = 0;
    }
    const DisplayMode& mode = chosenMode();
    const int32_t pitch = lock.pitch;
    const int32_t bytesPerPixel = mode.bitsPerPixel / 8;
    // For a 640x480 mode and a 320x200 frame, this starts (480-200)/2 = 140 rows down and
    // (640-320)/2 = 160 pixels in, which is 640 bytes at 32 bits.
    auto* destination = static_cast<uint8_t*>(lock.pixels) +
                        static_cast<ptrdiff_t>((mode.height - s.fbHeight) / 2) * pitch +
                        static_cast<ptrdiff_t>((mode.width - s.fbWidth) / 2) * bytesPerPixel;
    // surfaceFitsMode has already checked that the lock has the mode's depth, so any depth other
    // than 32 takes the 16-bit routines.
    if (mode.bitsPerPixel == 32) {
        // fastPath is 1 when the channel shifts are 8, 16 and 24, the frame's own layout, so its
        // rows can be copied unchanged.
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
    d.unlockScreen();
}

}  // namespace

void tcCopyRow(void* destination, const void* source, int32_t byteCount) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    // Moves 32 bytes at a time through four 8-byte memcpy calls, which assume no alignment; the
    // remainder goes byte by byte, so 1284 bytes make 40 blocks and 4 single bytes.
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
    const int32_t width = tcState.fbWidth;
    const int32_t height = tcState.fbHeight;
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    // Source rows sit back to back, width pixels apart, while destination rows step by the surface
    // pitch.
    for (int32_t y = 0; y < height; ++y, row += pitch, source += width) tcCopyRow(row, source, width * 4);
}

void tcConvert32(void* destination, int32_t pitch) {
    const Channels c = layerChannels();
    const TcRowKernels& rows = tcRows();
    const int32_t width = tcState.fbWidth;
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    for (int32_t y = 0; y < tcState.fbHeight; ++y, row += pitch, source += width) {
        rows.convert32(reinterpret_cast<uint32_t*>(row), source, width, c.r, c.g, c.b);
    }
}

void tcConvert16(void* destination, int32_t pitch) {
    const Channels c = layerChannels();
    const TcRowKernels& rows = tcRows();
    const int32_t width = tcState.fbWidth;
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    for (int32_t y = 0; y < tcState.fbHeight; ++y, row += pitch, source += width) {
        rows.convert16(reinterpret_cast<uint16_t*>(row), source, width, c.r, c.g, c.b);
    }
}

void tcPack565(void* destination, int32_t pitch, int32_t width, int32_t height) {
    const TcRowKernels& rows = tcRows();
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    // Each pair of pixels becomes one 32-bit word.
    const int32_t pairs = width / 2;
    for (int32_t y = 0; y < height; ++y, row += pitch, source += 2 * pairs) rows.pack565(row, source, pairs);
}

void tcPresent() {
    TcState& s = tcState;
    // Events are pumped before the windowOpen check, so a close handled there returns without
    // showing anything.
    tcPumpEvent();
    if (s.windowOpen == 0) return;
    // Pacing waits before the frame goes up, and tcNoteShown records the time after it has gone
    // up, which tcTimeToShow measures from.
    tcPace();
    if (s.fullscreen != 1) {
        tcDisplay().presentFrame(framebuffer, s.fbWidth, s.fbHeight);
    } else {
        presentFullscreen();
    }
    tcNoteShown();
}
