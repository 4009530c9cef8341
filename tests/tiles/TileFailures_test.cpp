// Every way a picture can fail to become tiles, each with the one-line message that names why.
#include "TilesTestSupport.h"
#include "engine/Exception.h"
#include "engine/tiles/MakeTiledGraphics.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using lumaq::GbaPicture;
using lumaq::TileMap;
using lumaq::TileSettings;
using tiles_test::BlankPicture;
using tiles_test::NthColor;

// Every pixel a colour of its own.
GbaPicture AllDistinct(int width, int height) {
    // Pixel i takes NthColor(i), so a 32x16 picture holds 512 colours; the cases expect 511
    // besides index 0, the top-left pixel's colour being index 0.
    GbaPicture picture = BlankPicture(width, height);
    for (std::size_t i = 0; i < picture.colors.size(); ++i) {
        picture.colors[i] = NthColor(static_cast<int>(i));
    }
    return picture;
}

// Tile t (reading order) of 15 colours of its own, with the top-left pixel transparent.
GbaPicture FifteenColoursATile(int tiles) {
    // Each tile's pixel 0 is skipped and keeps BlankPicture's colour. The other 63 pixels cycle
    // through i % 15, so tile t uses exactly NthColor(1 + 15t) to NthColor(15 + 15t), and no two
    // tiles share a colour.
    GbaPicture picture = BlankPicture(8 * tiles, 8);
    for (int t = 0; t < tiles; ++t) {
        for (int i = 1; i < 64; ++i) {
            // Row i / 8 of the whole picture, then the tile's column 8t plus i % 8. For example, t
            // = 1 and i = 9 land at row 1, column 9.
            picture.colors[static_cast<std::size_t>(i / 8) * picture.width + 8 * t + i % 8] =
                NthColor(1 + 15 * t + i % 15);
        }
    }
    return picture;
}

// A tile told apart from every other and from every flip of every other: a marker in its top-left
// corner, and `n` in bits across its middle.
void DrawNumberedTile(GbaPicture& picture, int left, int top, int n, bool mirrored) {
    // Every pixel outside the marker and the lit bits keeps the background 0x0210, so no tile is
    // blank.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            std::uint16_t color = 0x0210;
            // The marker sits in one corner only, so a mirrored draw moves it to the top-right and
            // the copy can only match its source through a horizontal flip.
            if (x == 0 && y == 0) {
                color = 0x7C00;
            } else if (y >= 2 && y < 6 && x >= 1 && x < 7 && (n >> ((y - 2) * 6 + x - 1) & 1)) {
                color = 0x001F;
            }
            // A mirrored tile is the unmirrored one flipped left to right, so a regular map can
            // reuse the earlier tile with its flip bit, while an affine map cannot.
            const int px = mirrored ? 7 - x : x;
            picture.colors[static_cast<std::size_t>(top + y) * picture.width + left + px] = color;
        }
    }
}

GbaPicture NumberedTiles(int width, int height, const std::function<int(int)>& numberOf,
                         const std::function<bool(int)>& mirroredAt) {
    GbaPicture picture = BlankPicture(width, height);
    // Tile t is placed in reading order, at column t % (width / 8) and row t / (width / 8), and
    // both callbacks are asked with that same t.
    for (int t = 0; t < (width / 8) * (height / 8); ++t) {
        DrawNumberedTile(picture, (t % (width / 8)) * 8, (t / (width / 8)) * 8, numberOf(t),
                         mirroredAt(t));
    }
    return picture;
}

