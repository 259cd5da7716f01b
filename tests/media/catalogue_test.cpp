// The embedded block against the catalogue: layout, what the loaders make of every item, and the
// pictures the scenes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "assets.h"
#include "effects.h"
#include "media.h"
#include "mediagen.h"
#include "blockreport.h"

namespace {

// The layout is contiguous: the block's end minus its start gives the catalogued size, the music
// occupies the bytes before line object 0, and clip 0 begins exactly where line object 13 ends, so
// no gap or overlap lies between the two groups.
TEST(MediaBlock, EmbeddedBlockHasTheCatalogueSize) {
    EXPECT_EQ(static_cast<size_t>(mediaBlockEnd - mediaBlock), mediaBlockSize);
    EXPECT_EQ(mediaLineObjectOffsets[0], mediaMusicSize);
    EXPECT_EQ(mediaClipOffsets[0], mediaLineObjectOffsets[13] + mediaLineObjectSizes[13]);
}

TEST(MediaBlock, EveryItemMatchesTheCatalogue) {
    std::vector<std::string> lines;
    // describeMediaBlock appends one line per finding to `lines`; they are joined so that a
    // failure prints the whole description, not just the false result.
    const bool ok = describeMediaBlock(mediaBlock, mediaBlockSize, &lines);
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    EXPECT_TRUE(ok) << all;
}

TEST(MediaBlock, MusicHandedToThePlayerIs777BytesShort) {
    EXPECT_EQ(mediaMusicSize - mediaMusicPlayedSize, 777u);
}

TEST(MediaBlock, LoadersKeepTheCataloguedPolylineCounts) {
    for (int k = 0; k < mediaLineObjectCount; ++k) {
        // Each object is loaded with its own catalogued budget, and the loader's kept count must
        // equal the catalogue entry; every object is released before the next one is loaded.
        LineObject* object = i2aLoad(mediaLineObject(k), mediaLineObjectBudgets[k]);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->polylineCount, lineObjectCatalogue[k].polylineCount) << "object " << k;
        i2aRelease(object);
    }
}

TEST(MediaBlock, ObjectZeroKeepsNoPolylineAndObjectFourKeepsAllItsRecords) {
    // With a budget of 88 bytes the loader keeps no polyline at all.
    LineObject* zero = i2aLoad(mediaLineObject(0), 88);
    EXPECT_EQ(zero->polylineCount, 0);
    i2aRelease(zero);
    // Object 4's budget reaches 36 bytes into object 5, whose first record (60 points) is read
    // and dropped again.
    LineObject* four = i2aLoad(mediaLineObject(4), 480184);
    EXPECT_EQ(four->polylineCount, 1678);
    // Index 1678 is one past the kept count, yet it still holds the dropped record; its 60 points
    // show that the record was read before it was dropped.
    EXPECT_EQ(four->polylines[1678]->pointCount, 60);
    i2aRelease(four);
}

TEST(MediaBlock, DecoderGivesFramesPlusOneSlots) {
    for (int k = 0; k < mediaClipCount; ++k) {
        FlxClip* clip = flxLoad(mediaClip(k));
        ASSERT_NE(clip, nullptr);
        // For every clip the decoder holds one slot more than the catalogued frame count.
        EXPECT_EQ(clip->slotCount, clipCatalogue[k].frames + 1) << "clip " << k;
        flxRelease(clip);
    }
}

const PackedColor* slot(const FlxClip* clip, int k) {
    // Slots lie back to back, flxSlotPixels pixels each, so slot k starts k * flxSlotPixels pixels
    // in; the size_t cast keeps the product out of int arithmetic.
    return clip->slots + static_cast<size_t>(k) * flxSlotPixels;
}

TEST(MediaBlock, TitleClipIsOneStillPicture) {
    FlxClip* clip = flxLoad(mediaClip(mediaTitleClip));
    ASSERT_EQ(clip->slotCount, 5);
    // Slots 2 to 4 must equal slot 1 pixel for pixel; slot 0 is not compared.
    for (int k = 2; k <= 4; ++k) {
        EXPECT_TRUE(std::equal(slot(clip, 1), slot(clip, 1) + flxSlotPixels, slot(clip, k)))
            << "slot " << k;
    }
    flxRelease(clip);
}

