// Reduced pictures: index 0 kept for transparency, tiles within their bank, dithering's shape.
#include "engine/quantize/ColorDifference.h"
#include "engine/quantize/QuantizePicture.h"
#include "engine/tiles/MakeTiledGraphics.h"
#include "engine/tiles/RenderTiledGraphics.h"
#include "tests/tiles/TilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace lumaq {
namespace {

// A photo-like field: smooth gradients with a ripple, so that it has thousands of colours.
RgbPicture Field(int width, int height) {
    RgbPicture picture{width, height, {}, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int ripple = int(40 * std::sin(x * 0.3) * std::cos(y * 0.2));
            picture.pixels.push_back({std::clamp(x * 255 / width + ripple, 0, 255),
                                      std::clamp(y * 255 / height - ripple, 0, 255),
                                      (x * y / 8 + 128) % 256});
        }
    }
    return picture;
}

TEST(ReduceTiledPicture, OpaquePixelsNeverTakeIndexZeroAndTilesStayInTheirBank) {
    struct Case {
        const char* name;
        int bitsPerPixel;
        ReduceLimits limits;
    };
    const std::vector<Case> cases{
        {"8bpp", 8, {255, 1, Dithering::None}},
        {"4bpp in one bank", 4, {15, 1, Dithering::None}},
        {"4bpp over 16 banks", 4, {15, 16, Dithering::None}},
        {"4bpp over 4 banks, diffused", 4, {15, 4, Dithering::Diffuse}},
        {"8bpp, 16 colours, ordered", 8, {16, 1, Dithering::Ordered}},
    };
    RgbPicture picture = Field(64, 48);
    // A transparent frame, and opaque pixels of exactly the transparent colour inside it.
    const Rgb key{255, 0, 255};
    picture.opaque.assign(picture.pixels.size(), 1);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::size_t i = std::size_t(y * 64 + x);
            if (x < 4 || y < 4) {
                picture.opaque[i] = 0;
            } else if ((x + y) % 9 == 0) {
                picture.pixels[i] = key;
            }
        }
    }
    const std::uint16_t transparent = NearestGbaColor(key);
    for (const Case& c : cases) {
        for (const bool avoided : {true, false}) {
            SCOPED_TRACE(std::string(c.name) +
                         (avoided ? ", key colour avoided" : ", key colour shown"));
            const GbaPicture reduced = ReduceTiledPicture(picture, c.bitsPerPixel, c.limits,
                                                          {transparent, false, avoided});
            ASSERT_EQ(reduced.indices.size(), picture.pixels.size());
            std::set<int> banks;
            for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
                EXPECT_EQ(reduced.indices[i] == 0, !picture.IsOpaque(i)) << "pixel " << i;
                EXPECT_EQ(reduced.colors[i], reduced.palette[reduced.indices[i]]);
                if (avoided && picture.IsOpaque(i)) {
                    EXPECT_NE(reduced.colors[i], transparent) << "pixel " << i;
                }
                if (reduced.indices[i] != 0) {
                    banks.insert(reduced.indices[i] / 16);
                }
            }
            if (c.bitsPerPixel == 4) {
                EXPECT_LE(int(banks.size()), c.limits.banks);
                for (int ty = 0; ty < 6; ++ty) {
                    for (int tx = 0; tx < 8; ++tx) {
                        std::set<int> inTile;
                        for (int y = 0; y < 8; ++y) {
                            for (int x = 0; x < 8; ++x) {
                                const int index =
                                    reduced.indices[std::size_t((ty * 8 + y) * 64 + tx * 8 + x)];
                                if (index != 0) {
                                    inTile.insert(index / 16);
                                }
                            }
                        }
                        EXPECT_LE(inTile.size(), 1u) << "tile " << tx << "," << ty;
                    }
                }
            } else {
                EXPECT_LE(int(reduced.palette.size()), 1 + c.limits.colors);
            }
            // The tile builder keeps these indices, and what it draws is the reduced picture.
            TileSettings settings;
            settings.bitsPerPixel = c.bitsPerPixel;
            settings.transparent = transparent;
            settings.map =
                c.limits.banks > 1 || c.bitsPerPixel == 8 ? TileMap::Regular : TileMap::None;
            const TiledGraphics graphics = MakeTiledGraphics(reduced, settings);
            EXPECT_EQ(RenderTiledGraphics(graphics, settings, 64, 48), reduced.colors);
            const GbaPicture again = ReduceTiledPicture(picture, c.bitsPerPixel, c.limits,
                                                        {transparent, false, avoided});
            EXPECT_EQ(again.indices, reduced.indices) << "not deterministic";
        }
    }
}

