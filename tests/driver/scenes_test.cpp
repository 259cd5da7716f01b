// The scene loop's own pieces: the mosaic layer per scene, the background with its mask, the clip
// step handing the background over from clip to clip, and the zoom through the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audiostep.h"
#include "driver.h"
#include "effects.h"
#include "timing.h"

namespace {

TEST(Scenes, TitleLayerPerScene) {
    const std::vector<int32_t> layers = {
        24, 23, 23, 23, 22, 21, 21, 20, 18, 17, 16, 15, 14, 13, 12, 11, 9, 8, 7, 7,
        6,  5,  5,  5,  5,  5,  5,  5,  6,  7,  7,  8,  10, 11, 12, 13, 14, 15, 16, 17,
        19, 20, 21, 21, 22, 23, 23, 23, 23, 23, 23, 23, 22, 21, 21, 20, 18, 17, 16, 15};
    for (int32_t scene = 0; scene < 60; ++scene) EXPECT_EQ(titleLayerForScene(scene), layers[scene]) << scene;
    for (int32_t scene = 60; scene < 75; ++scene) EXPECT_EQ(titleLayerForScene(scene), 75 - scene) << scene;
}

// A clip of `slots` slots whose slot k is filled with `colour(k)`.
struct TestClip {
    std::vector<PackedColor> pixels;
    FlxClip clip{};
    TestClip(int slots, PackedColor (*colour)(int)) : pixels(static_cast<size_t>(slots) * flxSlotPixels) {
        for (int k = 0; k < slots; ++k) {
            std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(k) * flxSlotPixels, flxSlotPixels, colour(k));
        }
        clip = FlxClip{flxSlotWidth, flxSlotHeight, slots, 0, pixels.data(), slots};
    }
};

struct SceneFixture : ::testing::Test {
    std::vector<PackedColor> frame = std::vector<PackedColor>(framePixels, 0);
    std::vector<TestClip> clips;
    ShowState s{};
    void SetUp() override {
        framebuffer = frame.data();
        for (int k = 0; k < 5; ++k) clips.emplace_back(6 + k, [](int slot) { return PackedColor(0x00100000u * slot + 0x40); });
        clips.emplace_back(5, [](int) { return PackedColor(0x00FFFFFF); });
        clips.emplace_back(4, [](int slot) { return PackedColor(slot == 0 ? 0x000000FFu : 0x00000010u); });
        for (int k = 0; k < 7; ++k) s.clips[k] = &clips[k].clip;
        s.bgClip = s.clips[0];
    }
};

TEST_F(SceneFixture, BackgroundAtSceneZeroIsTheClipDoubledAndDarkenedWhereTheMaskIsDark) {
    clips[0].pixels[0] = 0x00FF8040;  // slot 0, pixel (0, 0)
    drawBackground(&s);
    // Mask slot 0 is bright (blue 255): the clip shows as it is, each pixel on 2 x 2.
    EXPECT_EQ(frame[0], 0x00FF8040u);
    EXPECT_EQ(frame[1], 0x00FF8040u);
    EXPECT_EQ(frame[frameWidth], 0x00FF8040u);
    EXPECT_EQ(frame[2], 0x40u);
    // Mask slot 1 is dark (blue 16): every pixel scaled by 223/256; no row is shifted at scene 0.
    s.clips[maskClipIndex]->currentSlot = 1;
    drawBackground(&s);
    EXPECT_EQ(frame[0], scaleColor(0x00FF8040, 223));
    EXPECT_EQ(frame[framePixels - 1], scaleColor(0x40, 223));
}

