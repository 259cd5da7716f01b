// Presentation: the four routines that write the frame into a surface, and tcPresent on both
// paths with centring, the clear, a lost surface and a failing lock.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "tctest.h"

namespace {

// A small frame for the routines, with the layer's state describing it.
class TcRoutineTest : public TcTest {
protected:
    void useFrame(int width, int height, std::vector<PackedColor> pixels) {
        frame = std::move(pixels);
        frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        framebuffer = frame.data();
        tcState.fbWidth = width;
        tcState.fbHeight = height;
    }
    void useMasks(uint32_t red, uint32_t green, uint32_t blue) {
        tcState.redMask = red;
        tcState.greenMask = green;
        tcState.blueMask = blue;
        tcState.redShift = tcMaskShift(red);
        tcState.greenShift = tcMaskShift(green);
        tcState.blueShift = tcMaskShift(blue);
    }
    // The frame goes with the fixture: nothing after it may draw into it.
    void TearDown() override { framebuffer = nullptr; }
    std::vector<PackedColor> frame;
};

struct Masks {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};
constexpr Masks rgb565 = {0xF800, 0x07E0, 0x001F};
constexpr Masks rgb555 = {0x7C00, 0x03E0, 0x001F};
constexpr Masks rgb888 = {0xFF0000, 0xFF00, 0xFF};

TEST_F(TcRoutineTest, GeneralConversionOfSinglePixels) {
    struct Case {
        PackedColor pixel;
        Masks masks;
        int bits;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00FFFFFF, rgb565, 16, 0xFFFF},
        {0x00FFFFFF, rgb555, 16, 0x7FFF},
        {0x00808080, rgb565, 16, 0x8410},
        {0x00123456, rgb565, 16, 0x11AA},
        {0xAB123456, rgb888, 32, 0x00123456},  // the top byte is dropped
        {0x00123456, {0xFF, 0xFF00, 0xFF0000}, 32, 0x00563412},
        {0x00123456, {0xFF0000, 0xFF00, 0}, 32, 0x00123400},  // an empty mask gives nothing
        {0x00FFFFFF, {0xF0000000, 0x0F000000, 0x00F00000}, 32, 0xFFF00000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel << " -> " << c.expected);
        // Nine pixels: eight go through the routines' wide steps, the last one on its own.
        constexpr int width = 9;
        useFrame(width, 1, std::vector<PackedColor>(width, c.pixel));
        useMasks(c.masks.red, c.masks.green, c.masks.blue);
        if (c.bits == 16) {
            std::vector<uint16_t> out(width + 1, 0xDEAD);
            tcConvert16(out.data(), width * 2);
            EXPECT_EQ(std::count(out.begin(), out.end() - 1, c.expected), width);
            EXPECT_EQ(out.back(), 0xDEAD);
        } else {
            std::vector<uint32_t> out(width + 1, 0xDEADBEEF);
            tcConvert32(out.data(), width * 4);
            EXPECT_EQ(std::count(out.begin(), out.end() - 1, c.expected), width);
            EXPECT_EQ(out.back(), 0xDEADBEEF);
        }
    }
}

// Rows `pitch` bytes apart; what lies between rows must stay as it was.
template <typename Pixel>
std::vector<Pixel> rowsOf(const std::vector<uint8_t>& surface, int pitch, int width, int height) {
    std::vector<Pixel> out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Pixel p;
            std::memcpy(&p, surface.data() + y * pitch + x * static_cast<int>(sizeof(Pixel)), sizeof p);
            out.push_back(p);
        }
    }
    return out;
}

std::vector<PackedColor> testPixels(int count) {
    std::vector<PackedColor> pixels;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels.push_back(seed);  // top byte set too: it must not matter
    }
    return pixels;
}

