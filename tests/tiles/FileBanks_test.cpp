// A file's 4bpp palette banks as grit writes them, grit's reduction letters, its tile numbering
// across screenblocks and its flips; the bytes were worked out from grit 0.9.2's rules (pixels
// index & 15, a map entry's bank from the first pixel past its bank's entry 0 with -mRp only,
// new tiles numbered in the map's own order) and checked against grit's own output.
#include "TilesTestSupport.h"
#include "engine/Exception.h"
#include "engine/tiles/MakeTiledGraphics.h"
#include "engine/tiles/RenderTiledGraphics.h"
#include "engine/tiles/TileFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace lumaq;
using tiles_test::Halfword;

std::vector<std::uint16_t> Entries(const TiledGraphics& g) {
    std::vector<std::uint16_t> out;
    for (std::size_t at = 0; at + 1 < g.map.size(); at += 2)
        out.push_back(Halfword(g.map, at));
    return out;
}

// An indexed picture of a 256-entry palette, each entry its own colour, entry 0 transparent.
GbaPicture IndexedPicture(int width, int height) {
    GbaPicture picture = tiles_test::BlankPicture(width, height);
    picture.palette.assign(256, 0);
    for (int i = 1; i < 256; ++i)
        picture.palette[std::size_t(i)] = tiles_test::NthColor(i);
    picture.indices.assign(picture.colors.size(), 0);
    return picture;
}

void Paint(GbaPicture& picture, int x, int y, int index) {
    const std::size_t at = std::size_t(y * picture.width + x);
    picture.indices[at] = std::uint8_t(index);
    picture.colors[at] = picture.palette[std::size_t(index)];
}

// Four tiles in a row: an L in bank 1, the same L in bank 2, the L on entry 16 (bank 1's entry
// 0, transparent on the console), and the L with its top half in bank 1, its bottom in bank 2.
GbaPicture FourLs() {
    GbaPicture picture = IndexedPicture(32, 8);
    const auto isL = [](int x, int y) { return x < 6 && y > 0 && (x == 1 || y == 6); };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (isL(x, y)) {
                Paint(picture, x, y, 17);
                Paint(picture, 8 + x, y, 33);
                Paint(picture, 16 + x, y, 16);
                Paint(picture, 24 + x, y, y < 4 ? 17 : 33);
            }
    return picture;
}

