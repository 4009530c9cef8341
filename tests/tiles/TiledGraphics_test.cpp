// Tile data, screen entries, deduplication with flips and palette banks of small drawn pictures.
#include "TilesTestSupport.h"
#include "engine/Exception.h"
#include "engine/tiles/MakeTiledGraphics.h"
#include "engine/tiles/PaletteBanks.h"
#include "engine/tiles/RenderTiledGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using lumaq::FilePalette;
using lumaq::GbaPicture;
using lumaq::MakeTiledGraphics;
using lumaq::RenderTiledGraphics;
using lumaq::TileMap;
using lumaq::TileSettings;
using tiles_test::DrawTile;
using tiles_test::Halfword;
using tiles_test::TileDrawing;

const std::map<char, std::uint16_t> kColors = {
    {'.', 0x0000}, {'r', 0x001F}, {'g', 0x03E0}, {'b', 0x7C00}, {'w', 0x7FFF}};

// No symmetry either way: an L with a dot.
const TileDrawing kL = {"r.......", "r.......", "r...g...", "r.......",
                        "r.......", "r.......", "rrrrr...", "........"};
const TileDrawing kLMirrored = {".......r", ".......r", "...g...r", ".......r",
                                ".......r", ".......r", "...rrrrr", "........"};
const TileDrawing kLUpsideDown = {"........", "rrrrr...", "r.......", "r.......",
                                  "r.......", "r...g...", "r.......", "r......."};
const TileDrawing kLTurned = {"........", "...rrrrr", ".......r", ".......r",
                              ".......r", "...g...r", ".......r", ".......r"};
// Its own mirror left to right, not upside down.
const TileDrawing kArrow = {"...rr...", "..rrrr..", ".rrrrrr.", "...rr...",
                            "...rr...", "...rr...", "...rr...", "........"};

TEST(TiledGraphics, RegularMapFindsFlippedCopiesAsOneTile) {
    const TileDrawing kArrowUpsideDown = {"........", "...rr...", "...rr...", "...rr...",
                                          "...rr...", ".rrrrrr.", "..rrrr..", "...rr..."};
    const struct {
        const char* name;
        TileDrawing first, second;
        std::uint16_t flips; // bits 10 and 11 of the second entry
    } cases[] = {
        {"same", kL, kL, 0x000},
        {"horizontal", kL, kLMirrored, 0x400},
        {"vertical", kL, kLUpsideDown, 0x800},
        {"both", kL, kLTurned, 0xC00},
        {"own mirror, as it is", kArrow, kArrow, 0x000},
        {"own mirror, upside down", kArrow, kArrowUpsideDown, 0x800},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GbaPicture picture = tiles_test::BlankPicture(16, 8);
        DrawTile(picture, 0, 0, test.first, kColors);
        DrawTile(picture, 8, 0, test.second, kColors);
        for (const int bpp : {4, 8}) {
            const auto g = MakeTiledGraphics(picture, {.bitsPerPixel = bpp});
            EXPECT_EQ(g.tilesBeforeDedup, 2);
            EXPECT_EQ(g.tilesAfterDedup, 1);
            EXPECT_EQ(g.tiles.size(), static_cast<std::size_t>(bpp * 8));
            EXPECT_EQ(Halfword(g.map, 0), 0x0000);
            EXPECT_EQ(Halfword(g.map, 2), test.flips);
        }
        // Without flips an affine map keeps a mirrored copy as a tile of its own.
        GbaPicture square = tiles_test::BlankPicture(128, 128);
        DrawTile(square, 0, 0, test.first, kColors);
        DrawTile(square, 8, 0, test.second, kColors);
        const auto affine = MakeTiledGraphics(square, {.bitsPerPixel = 8, .map = TileMap::Affine});
        const bool sameTile = test.flips == 0;
        EXPECT_EQ(affine.tilesAfterDedup, sameTile ? 2 : 3); // with the blank tile
        EXPECT_EQ(affine.map[1], sameTile ? 0 : 1);
    }
}