// The routines take most pixels in wide steps and the rest one by one; both must agree for any
// screen format, including masks that reach past 16 bits on a 16-bit screen.
TEST_F(TcRoutineTest, WideStepsAgreeWithSinglePixels) {
    const Masks formats[] = {rgb565, rgb555, rgb888, {0xFF, 0xFF00, 0xFF0000}, {0xFF0000, 0xFF00, 0xFF00FF},
                             {0x000F, 0x00F0, 0x0F00}, {0xFFFF0000, 0x3FF, 0}, {0x7C00, 0x03E0, 0x03E0}};
    constexpr int width = 24;
    const std::vector<PackedColor> pixels = testPixels(width);
    for (const Masks& m : formats) {
        SCOPED_TRACE(testing::Message() << std::hex << m.red << "," << m.green << "," << m.blue);
        useFrame(width, 1, pixels);
        useMasks(m.red, m.green, m.blue);
        std::vector<uint16_t> wide16(width);
        std::vector<uint32_t> wide32(width);
        tcConvert16(wide16.data(), width * 2);
        tcConvert32(wide32.data(), width * 4);
        for (int x = 0; x < width; ++x) {
            useFrame(1, 1, {pixels[static_cast<size_t>(x)]});
            uint16_t one16 = 0;
            uint32_t one32 = 0;
            tcConvert16(&one16, 2);
            tcConvert32(&one32, 4);
            EXPECT_EQ(wide16[static_cast<size_t>(x)], one16) << "pixel " << x;
            EXPECT_EQ(wide32[static_cast<size_t>(x)], one32) << "pixel " << x;
        }
    }
}

TEST_F(TcRoutineTest, PackingGivesTheGeneral565PixelsLeftFirst) {
    constexpr int width = 34;  // sixteen pairs in wide steps, one on its own
    constexpr int height = 3;
    constexpr int pitch = width * 2 + 6;
    std::vector<PackedColor> pixels = testPixels(width * height);
    std::copy_n(std::begin({0x00FFFFFFu, 0xFFFFFFFFu, 0x00F8FCF8u, 0x00070307u, 0x00808080u, 0u}), 6, pixels.begin());
    useFrame(width, height, pixels);
    useMasks(rgb565.red, rgb565.green, rgb565.blue);
    std::vector<uint8_t> general(pitch * height, 0x5A);
    std::vector<uint8_t> packed(pitch * height, 0x5A);
    tcConvert16(general.data(), pitch);
    tcPack565(packed.data(), pitch, width, height);
    EXPECT_EQ(packed, general);
    uint16_t first;
    std::memcpy(&first, packed.data(), 2);
    EXPECT_EQ(first, static_cast<uint16_t>((frame[0] >> 19 & 0x1F) << 11 | (frame[0] >> 10 & 0x3F) << 5 |
                                           (frame[0] >> 3 & 0x1F)));
    EXPECT_EQ(packed[width * 2], 0x5A);  // between the rows
}

TEST_F(TcRoutineTest, FastCopyCarriesTheTopByteWhereTheGeneralOneDropsIt) {
    constexpr int width = 11;  // one 32-byte block and 12 bytes one at a time per row
    constexpr int height = 2;
    constexpr int pitch = width * 4 + 8;
    useFrame(width, height, testPixels(width * height));
    useMasks(rgb888.red, rgb888.green, rgb888.blue);
    std::vector<uint8_t> copied(pitch * height, 0x5A);
    std::vector<uint8_t> converted(pitch * height, 0x5A);
    tcCopyRows32(copied.data(), pitch);
    tcConvert32(converted.data(), pitch);
    std::vector<uint32_t> masked = frame;
    for (uint32_t& p : masked) p &= 0x00FFFFFF;
    EXPECT_EQ(rowsOf<uint32_t>(copied, pitch, width, height), frame);
    EXPECT_EQ(rowsOf<uint32_t>(converted, pitch, width, height), masked);
    EXPECT_EQ(copied[width * 4], 0x5A);
}