TEST(ReduceTiledPicture, EachSpriteGetsTheBankThatShowsItBest) {
    // Four 16x16 frames in four unlike hues, each shaded across, with transparent corners.
    const int side = 16, frames = 4;
    RgbPicture sheet{side * frames, side, {}, {}};
    sheet.opaque.assign(std::size_t(side * frames * side), 1);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side * frames; ++x) {
            const int f = x / side, shade = 40 + (x % side) * 8 + y * 5;
            const int dx = x % side - 8, dy = y - 8;
            const Rgb hues[] = {{shade, shade / 5, 20},
                                {30, shade, shade / 3},
                                {shade / 4, 40, shade},
                                {shade, shade, 255 - shade}};
            sheet.pixels.push_back(hues[f]);
            sheet.opaque[std::size_t(y * side * frames + x)] = dx * dx + dy * dy < 70 ? 1 : 0;
        }
    }
    TileSettings settings;
    settings.bitsPerPixel = 4;
    settings.spriteWidth = side;
    settings.spriteHeight = side;
    settings.transparent = 0;
    const auto reduce = [&](int banks) {
        ReduceLimits limits{15, banks, Dithering::None};
        limits.frameWidth = side;
        limits.frameHeight = side;
        return ReduceTiledPicture(sheet, 4, limits, {});
    };
    const GbaPicture shared = reduce(1);
    const GbaPicture banked = reduce(frames);
    const TiledGraphics graphics = MakeTiledGraphics(banked, settings);
    // Every tile of a frame in the frame's bank, and no two frames in one bank.
    const std::size_t tilesPerFrame = 4;
    ASSERT_EQ(graphics.tileBanks.size(), tilesPerFrame * frames);
    std::set<int> banks;
    for (std::size_t t = 0; t < graphics.tileBanks.size(); ++t) {
        EXPECT_EQ(graphics.tileBanks[t], graphics.tileBanks[t / tilesPerFrame * tilesPerFrame]);
        banks.insert(graphics.tileBanks[t]);
    }
    EXPECT_EQ(int(banks.size()), frames);
    // The written tiles, palette and bank array show the reduced sheet, read by the hardware's
    // rules alone.
    EXPECT_EQ(tiles_test::ConsoleView(graphics, settings, sheet.width, sheet.height),
              banked.colors);
    EXPECT_GT(Psnr(sheet, banked.colors), Psnr(sheet, shared.colors) + 1.0);
}

TEST(ReduceBitmap, MoreColoursScoreHigherThePaletteIsDistinctAndIndexZeroStaysClear) {
    const RgbPicture picture = Field(240, 160);
    double previous = 0;
    for (const int colors : {16, 64, 255}) {
        SCOPED_TRACE(colors);
        const ReducedBitmap bitmap = ReduceBitmap(picture, {colors, 1, Dithering::None});
        ASSERT_EQ(int(bitmap.palette.size()), 1 + colors);
        EXPECT_EQ(bitmap.palette[0], 0);
        EXPECT_EQ(std::set<std::uint16_t>(bitmap.palette.begin() + 1, bitmap.palette.end()).size(),
                  bitmap.palette.size() - 1);
        std::vector<std::uint16_t> shown;
        for (const std::uint8_t index : bitmap.indices) {
            ASSERT_LT(index, bitmap.palette.size());
            ASSERT_NE(index, 0);
            shown.push_back(bitmap.palette[index]);
        }
        const double score = Psnr(picture, shown);
        EXPECT_GT(score, previous);
        previous = score;
    }
}

