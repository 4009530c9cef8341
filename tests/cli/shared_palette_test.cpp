// lumaqc --shared-palette: several pictures indexed into one palette, written once as NAMEPal.
#include "FileContents.h"
#include "ProcessRun.h"
#include "TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::RunResult;

std::uint16_t Gba(QRgb rgb) {
    return std::uint16_t(qRed(rgb) >> 3 | (qGreen(rgb) >> 3) << 5 | (qBlue(rgb) >> 3) << 10);
}

class SharedPalette : public ::testing::Test {
protected:
    // Two pictures whose colours overlap in part: `first` colours from `from` on.
    void Draw(const std::string& name, int from, int colours) {
        QImage picture(64, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const int n = from + (x + y * 64) % colours;
                picture.setPixel(x, y, qRgb((n % 16) * 16, (n / 16) * 12, 96));
            }
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File(name))));
    }

    RunResult Run(const std::vector<std::string>& arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    gbakit::test::TempFolder folder;
};

TEST_F(SharedPalette, PicturesAreIndexedIntoOnePaletteWrittenOnce) {
    Draw("a.png", 0, 20);
    Draw("b.png", 10, 20);
    const std::set<std::string> pictures = FolderNames(folder.path());

    // Mode 4 binaries hold the palette block: the shared one, and each pixel indexes it.
    RunResult run = Run({"--shared-palette", "-n", "sprites", "-m", "4", "-f", "bin", "-o", "out/",
                         "a.png", "b.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string palette = ReadFile(folder / "out" / "sprites.pal.bin");
    EXPECT_EQ(palette.size(), 2u * 30);
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFile(folder / "out" / (std::string(name) + ".bin"));
        ASSERT_EQ(bytes.size(), 512u + 64 * 32);
        EXPECT_EQ(bytes.substr(0, palette.size()), palette);
        const QImage picture(QString::fromStdString(folder.File(std::string(name) + ".png")));
        for (int y = 0; y < 32; y += 3)
            for (int x = 0; x < 64; x += 5) {
                const auto index = std::uint8_t(bytes[512 + std::size_t(y * 64 + x)]);
                ASSERT_LT(2u * index, palette.size());
                EXPECT_EQ(std::uint8_t(palette[2 * index]) | std::uint8_t(palette[2 * index + 1])
                                                                 << 8,
                          Gba(picture.pixel(x, y)))
                    << x << ", " << y;
            }
    }

    // 8bpp tiles as GNU assembler: each picture without a palette, the shared one beside them.
    run = Run({"--shared-palette", "-n", "sprites", "-t", "8", "--map", "none", "-f", "s", "-H",
               "a.png", "b.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(folder / "a.h").find("aPal["), std::string::npos);
    EXPECT_NE(ReadFile(folder / "a.h").find("aTiles"), std::string::npos);
    // Index 0 (the top-left pixel's colour, shown by both) and the 29 others.
    EXPECT_NE(ReadFile(folder / "sprites.h").find("extern const unsigned short spritesPal[30];"),
              std::string::npos);
}

TEST_F(SharedPalette, TooManyColoursTogetherConvertNothing) {
    Draw("a.png", 0, 150);
    Draw("b.png", 150, 150);
    const std::set<std::string> pictures = FolderNames(folder.path());
    const RunResult run =
        Run({"--shared-palette", "-n", "all", "-m", "4", "-f", "c", "a.png", "b.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(
        run.err,
        "lumaqc: the pictures have 300 colours together; a shared palette holds at most 256\n");
    EXPECT_EQ(FolderNames(folder.path()), pictures);
}

} // namespace