// Drawn under a title layer, the background leaves out the blocks the layer blackens: once the
// layer is drawn the frame is the one a whole background gives, for layers with few and with many
// black blocks, with the rows shifted (scene 40), and for no layer at all.
TEST_F(SceneFixture, BackgroundUnderATitleLayerEndsAsTheWholeBackgroundDoes) {
    for (int32_t layer = 0; layer < titleLayerBytes; ++layer) {
        titleMap[5 * titleLayerBytes + layer] = static_cast<uint8_t>((layer * 37) % 24);
        titleMap[6 * titleLayerBytes + layer] = static_cast<uint8_t>(200 + layer % 50);
    }
    for (PackedColor& p : clips[0].pixels) p = static_cast<PackedColor>(&p - clips[0].pixels.data()) * 2654435761u;
    s.sceneIndex = 40;
    s.bgClip->currentSlot = 2;
    for (const int32_t layer : {5, 6, -5}) {
        std::fill(frame.begin(), frame.end(), 0x00ABCDEFu);
        drawBackground(&s);
        drawTitleLayer(layer);
        const std::vector<PackedColor> whole = frame;
        std::fill(frame.begin(), frame.end(), 0x00ABCDEFu);
        drawBackgroundView(backgroundView(&s), layer);
        drawTitleLayer(layer);
        EXPECT_EQ(frame, whole) << "layer " << layer;
    }
}

// The start-up's clips decoded side by side are the clips decoded in turn, slot for slot, however
// many threads share them (more than there are clips, too).
TEST(Scenes, ClipsDecodedSideBySideAreTheClipsDecodedInTurn) {
    FlxClip* inTurn[clipHandles] = {};
    decodeClips(inTurn, 1);
    for (const int threads : {2, 3, 9}) {
        FlxClip* sideBySide[clipHandles] = {};
        decodeClips(sideBySide, threads);
        for (int k = 0; k < mediaClipCount; ++k) {
            ASSERT_NE(inTurn[k], nullptr);
            ASSERT_NE(sideBySide[k], nullptr);
            EXPECT_EQ(sideBySide[k]->slotCount, inTurn[k]->slotCount) << "clip " << k;
            EXPECT_EQ(sideBySide[k]->currentSlot, 0);
            EXPECT_TRUE(std::equal(inTurn[k]->slots, inTurn[k]->slots + static_cast<size_t>(inTurn[k]->slotCount) * flxSlotPixels,
                                   sideBySide[k]->slots))
                << threads << " threads, clip " << k;
            flxRelease(sideBySide[k]);
        }
    }
    for (int k = 0; k < mediaClipCount; ++k) flxRelease(inTurn[k]);
    EXPECT_GE(clipThreads(), 1);
    EXPECT_LE(clipThreads(), OMBIX_THREADS ? mediaClipCount : 1);
}

TEST_F(SceneFixture, ClipStepHandsTheBackgroundOverInTurnAndTheMaskWraps) {
    // A loudness of 0 steps the background by trunc(2 cos 0) + 1 = 3 slots.
    loudness = 0;
    std::vector<int> order;
    for (int step = 0; step < 40 && order.size() < 7; ++step) {
        musicTime = 0.5f;
        const uint8_t before = s.bgClipIndex;
        clipStep(&s);
        if (s.bgClipIndex != before) {
            order.push_back(s.bgClipIndex);
            EXPECT_EQ(s.bgClip->currentSlot, 0) << "a clip starts at slot 0";
            EXPECT_EQ(s.bgClip, s.clips[s.bgClipIndex]);
        }
        EXPECT_GE(s.clips[maskClipIndex]->currentSlot, 0);
        EXPECT_LT(s.clips[maskClipIndex]->currentSlot, s.clips[maskClipIndex]->slotCount);
        EXPECT_EQ(s.lastClipStep, 0.5f);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 0, 1, 2}));
}

TEST_F(SceneFixture, ZoomCopiesTheTopLeftAtDoubleSizeWhereTheTitleIsDark) {
    TestClip title(2, [](int) { return PackedColor(0x00FFFFFF); });
    title.pixels[flxSlotPixels + 0] = 0x00000010;  // slot 1, (0, 0): dark, lets the copy through
    for (int i = 0; i < framePixels; ++i) frame[i] = static_cast<PackedColor>(i);
    zoomThroughTitle(&title.clip);
    EXPECT_EQ(frame[120 * frameWidth + 160], 0u) << "(160, 120) takes (0, 0)";
    EXPECT_EQ(frame[120 * frameWidth + 161], static_cast<PackedColor>(120 * frameWidth + 161)) << "bright: kept";
}

}  // namespace