TEST(IndexZero, ABackdropIsEveryBanksEntryZeroAndTheOpaquePixelsMayShowIt) {
    // A field whose left half is the backdrop colour exactly: worth a palette entry of its own.
    RgbPicture picture = Field(64, 48);
    const Rgb sky{90, 140, 230};
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 24; ++x) {
            picture.pixels[std::size_t(y * 64 + x)] = sky;
        }
    }
    const std::uint16_t backdrop = NearestGbaColor(sky);
    struct Case {
        const char* name;
        int bitsPerPixel; ///< 0: a Mode 4 bitmap
        ReduceLimits limits;
    };
    const std::vector<Case> cases{
        {"Mode 4", 0, {16, 1, Dithering::None}},
        {"8bpp", 8, {16, 1, Dithering::None}},
        {"4bpp over 4 banks", 4, {16, 4, Dithering::None}},
        {"4bpp over 4 banks, diffused", 4, {16, 4, Dithering::Diffuse}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> indices;
        std::vector<std::uint16_t> palette;
        if (c.bitsPerPixel == 0) {
            ReducedBitmap bitmap = ReduceBitmap(picture, c.limits, {backdrop, true, false});
            indices = bitmap.indices;
            palette = bitmap.palette;
        } else {
            GbaPicture tiled =
                ReduceTiledPicture(picture, c.bitsPerPixel, c.limits, {backdrop, true, false});
            indices = tiled.indices;
            palette = tiled.palette;
        }
        const int stride = c.bitsPerPixel == 4 ? 16 : 256;
        std::set<int> entries;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            entries.insert(indices[i]);
            if (indices[i] % stride == 0) {
                EXPECT_EQ(palette[indices[i]], backdrop);
            }
        }
        for (std::size_t bank = 0; bank < palette.size(); bank += std::size_t(stride)) {
            EXPECT_EQ(palette[bank], backdrop) << "bank " << bank / 16;
        }
        // The backdrop counts among the colours: 15 more at most in each bank.
        for (const int entry : entries) {
            EXPECT_LT(entry % stride, 16) << entry;
        }
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](int entry) {
            return entry % stride == 0;
        })) << "the backdrop colour is never shown";
    }
}

TEST(Dithering, DiffusionKeepsTheMeanAndOrderedTilesRepeat) {
    // A flat colour halfway between the two palette entries.
    RgbPicture flat{32, 32, std::vector<PixelRgb>(32 * 32, PixelRgb{132, 132, 132}), {}};
    const std::vector<std::vector<std::uint16_t>> palette{
        {NearestGbaColor({99, 99, 99}), NearestGbaColor({165, 165, 165})}};
    struct Case {
        Dithering dithering;
        bool mixes;
    };
    for (const Case c : {Case{Dithering::None, false}, Case{Dithering::Diffuse, true}}) {
        const auto indices = MapToPalettes(flat, palette, {}, c.dithering);
        int light = 0;
        for (const std::uint8_t index : indices) {
            light += index;
        }
        if (c.mixes) {
            EXPECT_NEAR(light, 32 * 32 / 2, 32 * 32 / 8);
        } else {
            EXPECT_TRUE(light == 0 || light == 32 * 32);
        }
    }
    // Ordered: a colour between two grid levels mixes them, and every 8x8 tile comes out alike.
    RgbPicture between{32, 32, std::vector<PixelRgb>(32 * 32, PixelRgb{70, 70, 70}), {}};
    const std::vector<std::vector<std::uint16_t>> grid{
        {NearestGbaColor({66, 66, 66}), NearestGbaColor({74, 74, 74})}};
    const auto indices = MapToPalettes(between, grid, {}, Dithering::Ordered);
    std::set<std::vector<std::uint8_t>> tiles;
    std::set<int> used(indices.begin(), indices.end());
    EXPECT_EQ(used.size(), 2u);
    for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 4; ++tx) {
            std::vector<std::uint8_t> tile;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    tile.push_back(indices[std::size_t((ty * 8 + y) * 32 + tx * 8 + x)]);
                }
            }
            tiles.insert(tile);
        }
    }
    EXPECT_EQ(tiles.size(), 1u);
}

