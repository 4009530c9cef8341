// examples/tiles built as its user builds it, with the real lumaqc, kit and cross toolchain: each
// layer, and all three together, shows in mGBA exactly what lumaqc's previews show, with tiles
// and maps copied or unpacked by the BIOS.
#include "ExampleCopy.h"
#include "FileContents.h"
#include "GbaEmulator.h"
#include "PictureFile.h"
#include "ProcessRun.h"
#include "ScreenCheck.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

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

TEST(TilesExample, ShowsLumaqcsPreviewsForEveryLayerAndCompression) {
    const struct {
        std::string compress;
        std::string type; // the headers' compression macros; auto picks per array
    } compressions[] = {{"none", "0"}, {"lz77", "16"}, {"rl", "48"}, {"auto", ""}};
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
                if (!c.type.empty()) {
                    EXPECT_NE(ReadFile(example / (std::string(name) + ".h"))
                                  .find("#define " + std::string(name) + "TilesCompression " +
                                        c.type + "\n"),
                              std::string::npos)
                        << name;
                }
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
            // Each pixel is the frontmost picture's that covers it and is not transparent there,
            // else the backdrop.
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
    }
}

} // namespace
