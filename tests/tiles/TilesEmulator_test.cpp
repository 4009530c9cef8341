// examples/tiles and examples/file-palette built as their user builds them, with the real lumaqc,
// kit and cross toolchain: each layer, and all three together, and the background drawn with its
// file's palette banks, show in mGBA exactly what lumaqc's previews show, with tiles, maps and
// palettes copied or unpacked by the BIOS (LZ77, RL and Huffman).
#include "engine/quantize/ShownColor.h"
#include "picture/PictureFile.h"
#include "tests/support/ExampleCopy.h"
#include "tests/support/FileContents.h"
#include "tests/support/GbaEmulator.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gbakit::test::CopyExample;
using gbakit::test::GbaScreenHeight;
using gbakit::test::GbaScreenWidth;
using gbakit::test::ReadFile;
using gbakit::test::RunProgram;
using gbakit::test::TempFolder;

constexpr int Frames = 30;

// What lumaqc wrote for one picture: the preview as GBA colours, and the first palette entry,
// which main.c puts in the backdrop.
struct Converted {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> colors;
    std::uint16_t transparent = 0;

    bool Covers(unsigned x, unsigned y) const {
        return x < static_cast<unsigned>(width) && y < static_cast<unsigned>(height);
    }
    std::uint16_t At(unsigned x, unsigned y) const { return colors[y * width + x]; }
};

Converted ReadConverted(const std::filesystem::path& example, const std::string& name) {
    Converted c;
    const lumaq::Picture preview =
        lumaq::ReadPictureFile((example / (name + "-preview.png")).string(), {1024, 1024});
    c.width = preview.width;
    c.height = preview.height;
    for (std::size_t i = 0; i + 3 < preview.rgba.size(); i += 4) {
        const std::uint8_t* p = &preview.rgba[i];
        c.colors.push_back(
            static_cast<std::uint16_t>(p[0] >> 3 | (p[1] >> 3) << 5 | (p[2] >> 3) << 10));
    }
    const std::string source = ReadFile(example / (name + ".s"));
    const std::string label = name + "Pal:\n    .hword 0x";
    const std::size_t at = source.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << name << ".s has no " << name << "Pal";
    } else {
        c.transparent = static_cast<std::uint16_t>(
            std::stoul(source.substr(at + label.size(), 4), nullptr, 16));
    }
    return c;
}

// Expects each pixel of the screen to show the frontmost picture that covers it and is not
// transparent there, else the backdrop.
void ExpectShows(const std::vector<std::uint32_t>& screen, const std::vector<Converted>& shown) {
    gbakit::test::ExpectScreenShows(
        screen, GbaScreenWidth, GbaScreenHeight, [&](unsigned x, unsigned y) {
            for (const Converted& picture : shown) {
                if (picture.Covers(x, y) && picture.At(x, y) != picture.transparent) {
                    return picture.At(x, y);
                }
            }
            return shown.back().transparent;
        });
}

TEST(TilesExample, ShowsLumaqcsPreviewsForEveryLayerAndCompression) {
    const struct {
        std::string compress;
        // The headers' compression macros; auto picks per array, Huffman its shorter symbols.
        std::vector<std::string> types;
    } compressions[] = {
        {"none", {"0"}}, {"lz77", {"16"}}, {"rl", {"48"}}, {"huffman", {"36", "40"}}, {"auto", {}}};
    const struct {
        int layer;
        // The pictures shown, frontmost first; the last one's transparent colour is the backdrop.
        std::vector<std::string> pictures;
    } layers[] = {
        {1, {"bg"}},                // 256x256, 4bpp, regular map, several banks
        {2, {"aff"}},               // 128x128, 8bpp, affine map, colours from index 64
        {3, {"hero"}},              // 32x32 sprite, 4bpp, object bank 3
        {0, {"hero", "aff", "bg"}}, // by priority: the sprite, then BG2, then BG0
    };
    for (const auto& c : compressions) {
        // One folder for all layers, as a user remakes after changing LAYER.
        TempFolder folder;
        const std::filesystem::path example = CopyExample(EXAMPLES_FOLDER, "tiles", folder.path());
        for (const auto& l : layers) {
            SCOPED_TRACE("LAYER=" + std::to_string(l.layer) + ", COMPRESS=" + c.compress);
            const auto built = RunProgram(
                MAKE_PATH,
                {"-C", example.string(), std::string("KIT=") + KIT_FOLDER,
                 std::string("LUMAQC=") + LUMAQC_PATH, "LAYER=" + std::to_string(l.layer),
                 "COMPRESS=" + c.compress, "LUMAQCFLAGS=-q", "CFLAGS=-O2 -Wall -Wextra -Werror"},
                example);
            ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
            // The background really spreads over several banks.
            EXPECT_NE(ReadFile(example / "bg.h").find("#define bgBanksUsed 4\n"),
                      std::string::npos);
            for (const char* name : {"bg", "aff", "hero"}) {
                if (c.types.empty()) {
                    continue;
                }
                const std::string header = ReadFile(example / (std::string(name) + ".h"));
                EXPECT_TRUE(std::any_of(c.types.begin(), c.types.end(), [&](const std::string& t) {
                    return header.find("#define " + std::string(name) + "TilesCompression " + t +
                                       "\n") != std::string::npos;
                })) << name;
            }

            std::vector<Converted> shown;
            for (const std::string& name : l.pictures) {
                shown.push_back(ReadConverted(example, name));
                ASSERT_EQ(shown.back().colors.size(),
                          static_cast<std::size_t>(shown.back().width) * shown.back().height)
                    << name;
            }
            const std::vector<std::uint32_t> screen =
                gbakit::test::RunRomFileAndCaptureScreen((example / "tiles.gba").string(), Frames);
            ExpectShows(screen, shown);
        }
    }
}

