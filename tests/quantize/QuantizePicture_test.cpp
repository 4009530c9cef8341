// Reduced pictures: index 0 kept for transparency, tiles within their bank, dithering's shape.
#include "MakeTiledGraphics.h"
#include "QuantizePicture.h"
#include "RenderTiledGraphics.h"

#include <gtest/gtest.h>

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
            const GbaPicture reduced =
                ReduceTiledPicture(picture, c.bitsPerPixel, c.limits, {transparent, true, avoided});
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
            const GbaPicture again =
                ReduceTiledPicture(picture, c.bitsPerPixel, c.limits, {transparent, true, avoided});
            EXPECT_EQ(again.indices, reduced.indices) << "not deterministic";
        }
    }
}

TEST(ReduceBitmap, MoreColoursScoreHigherAndThePaletteIsDistinct) {
    const RgbPicture picture = Field(240, 160);
    double previous = 0;
    for (const int colors : {16, 64, 256}) {
        SCOPED_TRACE(colors);
        const ReducedBitmap bitmap = ReduceBitmap(picture, {colors, 1, Dithering::None});
        EXPECT_EQ(int(bitmap.palette.size()), colors);
        EXPECT_EQ(std::set<std::uint16_t>(bitmap.palette.begin(), bitmap.palette.end()).size(),
                  bitmap.palette.size());
        std::vector<std::uint16_t> shown;
        for (const std::uint8_t index : bitmap.indices) {
            ASSERT_LT(index, bitmap.palette.size());
            shown.push_back(bitmap.palette[index]);
        }
        const double score = Psnr(picture, shown);
        EXPECT_GT(score, previous);
        previous = score;
    }
}

TEST(Dithering, DiffusionKeepsTheMeanAndOrderedTilesRepeat) {
    // A flat colour halfway between the two palette entries.
    RgbPicture flat{32, 32, std::vector<Rgb>(32 * 32, Rgb{132, 132, 132}), {}};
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
    RgbPicture between{32, 32, std::vector<Rgb>(32 * 32, Rgb{70, 70, 70}), {}};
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

TEST(Dithering, DiffusionCarriesFloydSteinbergsShares) {
    // Grey 96 on black and white, 2 x 3, the middle row right to left. Row 0: 96 is black and
    // passes 7/16 of its error ahead, 96 + 42 = 138 is white (error -117). Row 1:
    // 96 + 6 - 36.6 = 65 is black, then 96 + 30 - 21.9 + 28.4 = 133 white. Row 2: 62 and 121,
    // black. Exchanging any two of the four shares changes an index.
    const RgbPicture grey{2, 3, std::vector<Rgb>(6, Rgb{96, 96, 96}), {}};
    const std::vector<std::vector<std::uint16_t>> blackAndWhite{{0x0000, 0x7FFF}};
    EXPECT_EQ(MapToPalettes(grey, blackAndWhite, {}, Dithering::Diffuse),
              (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 0}));
}

TEST(Dithering, TransparentPixelsTakeIndexZeroWhateverTheDithering) {
    // A white picture whose middle pixel is transparent, on a palette whose 0 is black.
    RgbPicture picture{3, 1, std::vector<Rgb>(3, Rgb{255, 255, 255}), {1, 0, 1}};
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