TEST(MediaBlock, TitleMapSettlesAtLayer24) {
    FlxClip* clip = flxLoad(mediaClip(mediaTitleClip));
    // The map is written to the global titleMap, so it can be checked after the clip is released.
    buildTitleMap(clip);
    flxRelease(clip);
    auto layer = [](int l) { return titleMap + l * titleLayerBytes; };
    // Layer 0 must span exactly 32 to 240, layers 24 and above must be all zero, and layer 23 may
    // hold only 0 and 255.
    const auto [low, high] = std::minmax_element(layer(0), layer(0) + titleLayerBytes);
    EXPECT_EQ(*low, 32);
    EXPECT_EQ(*high, 240);
    for (int l = 24; l < titleLayers; ++l) {
        EXPECT_TRUE(
            std::all_of(layer(l), layer(l) + titleLayerBytes, [](uint8_t v) { return v == 0; }))
            << "layer " << l;
    }
    const std::set<uint8_t> values(layer(23), layer(23) + titleLayerBytes);
    EXPECT_EQ(values, (std::set<uint8_t>{0, 255}));
}

// Share of a picture's pixels whose blue lies at or below `level`.
double darkShare(const PackedColor* picture, int level) {
    // The blue channel is taken as the low byte of the packed colour; dividing the count by
    // flxSlotPixels gives a share from 0 to 1.
    return static_cast<double>(std::count_if(
               picture, picture + flxSlotPixels,
               [level](PackedColor c) { return static_cast<int>(c & 0xFF) <= level; })) /
           flxSlotPixels;
}

TEST(MediaBlock, TitleLettersLetTheZoomThroughAndTheGroundDoesNot) {
    FlxClip* clip = flxLoad(mediaClip(mediaTitleClip));
    // Between 8 % and 50 % of the title picture must have blue at or below 49.
    const double letters = darkShare(slot(clip, 1), 49);
    EXPECT_GT(letters, 0.08);
    EXPECT_LT(letters, 0.5);
    flxRelease(clip);
}

TEST(MediaBlock, MaskShapesWanderAndLeaveTheGroundBright) {
    FlxClip* clip = flxLoad(mediaClip(mediaMaskClip));
    double first = -1;
    bool moved = false;
    // Each slot from 1 on must be partly dark. `first` is -1 only on the first pass, so slot 1 is
    // never compared with itself, and `moved` turns true once any later slot differs from slot 1.
    for (int k = 1; k < clip->slotCount; ++k) {
        const double dark = darkShare(slot(clip, k), 60);
        EXPECT_GT(dark, 0.05) << "slot " << k;
        EXPECT_LT(dark, 0.6) << "slot " << k;
        moved = moved || (first >= 0 &&
                          !std::equal(slot(clip, 1), slot(clip, 1) + flxSlotPixels, slot(clip, k)));
        first = dark;
    }
    EXPECT_TRUE(moved);
    flxRelease(clip);
}

// Sizes inside a block that came from outside may point anywhere: the description reads nothing
// past the item they belong to.
TEST(MediaBlock, DescriptionCatchesDifferences) {
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> value;
    };
    // Splits a value into four bytes, least significant first; for example, 0x7FFFFFF0 gives F0 FF
    // FF 7F.
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    };
    // Frame 1 of a clip starts behind the 128-byte header, its first chunk behind the frame's 16.
    const size_t firstChunk = mediaClipOffsets[0] + 128 + 16;
    const Case cases[] = {
        {"object 5's first record count", mediaLineObjectOffsets[5], {61}},
        {"a point of object 2 beyond its range", mediaLineObjectOffsets[2] + 4 + 3, {0x40}},
        {"clip 3's speed field", mediaClipOffsets[3] + 16, {70}},
        {"clip 6's frame count", mediaClipOffsets[6] + 6, {31}},
        {"clip 0's first chunk claims 0x7FFFFFF0 bytes", firstChunk, le32(0x7FFFFFF0)},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        // Each case patches a fresh copy, so only one change is under test at a time; the findings
        // accumulate in `lines`, but only the result is checked.
        std::vector<uint8_t> copy(mediaBlock, mediaBlock + mediaBlockSize);
        std::copy(c.value.begin(), c.value.end(), copy.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_FALSE(describeMediaBlock(copy.data(), copy.size(), &lines)) << c.what;
    }
    // A block one byte shorter than the catalogue must also fail.
    EXPECT_FALSE(describeMediaBlock(mediaBlock, mediaBlockSize - 1, &lines));
}

TEST(MediaMusic, PlaceholderIsRecognisedAndRealFramesAreNot) {
    const std::vector<uint8_t> placeholder = makePlaceholderMusic();
    // The placeholder must fill exactly the music's part of the block and be recognised as such;
    // the eight-byte header below must not be.
    EXPECT_EQ(placeholder.size(), mediaMusicSize);
    EXPECT_TRUE(isPlaceholderMusic(placeholder.data(), placeholder.size()));
    const uint8_t frameHeader[] = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0};
    EXPECT_FALSE(isPlaceholderMusic(frameHeader, sizeof frameHeader));
}

}  // namespace