TEST(TiledGraphics, TilesDrawnAlikeInDifferentBanksShareOneTile) {
    // Two tiles of 15 colours each, no colour shared, so they need a bank each; drawn alike, their
    // indices match once each bank numbers its colours, and one tile serves both entries.
    GbaPicture picture = tiles_test::BlankPicture(24, 8);
    for (int tile = 0; tile < 2; ++tile) {
        for (int i = 0; i < 64; ++i) {
            const int colour = 1 + i % 15 + 15 * tile;
            picture.colors[static_cast<std::size_t>(i / 8) * 24 + 8 * tile + i % 8] =
                tiles_test::NthColor(colour);
        }
    }
    // The third tile has the first one's colours in other places: a tile of its own.
    for (int i = 0; i < 64; ++i) {
        picture.colors[static_cast<std::size_t>(i / 8) * 24 + 16 + i % 8] =
            tiles_test::NthColor(1 + (i + 1) % 15);
    }
    picture.colors[0] = 0; // the transparent colour, top-left
    picture.colors[8] = 0;
    picture.colors[16] = 0;
    for (const int offset : {0, 3}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const auto g = MakeTiledGraphics(picture, {.bitsPerPixel = 4, .paletteOffset = offset});
        EXPECT_EQ(g.banksUsed, 2);
        EXPECT_EQ(g.palette.size(), 32u);
        EXPECT_EQ(g.tilesAfterDedup, 2);
        const std::uint16_t first = Halfword(g.map, 0), second = Halfword(g.map, 2),
                            third = Halfword(g.map, 4);
        EXPECT_EQ(first & 0x3FF, second & 0x3FF);
        EXPECT_NE(first >> 12, second >> 12);
        EXPECT_EQ(std::min(first >> 12, second >> 12), offset);
        EXPECT_NE(third & 0x3FF, first & 0x3FF);
        EXPECT_EQ(third >> 12, first >> 12);
    }
}

TEST(TiledGraphics, A512By256MapIsTwoScreenblocksSideBySide) {
    GbaPicture picture = tiles_test::BlankPicture(512, 256);
    const struct {
        int tileX, tileY;
        std::size_t entry; // where the hardware reads it
    } marks[] = {{31, 0, 31}, {32, 0, 1024}, {0, 1, 32}, {33, 1, 1024 + 32 + 1}, {63, 31, 2047}};
    for (std::size_t i = 0; i < std::size(marks); ++i) {
        // A tile of its own, no flip of another: a dot in the top-left corner and one further on
        // in a place of its own.
        const std::size_t top = static_cast<std::size_t>(marks[i].tileY * 8) * 512;
        picture.colors[top + static_cast<std::size_t>(marks[i].tileX * 8)] = 0x7FFF;
        picture.colors[top + 3 * 512 + static_cast<std::size_t>(marks[i].tileX * 8 + 1) + i] =
            0x7FFF;
    }
    const auto g = MakeTiledGraphics(picture, {.bitsPerPixel = 4});
    EXPECT_EQ(g.mapWidth, 64);
    EXPECT_EQ(g.mapHeight, 32);
    ASSERT_EQ(g.map.size(), 4096u);
    EXPECT_EQ(g.tilesAfterDedup, 1 + static_cast<int>(std::size(marks)));
    for (std::size_t i = 0; i < std::size(marks); ++i) {
        SCOPED_TRACE("mark " + std::to_string(i));
        EXPECT_EQ(Halfword(g.map, 2 * marks[i].entry), i + 1);
    }
}

TEST(TiledGraphics, SmallMapFillsWholeScreenblocksPointingAtTileZero) {
    GbaPicture picture = tiles_test::BlankPicture(240, 160, 0x1234);
    DrawTile(picture, 8, 0, kL, kColors);
    const auto g = MakeTiledGraphics(picture, {.bitsPerPixel = 4, .paletteOffset = 2});
    EXPECT_EQ(g.mapWidth, 32);
    EXPECT_EQ(g.mapHeight, 32);
    EXPECT_EQ(g.map.size(), 2048u);
    EXPECT_EQ(Halfword(g.map, 2), 0x2001);      // the L, bank 2
    EXPECT_EQ(Halfword(g.map, 2 * 30), 0x2000); // beyond the picture's 30 columns
    EXPECT_EQ(Halfword(g.map, 2 * (20 * 32)), 0x2000);
}