TEST(Dithering, DiffusionShowsNoSpecksOfAnotherHue) {
    // A pale lilac sky between a pale blue entry and white, with a pink entry the carried red
    // would drift to.
    RgbPicture sky{48, 32, {}, {}};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            sky.pixels.push_back({228 + x / 4, 214 + y / 8, 246});
        }
    }
    const std::vector<std::vector<std::uint16_t>> palette{
        {NearestGbaColor({198, 214, 247}), NearestGbaColor({247, 165, 198}),
         NearestGbaColor({41, 41, 41}), NearestGbaColor({255, 255, 255})}};
    const auto indices = MapToPalettes(sky, palette, {}, Dithering::Diffuse);
    int farOff = 0;
    std::set<int> used;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        used.insert(indices[i]);
        // Farther than 50 levels: the pink and the dark entry, never the blue nor white.
        farOff += SquaredDistance(sky.pixels[i], ShownColor(palette[0][indices[i]])) > 50 * 50;
    }
    EXPECT_EQ(farOff, 0);
    EXPECT_EQ(used, (std::set<int>{0, 3})) << "the sky is still dithered";
}

TEST(Dithering, DiffusionShowsNoEntryThatLooksLikeAnotherColour) {
    // A pale blue sky a third of the way from a pale blue entry to a teal one: in RGB the teal is
    // within the diffusion's reach, but it looks like another colour (CIEDE2000 about 13, the
    // blue about 7).
    const Rgb sky{196, 216, 234};
    const RgbPicture picture{32, 32, std::vector<PixelRgb>(32 * 32, sky), {}};
    const std::vector<std::vector<std::uint16_t>> palette{
        {NearestGbaColor({206, 214, 239}), NearestGbaColor({173, 222, 222})}};
    ASSERT_GT(Ciede2000(ToLab(sky), ToLab(ShownColor(palette[0][1]))), FarOffDifference);
    const auto indices = MapToPalettes(picture, palette, {}, Dithering::Diffuse);
    int farOff = 0;
    for (const std::uint8_t index : indices) {
        farOff += Ciede2000(ToLab(sky), ToLab(ShownColor(palette[0][index]))) > FarOffDifference;
    }
    EXPECT_EQ(farOff, 0);
}

TEST(Dithering, DiffusionCarriesFloydSteinbergsShares) {
    // Grey 109 between the console's greys 99 (12 << 3 | 12 >> 2) and 115 (14), 3 x 3, the middle
    // row right to left. Row 0: 109 is 115 (error -6), 109 - 2.6 = 106 is 99 (+7), 109 + 3.1 = 112
    // is 115. The carried error stays inside the diffusion's bound and every choice within its
    // reach, so these indices follow from the four shares alone; exchanging any two of them
    // changes one.
    const RgbPicture grey{3, 3, std::vector<PixelRgb>(9, PixelRgb{109, 109, 109}), {}};
    const std::vector<std::vector<std::uint16_t>> twoGreys{{0x318C, 0x39CE}};
    EXPECT_EQ(MapToPalettes(grey, twoGreys, {}, Dithering::Diffuse),
              (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 1, 1, 0, 1}));
}

TEST(Dithering, TransparentPixelsTakeIndexZeroWhateverTheDithering) {
    // A white picture whose middle pixel is transparent, on a palette whose 0 is black.
    RgbPicture picture{3, 1, std::vector<PixelRgb>(3, PixelRgb{255, 255, 255}), {1, 0, 1}};
    const std::vector<std::vector<std::uint16_t>> blackAndWhite{{0x0000, 0x7FFF}};
    for (const Dithering dithering : {Dithering::None, Dithering::Ordered, Dithering::Diffuse}) {
        SCOPED_TRACE(int(dithering));
        EXPECT_EQ(MapToPalettes(picture, blackAndWhite, {}, dithering),
                  (std::vector<std::uint8_t>{1, 0, 1}));
    }
}

TEST(Psnr, ExactIsNinetyNineAndOneLevelOffIsKnown) {
    RgbPicture picture{2, 1, {{0, 0, 0}, {255, 255, 255}}, {}};
    EXPECT_EQ(Psnr(picture, std::vector<std::uint16_t>{0x0000, 0x7FFF}), 99.0);
    // Every channel of both pixels 8 levels off: 10 log10(255^2 / 64).
    EXPECT_NEAR(Psnr(picture, std::vector<std::uint16_t>{0x0421, 0x7BDE}),
                10 * std::log10(255.0 * 255.0 / 64.0), 1e-9);
}

} // namespace
} // namespace lumaq