TEST(TcCopyRow, MovesExactlyTheByteCount) {
    std::vector<uint8_t> source(80);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
    for (int count : {32, 45, 64, 71}) {
        std::vector<uint8_t> destination(80, 0);
        tcCopyRow(destination.data(), source.data(), count);
        EXPECT_TRUE(std::equal(source.begin(), source.begin() + count, destination.begin())) << count;
        EXPECT_TRUE(std::all_of(destination.begin() + count, destination.end(), [](uint8_t b) { return b == 0; }))
            << count;
    }
}

// The surface after presenting a frame of one colour, checked byte by byte: `pixel` repeated across
// the frame's 640 x 480 pixels from the given row and byte, `border` everywhere else.
void expectFrameAt(int firstRow, int firstByte, const std::vector<uint8_t>& pixel, uint8_t border) {
    const int frameRowBytes = 640 * static_cast<int>(pixel.size());
    const ScreenMode& mode = fakeDisplay.surfaceMode;
    for (int y = 0; y < mode.height; ++y) {
        const uint8_t* row = fakeDisplay.surface.data() + static_cast<ptrdiff_t>(y) * fakeDisplay.surfacePitch;
        const bool frameRow = y >= firstRow && y < firstRow + 480;
        for (int x = 0; x < mode.width * mode.bitsPerPixel / 8; ++x) {
            const bool inside = frameRow && x >= firstByte && x < firstByte + frameRowBytes;
            const uint8_t expected = inside ? pixel[static_cast<size_t>(x - firstByte) % pixel.size()] : border;
            if (row[x] != expected) {
                ADD_FAILURE() << "byte " << x << " of row " << y << " is " << int(row[x]) << ", not "
                              << int(expected);
                return;
            }
        }
    }
}

const std::vector<uint8_t> white565 = {0xFF, 0xFF};
const std::vector<uint8_t> white555 = {0xFF, 0x7F};
const std::vector<uint8_t> white888 = {0xFF, 0xFF, 0xFF, 0x00};

void offerMasks(const Masks& m) {
    fakeDisplay.masks16[0] = fakeDisplay.masks32[0] = m.red;
    fakeDisplay.masks16[1] = fakeDisplay.masks32[1] = m.green;
    fakeDisplay.masks16[2] = fakeDisplay.masks32[2] = m.blue;
}

TEST_F(TcTest, FullscreenPresentCentresTheFrameAndClearsTheBorder) {
    struct Case {
        ScreenMode mode;
        Masks masks;
        int firstRow;
        int firstByte;
        const std::vector<uint8_t>& pixel;
    };
    const Case cases[] = {
        {{800, 600, 16}, rgb565, 60, 160, white565},
        {{800, 600, 16}, rgb555, 60, 160, white555},
        {{800, 600, 32}, rgb888, 60, 320, white888},
        {{640, 480, 32}, rgb888, 0, 0, white888},
        {{640, 480, 32}, {0xFF, 0xFF00, 0xFF0000}, 0, 0, white888},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(testing::Message() << c.mode.width << "x" << c.mode.height << "x" << c.mode.bitsPerPixel
                                        << " red " << std::hex << c.masks.red);
        offerMasks(c.masks);
        fakeDisplay.pitchPadding = 4;
        openFullscreen({c.mode});
        std::fill_n(framebuffer, framePixels, 0x00FFFFFF);
        std::fill(fakeDisplay.surface.begin(), fakeDisplay.surface.end(), 0xEE);
        tcPresent();
        expectFrameAt(c.firstRow, c.firstByte, c.pixel, 0);
        EXPECT_EQ(fakeDisplay.surface[static_cast<size_t>(fakeDisplay.surfacePitch) - 1], 0xEE);  // the padding
        EXPECT_EQ(tcState.needsClear, 0);
        EXPECT_FALSE(fakeDisplay.locked);
    }
}

