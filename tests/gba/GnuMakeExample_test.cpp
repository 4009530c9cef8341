// examples/gnu-make built as its user builds it, with the real lumaqc, kit and cross toolchain,
// in every mode and compression: the ROM shows in mGBA exactly what lumaqc's preview shows.
#include "engine/GbaFormats.h"
#include "picture/PictureFile.h"
#include "tests/support/ExampleCopy.h"
#include "tests/support/FileContents.h"
#include "tests/support/GbaEmulator.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using gbakit::test::CopyExample;
using gbakit::test::GbaScreenWidth;
using gbakit::test::ReadFile;
using gbakit::test::RunProgram;
using gbakit::test::TempFolder;

// Frames the ROM runs in the emulator before its screen is captured.
constexpr int Frames = 30;

// Nine builds, three modes times three compressions, each in a temporary folder of its own, so
// that no build can reuse another's outputs.
TEST(GnuMakeExample, ShowsLumaqcsPreviewInEveryModeAndCompression) {
    const struct {
        std::string compress;
        std::string type; // the header's compression macro
    } compressions[] = {{"none", "0"}, {"lz77", "16"}, {"rl", "48"}};
    for (const int mode : {3, 4, 5}) {
        for (const auto& c : compressions) {
            SCOPED_TRACE("Mode " + std::to_string(mode) + ", " + c.compress);
            TempFolder folder;
            const std::filesystem::path example =
                CopyExample(EXAMPLES_FOLDER, "gnu-make", folder.path());
            // Mode and compression are passed on make's command line, with the kit and lumaqc
            // named explicitly.
            const auto built =
                RunProgram(MAKE_PATH,
                           {"-C", example.string(), std::string("KIT=") + KIT_FOLDER,
                            std::string("LUMAQC=") + LUMAQC_PATH, "MODE=" + std::to_string(mode),
                            "COMPRESS=" + c.compress, "LUMAQCFLAGS=-q"},
                           example);
            ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
            // The trailing newline makes the match exact: with COMPRESS=lz77 the header must hold
            // "#define pictureBitmapCompression 16" ending there, so a longer number starting with
            // 16 would not pass.
            EXPECT_NE(ReadFile(example / "picture.h")
                          .find("#define pictureBitmapCompression " + c.type + "\n"),
                      std::string::npos);

            // A second, separate lumaqc run with the same mode writes the preview that the screen
            // is judged against.
            const auto previewed =
                RunProgram(LUMAQC_PATH,
                           {"-q", "--mode", std::to_string(mode), "-f", "bin", "-o", "preview.bin",
                            "--preview", "preview.png", "picture.png"},
                           example);
            ASSERT_EQ(previewed.exitCode, 0) << previewed.err;
            const lumaq::Picture preview =
                lumaq::ReadPictureFile((example / "preview.png").string(), {240, 160});
            // Mode 5's preview is 160 by 128 and the other modes' previews are 240 by 160; the
            // screen check is given the preview's own size.
            ASSERT_EQ(preview.width, mode == 5 ? 160 : 240);
            ASSERT_EQ(preview.height, mode == 5 ? 128 : 160);

            const std::vector<std::uint32_t> screen = gbakit::test::RunRomFileAndCaptureScreen(
                (example / "picture.gba").string(), Frames);
            gbakit::test::ExpectScreenShows(
                screen, unsigned(preview.width), unsigned(preview.height),
                [&](unsigned x, unsigned y) {
                    // Four RGBA bytes per pixel, row by row: pixel (2, 1) of a 240-wide preview
                    // starts at byte 4 * (240 + 2) = 968, and its alpha byte is not read.
                    const std::uint8_t* p = &preview.rgba[4 * (y * std::size_t(preview.width) + x)];
                    return lumaq::GbaColor(p[0], p[1], p[2]);
                });
        }
    }
}

} // namespace
