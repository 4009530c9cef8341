// The example's ROM, built with the GNU toolchain from converted tiles, shows in mGBA exactly the
// previews of a regular background in several banks, an affine background and a sprite.
#include "GbaEmulator.h"
#include "MakeTiledGraphics.h"
#include "ProcessRun.h"
#include "RenderTiledGraphics.h"
#include "SourceWriters.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using gbakit::test::RunProgram;
using gbakit::test::TempFolder;
using lumaq::GbaPicture;
using lumaq::TileMap;
using lumaq::TileSettings;

constexpr int kFrames = 10;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::uint16_t ColorOf(int group, int shade) {
    return shade == 0 ? 0 : static_cast<std::uint16_t>((group * 15 + shade) * 1021 % 0x7FFF + 1);
}

// Rings and stripes, mirrored in every other tile, each 64x64 region in a set of colours of its
// own: several banks, and flipped copies among the tiles.
GbaPicture Background(int side, int groups, int perGroup) {
    GbaPicture picture{
        side, side, std::vector<std::uint16_t>(static_cast<std::size_t>(side) * side), {}, {}};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int px = (x / 8) % 2 == 1 ? 7 - x % 8 : x % 8;
            const int py = (y / 16) % 2 == 1 ? 7 - y % 8 : y % 8;
            const int shade = (px * px + 3 * py + (x / 8 + y / 8) % 5) % (perGroup + 1);
            picture.colors[static_cast<std::size_t>(y) * side + x] =
                ColorOf((x / 64 + 2 * (y / 64)) % groups, shade);
        }
    }
    return picture;
}

struct Layer {
    const char* name; // the symbols' prefix in the example
    GbaPicture picture;
    TileSettings settings;
    int show; // the example's LAYER
};

std::string SourceOf(const Layer& layer, const lumaq::TiledGraphics& g, bool header) {
    std::vector<std::uint8_t> palette;
    for (const std::uint16_t color : g.palette) {
        palette.push_back(static_cast<std::uint8_t>(color & 0xFF));
        palette.push_back(static_cast<std::uint8_t>(color >> 8));
    }
    lumaq::SourceFile file;
    file.origin = std::string(layer.name) + ".png";
    file.headerName = std::string(layer.name) + ".h";
    const std::string name = layer.name;
    file.arrays.push_back({name + "Tiles", g.tiles, 4, "tiles"});
    if (!g.map.empty()) {
        file.arrays.push_back({name + "Map", g.map, g.map.size() % 2 == 0 ? 2 : 1, "map"});
    }
    file.arrays.push_back({name + "Pal", palette, 2, "palette"});
    return header ? lumaq::CHeaderText(file) : lumaq::GnuAssemblerText(file);
}

void Run(const std::string& tool, const std::vector<std::string>& arguments,
         const std::filesystem::path& folder) {
    const auto result = RunProgram(tool, arguments, folder);
    ASSERT_EQ(result.exitCode, 0) << tool << ": " << result.out << result.err;
}

// The ROM of the example showing `show`, linked as the kit links, its header fixed by gbafix.
std::string BuildRom(const std::filesystem::path& folder, int show) {
    const std::string lib = KIT_FOLDER "/lib/";
    Run(ARM_GCC,
        {"-mcpu=arm7tdmi",
         "-mthumb-interwork",
         "-mthumb",
         "-O2",
         "-Wall",
         "-Werror",
         "-DLAYER=" + std::to_string(show),
         "-I",
         folder.string(),
         "-nostartfiles",
         "-specs=nosys.specs",
         "-Wl,--no-warn-rwx-segments",
         "-T",
         lib + "gba.ld",
         lib + "gba_crt0.S",
         EXAMPLE_FOLDER "/main.c",
         "bg.s",
         "aff.s",
         "hero.s",
         "-o",
         "rom.elf"},
        folder);
    Run(ARM_OBJCOPY, {"-O", "binary", "rom.elf", "rom.gba"}, folder);
    Run(KIT_FOLDER "/tools/gbafix", {"rom.gba"}, folder);
    std::ifstream in(folder / "rom.gba", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TilesEmulator, EachLayerShowsItsPreviewPixelForPixel) {
    GbaPicture hero = Background(32, 1, 15);
    hero.colors[0] = 0; // the transparent colour
    const Layer layers[] = {
        {"bg", Background(256, 4, 12), {.bitsPerPixel = 4, .paletteOffset = 0}, 1},
        {"aff",
         Background(128, 3, 40),
         {.bitsPerPixel = 8, .map = TileMap::Affine, .paletteOffset = 64},
         2},
        {"hero",
         hero,
         {.bitsPerPixel = 4, .spriteWidth = 32, .spriteHeight = 32, .paletteOffset = 3},
         3},
    };
    TempFolder folder;
    std::vector<std::vector<std::uint16_t>> previews;
    for (const Layer& layer : layers) {
        const auto g = lumaq::MakeTiledGraphics(layer.picture, layer.settings);
        WriteFile(folder / (std::string(layer.name) + ".s"), SourceOf(layer, g, false));
        WriteFile(folder / (std::string(layer.name) + ".h"), SourceOf(layer, g, true));
        previews.push_back(lumaq::RenderTiledGraphics(g, layer.settings, layer.picture.width,
                                                      layer.picture.height));
    }
    const auto bg = lumaq::MakeTiledGraphics(layers[0].picture, layers[0].settings);
    EXPECT_EQ(bg.banksUsed, 4);
    EXPECT_LT(bg.tilesAfterDedup, bg.tilesBeforeDedup);

    for (std::size_t i = 0; i < std::size(layers); ++i) {
        const Layer& layer = layers[i];
        SCOPED_TRACE(layer.name);
        const std::string rom = BuildRom(folder.path(), layer.show);
        ASSERT_FALSE(rom.empty());
        const auto screen = gbakit::test::RunRomAndCaptureScreen(rom, kFrames);
        ASSERT_EQ(screen.size(), 240u * 160u);
        // The screen shows the top-left 240x160 of a larger picture; around a smaller one, the
        // backdrop in the layer's transparent colour.
        int wrong = 0;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 240; ++x) {
                const bool inside = x < layer.picture.width && y < layer.picture.height;
                const std::uint16_t want =
                    inside ? previews[i][static_cast<std::size_t>(y * layer.picture.width + x)]
                           : layer.picture.colors[0];
                const std::uint32_t got = screen[static_cast<std::size_t>(y * 240 + x)];
                if (got != gbakit::test::ShownColor(want) && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): 0x" << std::hex << got
                                  << " instead of 0x" << gbakit::test::ShownColor(want);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // All three together build too.
    EXPECT_FALSE(BuildRom(folder.path(), 0).empty());
}

} // namespace
