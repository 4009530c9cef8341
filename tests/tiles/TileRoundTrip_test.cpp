// The preview is what the written tiles, map and palette show, and that is the source picture.
#include "TilesTestSupport.h"
#include "engine/tiles/MakeTiledGraphics.h"
#include "engine/tiles/RenderTiledGraphics.h"

#include <gtest/gtest.h>

namespace {

using lumaq::GbaPicture;
using lumaq::TileMap;
using lumaq::TileSettings;

// Tiles that repeat, come back mirrored, and draw from `groups` sets of `perGroup` colours of
// their own, a set for each 64x64 region (the top-left pixel is colour 0, the transparent one).
GbaPicture Scene(int width, int height, int groups, int perGroup) {
    GbaPicture picture = tiles_test::BlankPicture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int tx = x / 8, ty = y / 8;
            const int group = (x / 64 + y / 64) % groups;
            // Four patterns a row of tiles; odd columns show them mirrored, every third row upside
            // down.
            const int px = tx % 2 == 1 ? 7 - x % 8 : x % 8;
            const int py = ty % 3 == 2 ? 7 - y % 8 : y % 8;
            const int pattern = (tx / 2 + ty) % 4;
            const int shade = (px * (pattern + 1) + py * py + pattern) % (perGroup + 1);
            picture.colors[static_cast<std::size_t>(y) * width + x] =
                shade == 0 ? 0 : tiles_test::NthColor(1 + group * perGroup + shade);
        }
    }
    picture.colors[0] = 0;
    return picture;
}

TEST(TileRoundTrip, PreviewIsWhatTheOutputsShowAndThatIsTheSource) {
    const struct {
        const char* name;
        GbaPicture picture;
        TileSettings settings;
        int banks;
    } cases[] = {
        {"4bpp regular, several banks",
         Scene(256, 256, 4, 12),
         {.bitsPerPixel = 4, .paletteOffset = 2},
         4},
        {"4bpp regular, two screenblocks", Scene(512, 256, 3, 9), {.bitsPerPixel = 4}, 3},
        {"4bpp regular, four screenblocks", Scene(512, 512, 5, 7), {.bitsPerPixel = 4}, 3},
        {"8bpp regular", Scene(256, 256, 4, 12), {.bitsPerPixel = 8, .paletteOffset = 10}, 0},
        {"8bpp affine",
         Scene(256, 256, 4, 12),
         {.bitsPerPixel = 8, .map = TileMap::Affine, .paletteOffset = 1},
         0},
        {"4bpp no map",
         Scene(64, 32, 1, 15),
         {.bitsPerPixel = 4, .map = TileMap::None, .paletteOffset = 15},
         1},
        {"4bpp sprite sheet",
         Scene(128, 64, 1, 15),
         {.bitsPerPixel = 4, .spriteWidth = 32, .spriteHeight = 32, .paletteOffset = 7},
         1},
        {"8bpp wide sprites",
         Scene(64, 32, 3, 20),
         {.bitsPerPixel = 8, .spriteWidth = 32, .spriteHeight = 16, .paletteOffset = 3},
         0},
        {"8bpp tall sprites",
         Scene(32, 64, 2, 20),
         {.bitsPerPixel = 8, .spriteWidth = 8, .spriteHeight = 32},
         0},
        {"4bpp flat map 3 entries wide, 55 high",
         Scene(24, 440, 2, 12),
         {.bitsPerPixel = 4, .arrangement = lumaq::MapArrangement::Flat},
         2},
        {"8bpp flat map of 128x128 entries, tiles after 100 others",
         Scene(1024, 1024, 3, 20),
         {.bitsPerPixel = 8, .arrangement = lumaq::MapArrangement::Flat, .tileOffset = 100},
         0},
        {"4bpp every tile kept, with a map, after tile 512",
         Scene(128, 64, 2, 12),
         {.bitsPerPixel = 4, .reduction = lumaq::TileReduction::None, .tileOffset = 512},
         2},
        {"8bpp affine without flips, every tile kept",
         Scene(128, 128, 2, 12),
         {.bitsPerPixel = 8, .map = TileMap::Affine, .reduction = lumaq::TileReduction::None},
         0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto g = lumaq::MakeTiledGraphics(test.picture, test.settings);
        EXPECT_EQ(g.banksUsed, test.banks);
        EXPECT_LE(g.tilesAfterDedup, g.tilesBeforeDedup);
        const auto preview =
            lumaq::RenderTiledGraphics(g, test.settings, test.picture.width, test.picture.height);
        EXPECT_EQ(preview, tiles_test::ConsoleView(g, test.settings, test.picture.width,
                                                   test.picture.height));
        EXPECT_EQ(preview, test.picture.colors);
        // Every entry of a regular map, the padding past the picture too, names a written tile.
        if (test.settings.map == TileMap::Regular && test.settings.spriteWidth == 0) {
            int strays = 0;
            for (std::size_t at = 0; at < g.map.size(); at += 2) {
                const int tile = tiles_test::Halfword(g.map, at) & 0x3FF;
                strays += tile < test.settings.tileOffset ||
                          tile >= test.settings.tileOffset + g.tilesAfterDedup;
            }
            EXPECT_EQ(strays, 0);
        }
    }
}

TEST(TileRoundTrip, DeduplicationUsesTheFlipsOfTheScene) {
    // The scene draws 4 patterns, none symmetric, each also mirrored, upside down and both: a
    // regular map keeps one of each, an affine map all four orientations.
    const GbaPicture scene = Scene(256, 256, 1, 12);
    const auto regular = lumaq::MakeTiledGraphics(scene, {.bitsPerPixel = 8});
    const auto affine =
        lumaq::MakeTiledGraphics(scene, {.bitsPerPixel = 8, .map = TileMap::Affine});
    EXPECT_EQ(regular.tilesBeforeDedup, 1024);
    EXPECT_EQ(regular.tilesAfterDedup, 4);
    EXPECT_EQ(affine.tilesAfterDedup, 16);
    const auto unflipped = lumaq::MakeTiledGraphics(
        scene, {.bitsPerPixel = 8, .reduction = lumaq::TileReduction::Tiles});
    EXPECT_EQ(unflipped.tilesAfterDedup, 16);
    const auto everyTile = lumaq::MakeTiledGraphics(
        scene, {.bitsPerPixel = 8, .reduction = lumaq::TileReduction::None});
    EXPECT_EQ(everyTile.tilesAfterDedup, 1024);
    EXPECT_EQ(everyTile.map.size(), 2u * 32 * 32);
}

TEST(TileRoundTrip, AFlatMapIsRowByRowWithTheOffsetAndTheForcedBank) {
    // 3 tiles across, 2 down, all different: entries are the tiles in reading order.
    const GbaPicture picture = Scene(24, 16, 1, 15);
    const auto g = lumaq::MakeTiledGraphics(picture, {.bitsPerPixel = 4,
                                                      .arrangement = lumaq::MapArrangement::Flat,
                                                      .reduction = lumaq::TileReduction::None,
                                                      .tileOffset = 128,
                                                      .mapBank = 5});
    EXPECT_EQ(g.mapWidth, 3);
    EXPECT_EQ(g.mapHeight, 2);
    ASSERT_EQ(g.map.size(), 2u * 6);
    for (std::size_t entry = 0; entry < 6; ++entry) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(tiles_test::Halfword(g.map, 2 * entry), 0x5000 | (128 + entry));
    }
}

} // namespace