TEST(TiledGraphics, PackedPixelsPutTheLeftPixelInTheLowNibble) {
    GbaPicture picture = tiles_test::BlankPicture(8, 8);
    DrawTile(picture, 0, 0,
             {".rg.....", "bw......", "........", "........", "........", "........", "........",
              "......gr"},
             kColors);
    const auto four = MakeTiledGraphics(picture, {.bitsPerPixel = 4, .map = TileMap::None});
    ASSERT_EQ(four.tiles.size(), 32u);
    // Entries in order of first appearance: r 1, g 2, b 3, w 4.
    EXPECT_EQ(four.tiles[0], 0x10);
    EXPECT_EQ(four.tiles[1], 0x02);
    EXPECT_EQ(four.tiles[4], 0x43);
    EXPECT_EQ(four.tiles[31], 0x12);
    EXPECT_EQ(four.palette, (std::vector<std::uint16_t>{0, 0x1F, 0x3E0, 0x7C00, 0x7FFF, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 0}));
    const auto eight =
        MakeTiledGraphics(picture, {.bitsPerPixel = 8, .map = TileMap::None, .paletteOffset = 16});
    ASSERT_EQ(eight.tiles.size(), 64u);
    EXPECT_EQ(eight.tiles[0], 0);
    EXPECT_EQ(eight.tiles[1], 17);
    EXPECT_EQ(eight.tiles[8], 19);
    EXPECT_EQ(eight.palette, (std::vector<std::uint16_t>{0, 0x1F, 0x3E0, 0x7C00, 0x7FFF}));
}

TEST(TiledGraphics, IndexZeroIsTheTransparentColourOrTheTopLeftPixel) {
    GbaPicture picture = tiles_test::BlankPicture(8, 8, 0x7FFF);
    picture.colors[9] = 0x001F;
    const auto topLeft = MakeTiledGraphics(picture, {.bitsPerPixel = 8, .map = TileMap::None});
    EXPECT_EQ(topLeft.palette, (std::vector<std::uint16_t>{0x7FFF, 0x001F}));
    EXPECT_EQ(topLeft.tiles[9], 1);
    EXPECT_EQ(topLeft.tiles[0], 0);
    const auto chosen = MakeTiledGraphics(
        picture, {.bitsPerPixel = 8, .map = TileMap::None, .transparent = 0x001F});
    EXPECT_EQ(chosen.palette, (std::vector<std::uint16_t>{0x001F, 0x7FFF}));
    EXPECT_EQ(chosen.tiles[9], 0);
    EXPECT_EQ(chosen.tiles[0], 1);
}

TEST(TiledGraphics, SpriteSheetFramesFollowOneDimensionalMapping) {
    // Two 16x16 frames side by side: each tile a dot at a different place, in order of the
    // frame-by-frame, row-by-row 1D layout.
    GbaPicture picture = tiles_test::BlankPicture(32, 16);
    const int tileOrder[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}}; // written n-th -> reading position
    for (int frame = 0; frame < 2; ++frame) {
        for (int n = 0; n < 4; ++n) {
            const int place = tileOrder[frame][n];
            const int written = frame * 4 + n;
            picture.colors[static_cast<std::size_t>((place / 4) * 8 + 1) * 32 + (place % 4) * 8 +
                           written] = 0x7FFF;
        }
    }
    const auto g = MakeTiledGraphics(
        picture, {.bitsPerPixel = 4, .spriteWidth = 16, .spriteHeight = 16, .paletteOffset = 5});
    EXPECT_TRUE(g.map.empty());
    EXPECT_EQ(g.tilesAfterDedup, 8);
    EXPECT_EQ(g.banksUsed, 1);
    ASSERT_EQ(g.tiles.size(), 8u * 32);
    for (int written = 0; written < 8; ++written) {
        SCOPED_TRACE("tile " + std::to_string(written));
        // Row 1 of the tile, pixel `written`: byte 4 + written / 2, nibble by parity.
        const std::uint8_t pair = g.tiles[static_cast<std::size_t>(written * 32 + 4 + written / 2)];
        EXPECT_EQ(written % 2 == 0 ? pair & 15 : pair >> 4, 1);
    }
}