// Each expected message is a prefix and carries its own counts and positions. For "too many
// tiles", 33x32 tiles gives 1056, and tile 1024 is at row 1024 / 33 = 31 and column 1, which is
// (8, 248). For "affine with flips", tiles 150 to 299 mirror 0 to 149, and tile 256 is at (0, 64).
TEST(TileFailures, EachLimitSaysWhichCountsAndWhere) {
    // No tile is drawn mirrored.
    const auto never = [](int) { return false; };
    const struct {
        const char* name;
        GbaPicture picture;
        TileSettings settings;
        const char* message;
    } cases[] = {
        {"too many colours",
         AllDistinct(32, 16),
         {.bitsPerPixel = 8},
         "too many colours for 8bpp: 511 colours besides index 0, at most 255 from palette offset "
         "0; the first tile over is at (0, 8)"},
        {"too many colours past an offset",
         AllDistinct(32, 16),
         {.bitsPerPixel = 8, .paletteOffset = 200},
         "too many colours for 8bpp: 511 colours besides index 0, at most 55 from palette offset "
         "200; the first tile over is at (0, 0)"},
        {"a 16-colour tile",
         [] {
             GbaPicture p = FifteenColoursATile(2);
             // This is the second tile's pixel i = 63, whose old colour NthColor(19) still shows
             // at other pixels with i % 15 == 3. Replacing it therefore adds a colour without
             // removing one.
             p.colors[8 + 7 * 16 + 7] = 0x7FFF; // a sixteenth colour in the second tile
             return p;
         }(),
         {.bitsPerPixel = 4},
         "too many colours in one tile: the tile at (8, 0) has 16 colours besides index 0, a 4bpp "
         "tile at most 15"},
        {"banks exhausted",
         FifteenColoursATile(17),
         {.bitsPerPixel = 4},
         "palette banks exhausted: the tiles' colours need more than the 16 banks of 15 from "
         "bank 0; the first tile that does not fit is at (128, 0)"},
        {"banks exhausted past an offset",
         FifteenColoursATile(5),
         {.bitsPerPixel = 4, .paletteOffset = 12},
         "palette banks exhausted: the tiles' colours need more than the 4 banks of 15 from bank "
         "12; the first tile that does not fit is at (32, 0)"},
        {"a sprite sheet beyond one bank",
         FifteenColoursATile(2),
         {.bitsPerPixel = 4, .spriteWidth = 8, .spriteHeight = 8},
         "too many colours for one palette bank: 30 colours besides index 0, a 4bpp sprite sheet "
         "or unmapped picture at most 15; the first tile over is at (8, 0)"},
        {"too many tiles",
         NumberedTiles(
             264, 256, [](int t) { return t; }, never),
         {.bitsPerPixel = 4},
         "too many tiles for a regular map: 1056 distinct tiles, at most 1024; the first tile over "
         "is at (8, 248)"},
        {"too many tiles with the blank tile kept first",
         NumberedTiles(
             256, 256, [](int t) { return t; }, never),
         {.bitsPerPixel = 4, .blankFirstTile = true},
         "too many tiles for a regular map: 1025 distinct tiles, at most 1024; the first tile over "
         "is at (248, 248)"},
        {"affine with flips",
         NumberedTiles(
             256, 256, [](int t) { return t < 300 ? t % 150 : 0; },
             [](int t) { return t >= 150 && t < 300; }),
         {.bitsPerPixel = 8, .map = TileMap::Affine},
         "too many tiles for an affine map (no flips): 300 distinct tiles, at most 256; the first "
         "tile over is at (0, 64)"},
        {"affine at 4bpp",
         BlankPicture(128, 128),
         {.bitsPerPixel = 4, .map = TileMap::Affine},
         "an affine map takes 8bpp tiles only, not 4bpp"},
        {"affine over the largest map",
         BlankPicture(128, 1032),
         {.bitsPerPixel = 8, .map = TileMap::Affine},
         "wrong size: the picture is 128x1032 pixels"},
        {"width not whole tiles",
         BlankPicture(100, 64),
         {},
         "wrong size: the picture is 100x64 pixels; tiles need a width and height that are "
         "multiples of 8, up to 1024x1024"},
        {"too tall", BlankPicture(8, 1032), {}, "wrong size: the picture is 8x1032 pixels"},
        {"empty", BlankPicture(0, 0), {}, "wrong size: the picture is 0x0 pixels"},
        {"sheet not whole frames",
         BlankPicture(48, 32),
         {.spriteWidth = 32, .spriteHeight = 32},
         "wrong size: a 48x32 picture is not whole sprite frames of 32x32"},
        {"not whole metatiles",
         BlankPicture(40, 32),
         {.spriteWidth = 24, .spriteHeight = 16, .metatiles = true},
         "wrong size: a 40x32 picture is not whole metatiles of 24x16"},
        {"no such sprite",
         BlankPicture(48, 48),
         {.spriteWidth = 24, .spriteHeight = 24},
         "no sprite is 24x24 pixels; the hardware has 8x8, 16x16, 32x32, 64x64, 16x8, 32x8, "
         "32x16, 64x32, 8x16, 8x32, 16x32 and 32x64"},
        {"bit depth",
         BlankPicture(8, 8),
         {.bitsPerPixel = 2},
         "tiles are 4 or 8 bits a pixel, not 2"},
        {"bank offset",
         BlankPicture(8, 8),
         {.bitsPerPixel = 4, .paletteOffset = 16},
         "palette offset 16 is beyond the palette: 4bpp takes 0 to 15"},
        {"index offset",
         BlankPicture(8, 8),
         {.bitsPerPixel = 8, .paletteOffset = 256},
         "palette offset 256 is beyond the palette: 8bpp takes 0 to 255"},
    };
    // Every case must throw; a conversion that returns counts as a failure.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            lumaq::MakeTiledGraphics(test.picture, test.settings);
            ADD_FAILURE() << "no failure";
        } catch (const lumaq::Exception& e) {
            const std::string message = e.what();
            // rfind at position 0 tests for a prefix, so a message may go on past the expected
            // text, as the size errors do after "pixels".
            EXPECT_EQ(message.rfind(test.message, 0), 0u) << message;
            // Each message must stay on a single line.
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
    }
}

TEST(TileFailures, FlipsKeepARegularMapWithinItsLimitWhereAnAffineOneFails) {
    // This is the picture that fails as an affine map above. A regular map folds tiles 150 to 299
    // onto their unmirrored originals, and the tiles from 300 on repeat tile 0.
    const GbaPicture picture = NumberedTiles(
        256, 256, [](int t) { return t < 300 ? t % 150 : 0; },
        [](int t) { return t >= 150 && t < 300; });
    // Without blankFirstTile no blank tile is added, and every numbered tile has background
    // pixels, so the count is exactly the 150 patterns.
    const auto g = lumaq::MakeTiledGraphics(picture, {.bitsPerPixel = 8});
    EXPECT_EQ(g.tilesAfterDedup, 150);
}

} // namespace