TEST(FileBanks, FourBitTilesKeepTheFilesIndicesAsGritWritesThem) {
    const GbaPicture picture = FourLs();
    const std::string mixed = "the tile at (24, 0) uses entries of banks 1 and 2 (1 tile in two "
                              "banks): each keeps its indices' low four bits in the bank of its "
                              "first pixel, as grit writes it";
    const TileSettings grit{.bitsPerPixel = 4,
                            .blankFirstTile = true,
                            .arrangement = MapArrangement::Flat,
                            .gritOrder = true};
    const auto with = [&grit](TileSettings settings) {
        settings.blankFirstTile = grit.blankFirstTile;
        settings.arrangement = grit.arrangement;
        settings.gritOrder = grit.gritOrder;
        return settings;
    };
    struct Row {
        const char* what;
        TileSettings settings;
        std::vector<std::uint16_t> entries;
        int tiles;
    };
    const std::vector<Row> rows = {
        // Tiles alike but for their bank share one tile; entry 16 is the blank tile.
        {"grit -mRtpf: each entry its tile's bank", grit, {0x1001, 0x2001, 0x0000, 0x1001}, 2},
        {"grit -mRtf (and a map without -mR): bank 0, tiles told apart by their banks",
         with({.bitsPerPixel = 4, .foldBanks = true}),
         {0x0001, 0x0002, 0x0003, 0x0004},
         5},
        {"grit -mRt: the same without flips",
         with({.bitsPerPixel = 4, .reduction = TileReduction::Tiles, .foldBanks = true}),
         {0x0001, 0x0002, 0x0003, 0x0004},
         5},
        {"grit -mRp",
         with({.bitsPerPixel = 4, .reduction = TileReduction::Tiles}),
         {0x1001, 0x2001, 0x0000, 0x1001},
         2},
        {"grit -mp3: p off, every entry in bank 3",
         with({.bitsPerPixel = 4, .mapBank = 3, .foldBanks = true}),
         {0x3001, 0x3002, 0x3003, 0x3004},
         5},
        {"grit -mR!: every tile kept",
         with({.bitsPerPixel = 4, .reduction = TileReduction::None, .foldBanks = true}),
         {0x0001, 0x0002, 0x0003, 0x0004},
         5},
        // lumaqc's own: no blank first tile, so entry 16's tile is a new blank one.
        {"natively, each entry its tile's bank",
         {.bitsPerPixel = 4, .arrangement = MapArrangement::Flat},
         {0x1000, 0x2000, 0x0001, 0x1000},
         2},
        {"natively, from a palette offset",
         {.bitsPerPixel = 4, .arrangement = MapArrangement::Flat, .paletteOffset = 2},
         {0x3000, 0x4000, 0x2001, 0x3000},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TiledGraphics g = MakeTiledGraphics(picture, row.settings);
        EXPECT_EQ(Entries(g), row.entries);
        EXPECT_EQ(g.tilesAfterDedup, row.tiles);
        // The file's palette whole, as far as palette memory reaches from the offset.
        EXPECT_EQ(g.palette.size(), std::size_t(256 - 16 * row.settings.paletteOffset));
        EXPECT_TRUE(std::equal(g.palette.begin(), g.palette.end(), picture.palette.begin()));
        EXPECT_EQ(g.warnings, std::vector<std::string>{mixed});
        // Every kept tile is the L's low four bits, 1, or blank: entry 16 shows as index 0.
        for (std::size_t t = 0; t < std::size_t(g.tilesAfterDedup); ++t) {
            const std::uint8_t corner = g.tiles[t * 32 + 6 * 4]; // row 6, pixels 0 and 1
            EXPECT_TRUE(corner == 0x11 || corner == 0x00) << "tile " << t;
        }
    }
}

TEST(FileBanks, ABankEntryZeroIsTransparentWithoutAWord) {
    // A sprite drawn in bank 3 whose outline uses entry 48, bank 3's entry 0, on purpose.
    GbaPicture picture = IndexedPicture(8, 8);
    for (int x = 0; x < 8; ++x) {
        Paint(picture, x, 0, 48);
        Paint(picture, x, 1, 49 + x);
    }
    const TileSettings sprite{.bitsPerPixel = 4, .spriteWidth = 8, .spriteHeight = 8};
    const TiledGraphics g = MakeTiledGraphics(picture, sprite);
    EXPECT_TRUE(g.warnings.empty());
    EXPECT_EQ(g.tileBanks, std::vector<std::uint8_t>{3});
    EXPECT_EQ(g.tiles[0], 0x00);
    EXPECT_EQ(g.tiles[4], 0x21);
    EXPECT_EQ(g.tiles[7], 0x87);
}

TEST(FileBanks, ASpriteSheetOverSeveralBanksLeavesThemToTheGameInGritMode) {
    // grit's -gt -gB4 -Mw2 -Mh2 -p!: two 16x16 sprites, in banks 1 and 2, their tiles as the
    // indices' low four bits and no bank written anywhere.
    GbaPicture picture = IndexedPicture(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            Paint(picture, x, y, (x < 16 ? 16 : 32) + 1 + (x + y) % 15);
    const TileSettings grit{
        .bitsPerPixel = 4, .spriteWidth = 16, .spriteHeight = 16, .foldBanks = true};
    const TiledGraphics folded = MakeTiledGraphics(picture, grit);
    EXPECT_TRUE(folded.warnings.empty());
    EXPECT_TRUE(folded.tileBanks.empty());
    ASSERT_EQ(folded.tiles.size(), 8u * 32);
    // Sprite 1's second tile starts at (8, 0): index 16 + 1 + 8, written as 9.
    EXPECT_EQ(folded.tiles[32] & 15, 9);
    // Natively the program learns each sprite's bank.
    TileSettings native = grit;
    native.foldBanks = false;
    const TiledGraphics banked = MakeTiledGraphics(picture, native);
    EXPECT_EQ(banked.tiles, folded.tiles);
    EXPECT_EQ(banked.tileBanks, (std::vector<std::uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(RenderTiledGraphics(banked, native, 32, 16), picture.colors);
}

TEST(FileBanks, AForcedBankTakesOnlyTilesItShows) {
    struct Row {
        const char* what;
        GbaPicture picture;
        TileSettings settings;
        std::string error;
    };
    // Two tiles of 15 colours each, no colour shared: one bank cannot hold them.
    GbaPicture thirty = tiles_test::BlankPicture(16, 8);
    for (int i = 1; i < 64; ++i) {
        thirty.colors[std::size_t(i / 8 * 16 + i % 8)] = tiles_test::NthColor(1 + i % 15);
        thirty.colors[std::size_t(i / 8 * 16 + 8 + i % 8)] = tiles_test::NthColor(16 + i % 15);
    }
    GbaPicture indexed = IndexedPicture(16, 8);
    for (int i = 1; i < 64; ++i) {
        Paint(indexed, i % 8, i / 8, 1 + i % 15);
        Paint(indexed, 8 + i % 8, i / 8, 17 + i % 15);
    }
    GbaPicture fortyNine = tiles_test::BlankPicture(56, 8);
    for (int i = 1; i < 56 * 8; ++i)
        fortyNine.colors[std::size_t(i)] = tiles_test::NthColor(1 + i % 7 + 7 * (i % 56 / 8));
    const std::string overOne = "too many colours for one palette bank: 30 colours besides "
                                "index 0, a 4bpp map whose entries all show one given bank at "
                                "most 15; the first tile over is at (8, 0)";
    const std::vector<Row> rows = {
        {"true colour over two banks", thirty, {.bitsPerPixel = 4, .mapBank = 0}, overOne},
        {"an indexed picture over two banks, indexed anew into one",
         indexed,
         {.bitsPerPixel = 4, .mapBank = 0},
         overOne},
        {"an indexed picture whose palette is required",
         indexed,
         {.bitsPerPixel = 4, .filePalette = FilePalette::Required, .mapBank = 0},
         "the file's palette does not fit the tiles: the tiles at (0, 0) and (8, 0) use banks 0 "
         "and 1, and every map entry shows the one bank given"},
        {"grit's -mp9 on a true-colour picture of 49 colours",
         fortyNine,
         {.bitsPerPixel = 4, .mapBank = 9, .foldBanks = true},
         "too many colours for one palette bank: 49 colours besides index 0, a 4bpp map whose "
         "entries all show one given bank at most 15; the first tile over is at (16, 0)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            MakeTiledGraphics(row.picture, row.settings);
            ADD_FAILURE() << "converted";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), row.error);
        }
    }
    // A file's tiles in one bank take the bank given, whichever theirs is.
    for (int i = 1; i < 64; ++i)
        Paint(indexed, i % 8, i / 8, 17 + i % 15);
    EXPECT_EQ(Entries(MakeTiledGraphics(
                  indexed, {.bitsPerPixel = 4, .arrangement = MapArrangement::Flat, .mapBank = 5})),
              (std::vector<std::uint16_t>{0x5000, 0x5000}));
}

TEST(FileBanks, GritNumbersAWideMapsTilesScreenblockByScreenblock) {
    // 64x2 tiles, each distinct: grit numbers the left screenblock's tiles, row by row, before
    // the right one's; lumaqc's own order goes across the picture.
    GbaPicture picture = IndexedPicture(512, 16);
    for (int n = 0; n < 128; ++n) {
        const int x = n % 64 * 8, y = n / 64 * 8;
        Paint(picture, x, y, 1 + n % 15);
        Paint(picture, x + 1, y, 1 + n / 15);
    }
    const TileSettings native{.bitsPerPixel = 4, .reduction = TileReduction::Tiles};
    TileSettings grit = native;
    grit.gritOrder = true;
    grit.blankFirstTile = true;
    const TiledGraphics own = MakeTiledGraphics(picture, native);
    const TiledGraphics grits = MakeTiledGraphics(picture, grit);
    ASSERT_EQ(own.mapWidth, 64);
    ASSERT_EQ(grits.mapHeight, 32);
    for (const auto& [x, y, ownTile, gritTile] :
         std::vector<std::array<int, 4>>{{0, 0, 0, 1},
                                         {31, 0, 31, 32},
                                         {0, 1, 64, 33},
                                         {31, 1, 95, 64},
                                         {32, 0, 32, 65},
                                         {63, 1, 127, 128}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const auto at = std::size_t(2 * ScreenblockEntryIndex(x, y, 64));
        EXPECT_EQ(Halfword(own.map, at), ownTile);
        EXPECT_EQ(Halfword(grits.map, at), gritTile);
    }
    // The padding below points at the blank tile either way.
    EXPECT_EQ(Halfword(grits.map, std::size_t(2 * ScreenblockEntryIndex(40, 20, 64))), 0);
    // grit's unreduced screenblocks keep the padding's blank tiles too; the 1,025th wraps to
    // tile 0, blank as well.
    const TiledGraphics kept =
        MakeTiledGraphics(tiles_test::BlankPicture(16, 8), {.bitsPerPixel = 4,
                                                            .blankFirstTile = true,
                                                            .reduction = TileReduction::None,
                                                            .gritOrder = true});
    EXPECT_EQ(kept.tilesAfterDedup, 1025);
    EXPECT_EQ(Halfword(kept.map, 2 * 1023), 0);
}

TEST(FileBanks, ASymmetricTileTakesGritsFlips) {
    // A tile symmetric left to right but not top to bottom, then the same upside down: flipped
    // vertically and flipped both ways are the same tile; grit tries both ways first.
    GbaPicture picture = IndexedPicture(16, 8);
    for (int x = 0; x < 8; ++x) {
        Paint(picture, x, 0, 2);
        Paint(picture, x, 1, 1);
        Paint(picture, 8 + x, 7, 2);
        Paint(picture, 8 + x, 6, 1);
    }
    TileSettings settings{.bitsPerPixel = 4, .arrangement = MapArrangement::Flat};
    EXPECT_EQ(Entries(MakeTiledGraphics(picture, settings)),
              (std::vector<std::uint16_t>{0x0000, 0x0800}));
    settings.gritOrder = true;
    EXPECT_EQ(Entries(MakeTiledGraphics(picture, settings)),
              (std::vector<std::uint16_t>{0x0000, 0x0C00}));
}

} // namespace
