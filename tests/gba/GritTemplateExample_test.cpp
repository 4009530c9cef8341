// examples/grit-template built as a devkitPro project is, by make with lumaqc linked as grit on
// PATH: each picture, converted from its .grit file, shows in mGBA exactly as lumaqc's preview of
// the same conversion.
#include "picture/PictureFile.h"
#include "tests/support/FileContents.h"
#include "tests/support/GbaEmulator.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gbakit::test::GbaColorOfShown;
using gbakit::test::GbaScreenHeight;
using gbakit::test::GbaScreenWidth;
using gbakit::test::ReadFile;
using gbakit::test::RunProgram;
using gbakit::test::TempFolder;

constexpr int Frames = 30;

// The project with its subfolders and the rules the examples share, as the package ships them.
std::filesystem::path CopyProject(const std::filesystem::path& into) {
    const std::filesystem::path examples(EXAMPLES_FOLDER);
    const std::filesystem::path project = into / "examples" / "grit-template";
    std::filesystem::create_directories(project);
    std::filesystem::copy_file(examples / "gba.mk", into / "examples" / "gba.mk");
    std::filesystem::copy(examples / "grit-template", project,
                          std::filesystem::copy_options::recursive);
    return project;
}

// The first palette entry grit's assembler output holds, which main.c makes the backdrop.
std::uint16_t FirstPaletteEntry(const std::filesystem::path& source, const std::string& name) {
    const std::string text = ReadFile(source);
    const std::string label = name + "Pal:\n    .hword 0x";
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << source << " has no " << name << "Pal";
        return 0;
    }
    return static_cast<std::uint16_t>(std::stoul(text.substr(at + label.size(), 4), nullptr, 16));
}

TEST(GritTemplateExample, EachPictureShowsAsLumaqcsPreview) {
    const struct {
        int layer;
        std::string name;
        // lumaqc's own options for what the picture's .grit file asks, for the preview.
        std::vector<std::string> native;
    } layers[] = {
        {1, "bg", {"-t", "4", "--map", "regular", "--map-layout", "screenblocks"}},
        {2,
         "title",
         {"-t", "4", "--map", "regular", "--map-layout", "flat", "--area", "0,0,240,160"}},
        {3, "aff", {"-t", "8", "--map", "affine"}},
        {4, "hero", {"-t", "4", "--sprite", "32x32", "--transparent", "000000"}},
        // Natively the sheet keeps the file's banks, which main.c gives the two sprites.
        {5, "karts", {"-t", "4", "--sprite", "32x32"}},
    };
    TempFolder folder;
    const std::filesystem::path project = CopyProject(folder.path());
    const std::filesystem::path bin = folder / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(LUMAQC_PATH, bin / "grit");
    const char* path = std::getenv("PATH");
    const std::string searched = bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");

    for (const auto& l : layers) {
        SCOPED_TRACE("LAYER=" + std::to_string(l.layer) + ", " + l.name);
        // As its user builds it: grit found on PATH, the kit beside it.
        const auto built =
            RunProgram("/usr/bin/env",
                       {"PATH=" + searched, MAKE_PATH, "-C", project.string(),
                        std::string("KIT=") + KIT_FOLDER, "LAYER=" + std::to_string(l.layer),
                        "CFLAGS=-O2 -Wall -Wextra -Werror"},
                       project);
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
        // The first build converts every picture by the template's rule; later ones reuse them.
        if (l.layer == 1) {
            for (const char* name : {"bg", "title", "aff", "hero", "karts"}) {
                EXPECT_NE(
                    built.out.find(std::string("grit ../graphics/") + name + ".png -fts -o" + name),
                    std::string::npos)
                    << built.out;
            }
        }

        std::vector<std::string> arguments = l.native;
        // grit's colours, each channel's top five bits, as the grit front asks for them.
        for (const std::string& word :
             {std::string("--color-levels"), std::string("truncate"), std::string("-q"),
              std::string("-f"), std::string("bin"), std::string("-o"),
              (folder / "preview.bin").string(), std::string("--preview"),
              (folder / "preview.png").string(), "graphics/" + l.name + ".png"})
            arguments.push_back(word);
        const auto previewed = RunProgram(LUMAQC_PATH, arguments, project);
        ASSERT_EQ(previewed.exitCode, 0) << previewed.err;
        const lumaq::Picture preview =
            lumaq::ReadPictureFile((folder / "preview.png").string(), {1024, 1024});
        ASSERT_TRUE(preview.Decoded());
        const std::uint16_t backdrop =
            FirstPaletteEntry(project / "build" / (l.name + ".s"), l.name);

        const std::vector<std::uint32_t> screen =
            gbakit::test::RunRomFileAndCaptureScreen((project / "gritdemo.gba").string(), Frames);
        ASSERT_EQ(screen.size(), std::size_t{GbaScreenWidth} * GbaScreenHeight);
        int wrong = 0;
        for (unsigned y = 0; y < GbaScreenHeight; ++y) {
            for (unsigned x = 0; x < GbaScreenWidth; ++x) {
                std::uint16_t want = backdrop;
                if (x < unsigned(preview.width) && y < unsigned(preview.height)) {
                    const std::uint8_t* p = &preview.rgba[4 * (y * unsigned(preview.width) + x)];
                    want = static_cast<std::uint16_t>(p[0] >> 3 | (p[1] >> 3) << 5 |
                                                      (p[2] >> 3) << 10);
                }
                const std::uint16_t got = GbaColorOfShown(screen[y * GbaScreenWidth + x]);
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): 0x" << std::hex << got
                                  << " instead of 0x" << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