// A photo in place of the example's background, reduced by lumaqc to 4bpp tiles over all 16
// banks: the console shows exactly the preview.
TEST(TilesExample, ShowsAReducedPhotoAsItsPreview) {
    TempFolder folder;
    const std::filesystem::path example = CopyExample(EXAMPLES_FOLDER, "tiles", folder.path());
    std::filesystem::copy_file(PHOTO_PATH, example / "bg.png",
                               std::filesystem::copy_options::overwrite_existing);
    const auto built = RunProgram(MAKE_PATH,
                                  {"-C", example.string(), std::string("KIT=") + KIT_FOLDER,
                                   std::string("LUMAQC=") + LUMAQC_PATH, "LAYER=1",
                                   "LUMAQCFLAGS=-q --quantize", "CFLAGS=-O2 -Wall -Wextra -Werror"},
                                  example);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    EXPECT_NE(ReadFile(example / "bg.h").find("#define bgBanksUsed 16\n"), std::string::npos);
    const std::vector<Converted> shown{ReadConverted(example, "bg")};
    const std::vector<std::uint32_t> screen =
        gbakit::test::RunRomFileAndCaptureScreen((example / "tiles.gba").string(), Frames);
    ASSERT_EQ(screen.size(), std::size_t{GbaScreenWidth} * GbaScreenHeight);
    ExpectShows(screen, shown);
}

TEST(FilePaletteExample, ShowsThePictureInItsFilesBanksWithAFlatMapAndEachArrayPacked) {
    // The picture's own colours, as GBA colours (each channel to the nearest level the console
    // shows, as lumaqc converts them): what the screen must show, the palette kept.
    const lumaq::Picture level = lumaq::ReadPictureFile(
        std::string(EXAMPLES_FOLDER) + "/file-palette/level.png", {240, 160});
    ASSERT_EQ(level.width, GbaScreenWidth);
    ASSERT_EQ(level.height, GbaScreenHeight);
    std::vector<std::uint16_t> drawn;
    for (std::size_t i = 0; i + 3 < level.rgba.size(); i += 4)
        drawn.push_back(
            lumaq::NearestGbaColor({level.rgba[i], level.rgba[i + 1], level.rgba[i + 2]}));
    const struct {
        std::string tiles, palette;
        std::string tilesType, paletteType; // the header's compression macros
    } cases[] = {
        {"lz77", "rl", "16", "48"}, {"none", "lz77", "0", "16"}, {"rl", "none", "48", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("TILES=" + c.tiles + ", PALETTE=" + c.palette);
        TempFolder folder;
        const std::filesystem::path example =
            CopyExample(EXAMPLES_FOLDER, "file-palette", folder.path());
        const auto built = RunProgram(MAKE_PATH,
                                      {"-C", example.string(), std::string("KIT=") + KIT_FOLDER,
                                       std::string("LUMAQC=") + LUMAQC_PATH, "TILES=" + c.tiles,
                                       "PALETTE=" + c.palette, "LUMAQCFLAGS=-q",
                                       "CFLAGS=-O2 -Wall -Wextra -Werror"},
                                      example);
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
        const std::string header = ReadFile(example / "level.h");
        // Three banks of the file drawn, the fourth's colours kept too; the map 30 entries wide.
        for (const std::string& line : std::vector<std::string>{
                 "#define levelBanksUsed 3\n", "/* 64 GBA colours: ", "#define levelMapWidth 30\n",
                 "#define levelMapHeight 20\n", "#define levelMapCompression 0\n",
                 "#define levelTilesCompression " + c.tilesType + "\n",
                 "#define levelPalCompression " + c.paletteType + "\n"})
            EXPECT_NE(header.find(line), std::string::npos) << line;

        const Converted preview = ReadConverted(example, "level");
        ASSERT_EQ(preview.colors, drawn);
        const std::vector<std::uint32_t> screen =
            gbakit::test::RunRomFileAndCaptureScreen((example / "level.gba").string(), Frames);
        gbakit::test::ExpectScreenShows(screen, GbaScreenWidth, GbaScreenHeight,
                                        [&](unsigned x, unsigned y) { return preview.At(x, y); });
    }
}

} // namespace