TEST(TiledGraphics, IndexedPictureKeepsItsOwnIndicesWhereTheyFit) {
    // A file palette in an order of its own: index 0 black, 17 red, 18 green, 33 blue.
    GbaPicture picture = tiles_test::BlankPicture(16, 8);
    picture.palette.assign(40, 0x0421);
    picture.palette[0] = 0;
    picture.palette[17] = 0x001F;
    picture.palette[18] = 0x03E0;
    picture.palette[33] = 0x7C00;
    picture.indices.assign(128, 0);
    const auto paint = [&](int x, int y, std::uint8_t index) {
        picture.indices[static_cast<std::size_t>(y * 16 + x)] = index;
        picture.colors[static_cast<std::size_t>(y * 16 + x)] = picture.palette[index];
    };
    paint(1, 0, 18);
    paint(2, 0, 17);
    paint(9, 0, 33);

    const auto eight = MakeTiledGraphics(picture, {.bitsPerPixel = 8, .map = TileMap::None});
    EXPECT_EQ(eight.tiles[1], 18);
    EXPECT_EQ(eight.tiles[2], 17);
    EXPECT_EQ(eight.tiles[64 + 1], 33);
    // Every entry of the file's palette, used or not: a game may take colours no pixel shows.
    EXPECT_EQ(eight.palette, picture.palette);
    EXPECT_TRUE(eight.warnings.empty());

    const auto four = MakeTiledGraphics(picture, {.bitsPerPixel = 4, .paletteOffset = 1});
    EXPECT_EQ(four.banksUsed, 3);
    EXPECT_EQ(Halfword(four.map, 0) >> 12, 2); // file bank 1, from bank 1
    EXPECT_EQ(Halfword(four.map, 2) >> 12, 3);
    EXPECT_EQ(four.tiles[0], 0x20);
    EXPECT_EQ(four.tiles[1], 0x01);
    EXPECT_EQ(four.tiles[32], 0x10);
    EXPECT_EQ(four.palette, picture.palette);

    // A tile mixing file banks 1 and 2 is written as grit writes it: each index's low four bits,
    // the bank of its first pixel past entry 0, and one warning line naming the tile.
    paint(3, 0, 33);
    for (const FilePalette palette : {FilePalette::WhenItFits, FilePalette::Required}) {
        const auto mixed = MakeTiledGraphics(picture, {.bitsPerPixel = 4, .filePalette = palette});
        EXPECT_EQ(Halfword(mixed.map, 0) >> 12, 1);
        EXPECT_EQ(mixed.tiles[0], 0x20);
        EXPECT_EQ(mixed.tiles[1], 0x11);
        EXPECT_EQ(mixed.palette, picture.palette);
        EXPECT_EQ(mixed.warnings,
                  std::vector<std::string>{
                      "the tile at (0, 0) uses entries of banks 1 and 2 (1 tile in two banks): "
                      "each keeps its indices' low four bits in the bank of its first pixel, as "
                      "grit writes it"});
    }
}

TEST(TiledGraphics, IndexZeroIsTheFilesEntryZeroUnlessATransparentColourIsGiven) {
    // The top-left pixel is red, entry 0 of the file dark blue.
    GbaPicture picture = tiles_test::BlankPicture(8, 8, 0x001F);
    picture.palette = {0x5000, 0x001F, 0x03E0};
    picture.indices.assign(64, 1);
    picture.indices[63] = 2;
    picture.colors[63] = 0x03E0;
    const auto kept = MakeTiledGraphics(picture, {.bitsPerPixel = 8, .map = TileMap::None});
    EXPECT_EQ(kept.palette, picture.palette);
    EXPECT_EQ(kept.tiles[0], 1);
    // Red given as transparent cannot be the file's entry 0: the colours are indexed anew.
    const auto given = MakeTiledGraphics(
        picture, {.bitsPerPixel = 8, .map = TileMap::None, .transparent = 0x001F});
    EXPECT_EQ(given.palette, (std::vector<std::uint16_t>{0x001F, 0x03E0}));
    EXPECT_EQ(given.tiles[0], 0);
    EXPECT_EQ(given.tiles[63], 1);
}