// The depth the caller asks for decides the screen, and the frame reaches it converted.
TEST_F(TcTest, EachDepthReachesTheScreenConverted) {
    struct Case {
        int depth;
        Masks masks;
        std::vector<uint8_t> pixel;  // 0xFF123456 on the screen, byte by byte
    };
    const Case cases[] = {
        {32, rgb888, {0x56, 0x34, 0x12, 0xFF}},  // the 8:8:8 copy carries the top byte
        {32, {0xFF, 0xFF00, 0xFF0000}, {0x12, 0x34, 0x56, 0x00}},
        {16, rgb565, {0xAA, 0x11}},
        {16, rgb555, {0xCA, 0x08}},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(testing::Message() << c.depth << " bits, red " << std::hex << c.masks.red);
        offerMasks(c.masks);
        tcSetDepth(c.depth);
        openFullscreen({{640, 480, 32}, {640, 480, 16}});
        EXPECT_EQ(fakeDisplay.surfaceMode.bitsPerPixel, c.depth);
        std::fill_n(framebuffer, framePixels, 0xFF123456);
        tcPresent();
        expectFrameAt(0, 0, c.pixel, 0);
    }
}

TEST_F(TcTest, ClearOnlyOnTheFirstPresentAndAfterALostSurface) {
    openFullscreen({{800, 600, 16}});
    std::fill_n(framebuffer, framePixels, 0x00FFFFFF);

    tcPresent();
    expectFrameAt(60, 160, white565, 0);

    std::fill(fakeDisplay.surface.begin(), fakeDisplay.surface.end(), 0xEE);
    tcPresent();
    expectFrameAt(60, 160, white565, 0xEE);

    // Lost: the screen is opened again, its contents undefined (the fake fills them with 0xCD), and
    // the whole screen is cleared before the frame is drawn.
    fakeDisplay.lockResults = {LockResult::lost};
    tcPresent();
    EXPECT_EQ(fakeDisplay.screensOpened.size(), 2u);
    EXPECT_TRUE(lastScreen().fullscreen);
    expectFrameAt(60, 160, white565, 0);
    EXPECT_EQ(tcState.needsClear, 0);
}

TEST_F(TcTest, FailedLockSkipsTheFrame) {
    struct Case {
        const char* name;
        std::deque<LockResult> results;
        size_t screensOpened;
        uint8_t surfaceAfter;  // a screen opened again comes with 0xCD
        int needsClear;
    };
    const Case cases[] = {
        {"refused", {LockResult::refused}, 1, 0xEE, 0},
        {"lost, and refused once opened again", {LockResult::lost, LockResult::refused}, 2, 0xCD, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        openFullscreen({{800, 600, 16}});
        std::fill_n(framebuffer, framePixels, 0x00FFFFFF);
        tcPresent();
        std::fill(fakeDisplay.surface.begin(), fakeDisplay.surface.end(), 0xEE);
        fakeDisplay.lockResults = c.results;
        const int unlocks = fakeDisplay.unlocks;
        tcPresent();
        EXPECT_EQ(fakeDisplay.unlocks, unlocks);
        EXPECT_EQ(fakeDisplay.screensOpened.size(), c.screensOpened);
        EXPECT_TRUE(std::all_of(fakeDisplay.surface.begin(), fakeDisplay.surface.end(),
                                [&](uint8_t b) { return b == c.surfaceAfter; }));
        EXPECT_EQ(tcState.needsClear, c.needsClear);
        tcPresent();  // the next one tries again
        expectFrameAt(60, 160, white565, c.needsClear != 0 ? 0 : c.surfaceAfter);
    }
}

TEST_F(TcTest, WindowPresentShowsTheFrameAndTakesOneEvent) {
    openWindowed();
    fakeQueueCharacter('x');
    fakeQueueCharacter('y');
    std::fill_n(framebuffer, framePixels, 0x00808080);
    tcPresent();
    EXPECT_EQ(fakeDisplay.framesShown, 1);
    EXPECT_EQ(fakeDisplay.frame[framePixels - 1], 0x00808080u);
    EXPECT_EQ(tcState.keyCount, 1);
    tcPresent();
    EXPECT_EQ(tcState.keyCount, 2);
    EXPECT_EQ(fakeDisplay.framesShown, 2);
}

}  // namespace