TEST(TiledGraphics, A4bppSheetOverSeveralFileBanksKeepsEachTilesBank) {
    // Three 8x8 sprites drawn with banks 0, 2 and 1 of the file's palette.
    GbaPicture picture = tiles_test::BlankPicture(24, 8);
    picture.palette.assign(48, 0);
    for (int i = 1; i < 48; ++i)
        picture.palette[static_cast<std::size_t>(i)] = tiles_test::NthColor(i);
    picture.indices.assign(24 * 8, 0);
    const std::array<int, 3> banks{0, 2, 1};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) {
            const int index = banks[static_cast<std::size_t>(x / 8)] * 16 + 1 + (x + y) % 15;
            picture.indices[static_cast<std::size_t>(y * 24 + x)] =
                static_cast<std::uint8_t>(index);
            picture.colors[static_cast<std::size_t>(y * 24 + x)] =
                picture.palette[static_cast<std::size_t>(index)];
        }
    for (const TileSettings settings :
         {TileSettings{.bitsPerPixel = 4, .spriteWidth = 8, .spriteHeight = 8},
          TileSettings{.bitsPerPixel = 4, .map = TileMap::None}}) {
        const auto g = MakeTiledGraphics(picture, settings);
        EXPECT_EQ(g.tileBanks, (std::vector<std::uint8_t>{0, 2, 1}));
        EXPECT_EQ(g.palette, picture.palette);
        EXPECT_EQ(tiles_test::ConsoleView(g, settings, 24, 8), picture.colors);
        EXPECT_EQ(RenderTiledGraphics(g, settings, 24, 8), picture.colors);
    }
    // As 8x16 sprites, a blank tile takes its frame's bank; a frame over two banks cannot be one
    // sprite, so the colours are indexed anew.
    GbaPicture tall = tiles_test::BlankPicture(8, 16);
    tall.palette = picture.palette;
    tall.indices.assign(8 * 16, 0);
    for (std::size_t i = 0; i < 64; ++i) {
        tall.indices[i] = 2 * 16 + 3;
        tall.colors[i] = tall.palette[2 * 16 + 3];
    }
    const TileSettings sprite{.bitsPerPixel = 4, .spriteWidth = 8, .spriteHeight = 16};
    EXPECT_EQ(MakeTiledGraphics(tall, sprite).tileBanks, (std::vector<std::uint8_t>{2, 2}));
    tall.indices[64] = 17;
    tall.colors[64] = tall.palette[17];
    const auto split = MakeTiledGraphics(tall, sprite);
    EXPECT_EQ(split.warnings, std::vector<std::string>{
                                  "the file's palette does not fit the tiles: the frame at (0, "
                                  "0) uses banks 2 and 1, and a sprite shows one; its colours "
                                  "are indexed anew"});
    EXPECT_EQ(RenderTiledGraphics(split, sprite, 8, 16), tall.colors);
}

TEST(PaletteBanks, GreedyPackingJoinsSetsWhereTheyGrowABankLeast) {
    using lumaq::ColorSet;
    const auto run = [](int from, int to) {
        ColorSet set(static_cast<std::size_t>(to - from + 1));
        std::iota(set.begin(), set.end(), static_cast<std::uint16_t>(from));
        return set;
    };
    const struct {
        const char* name;
        std::vector<ColorSet> sets;
        std::vector<int> banks;
    } cases[] = {
        {"subsets join", {run(1, 4), run(1, 15), run(5, 8)}, {0, 0, 0}},
        {"two that fill one bank", {run(1, 8), run(9, 15)}, {0, 0}},
        {"largest first", {run(1, 3), run(1, 14), run(20, 34)}, {1, 1, 0}},
        {"least growth", {run(1, 10), run(20, 29), run(8, 12)}, {0, 1, 0}},
        {"no room", {run(1, 10), run(11, 20)}, {0, 1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto packing = lumaq::PackColorSets(test.sets, 15);
        EXPECT_EQ(packing.bankOfSet, test.banks);
        for (std::size_t s = 0; s < test.sets.size(); ++s) {
            const ColorSet& bank = packing.banks[static_cast<std::size_t>(packing.bankOfSet[s])];
            EXPECT_LE(bank.size(), 15u);
            EXPECT_TRUE(
                std::includes(bank.begin(), bank.end(), test.sets[s].begin(), test.sets[s].end()));
        }
    }
    // 1000 sets that share no colour: the packing stops at the first bank past the limit.
    std::vector<ColorSet> apart;
    for (int s = 0; s < 1000; ++s)
        apart.push_back(run(1 + 15 * s, 15 + 15 * s));
    const auto stopped = lumaq::PackColorSets(apart, 15, 16);
    EXPECT_EQ(stopped.banks.size(), 17u);
    EXPECT_EQ(stopped.setOpeningBank.size(), 17u);
    EXPECT_EQ(stopped.banks.back(), apart[16]);
}

} // namespace
