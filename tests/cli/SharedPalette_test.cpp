// lumaqc --shared-palette: several pictures indexed into one palette, written once as NAMEPal.
#include "engine/quantize/ShownColor.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::RunResult;

// As lumaqc converts a colour: each channel to the nearest level the console shows.
std::uint16_t Gba(QRgb rgb) {
    return lumaq::NearestGbaColor({qRed(rgb), qGreen(rgb), qBlue(rgb)});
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

TEST_F(SharedPalette, FourBitTilesShareBanksThatHoldEveryTilesColours) {
    // Groups of 15 colours, a group a tile: the first picture draws groups 0 and 1, the second
    // 1 and 2; no two groups fit one bank of 15, and a tile of group 1 or 2 fills a bank.
    const auto draw = [this](const std::string& name, int firstGroup) {
        QImage picture(64, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const int group = firstGroup + (x / 8 + y / 8) % 2;
                const int n = group * 15 + (x * 3 + y) % 15;
                picture.setPixel(x, y, qRgb((n % 16) * 16, (n / 16) * 12, 200));
            }
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File(name))));
    };
    draw("a.png", 0);
    draw("b.png", 1);
    const RunResult run = Run({"--shared-palette", "-n", "sprites", "-t", "4", "--map-layout",
                               "flat", "--reduce", "none", "-f", "bin", "a.png", "b.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string palette = ReadFile(folder / "sprites.pal.bin");
    ASSERT_EQ(palette.size(), 2u * 16 * 3);
    const auto entry = [&palette](std::size_t i) {
        return std::uint8_t(palette[2 * i]) | std::uint8_t(palette[2 * i + 1]) << 8;
    };
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string(name) + ".pal.bin")));
        const std::string tiles = ReadFile(folder / (std::string(name) + ".img.bin"));
        const std::string map = ReadFile(folder / (std::string(name) + ".map.bin"));
        ASSERT_EQ(map.size(), 2u * 8 * 4);
        const QImage picture(QString::fromStdString(folder.File(std::string(name) + ".png")));
        // Read back as the hardware reads a flat map of unflipped tiles.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::size_t at = 2 * std::size_t(y / 8 * 8 + x / 8);
                const int screenEntry = std::uint8_t(map[at]) | std::uint8_t(map[at + 1]) << 8;
                const std::size_t tile = std::size_t(screenEntry & 0x3FF);
                const std::uint8_t pair =
                    std::uint8_t(tiles[tile * 32 + std::size_t(y % 8 * 4 + x % 8 / 2)]);
                const int index = x % 2 == 0 ? pair & 15 : pair >> 4;
                const std::size_t bank = std::size_t(screenEntry >> 12);
                ASSERT_EQ(entry(index == 0 ? 0 : bank * 16 + std::size_t(index)),
                          Gba(picture.pixel(x, y)))
                    << x << ", " << y;
            }
    }
}

TEST_F(SharedPalette, IndexedPicturesShareTheirTableOnlyWhenEveryFileHasTheSame) {
    // 16 x 8 pictures of 16 entries, each pixel its own index; the second table either the
    // first or the first reversed.
    QVector<QRgb> table;
    for (int i = 0; i < 16; ++i)
        table.push_back(qRgb(i * 16, 255 - i * 16, 96));
    QVector<QRgb> reversed(table.rbegin(), table.rend());
    const auto draw = [this](const std::string& name, const QVector<QRgb>& colours) {
        QImage picture(16, 8, QImage::Format_Indexed8);
        picture.setColorTable(colours);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                picture.setPixel(x, y, uint(x + y) % 16);
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File(name))));
    };
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "the same table" : "different tables");
        draw("a.png", table);
        draw("b.png", same ? table : reversed);
        const RunResult run = Run({"--shared-palette", "-n", "shared", "-m", "4", "-f", "bin", "-o",
                                   "out/", "a.png", "b.png"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string palette = ReadFile(folder / "out" / "shared.pal.bin");
        for (const char* name : {"a", "b"}) {
            SCOPED_TRACE(name);
            const std::string bytes = ReadFile(folder / "out" / (std::string(name) + ".bin"));
            ASSERT_EQ(bytes.size(), 512u + 16 * 8);
            const QImage picture(QString::fromStdString(folder.File(std::string(name) + ".png")));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x) {
                    const auto index = std::uint8_t(bytes[512 + std::size_t(y * 16 + x)]);
                    ASSERT_LT(2u * index, palette.size());
                    EXPECT_EQ(std::uint8_t(palette[2 * index]) |
                                  std::uint8_t(palette[2 * index + 1]) << 8,
                              Gba(picture.pixel(x, y)))
                        << x << ", " << y;
                }
        }
    }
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

// At 4bpp index 0 is each bank's transparent entry: which colour takes it must not depend on the
// order of the inputs, and a tile that fits no choice is named with its real reason.
TEST_F(SharedPalette, FourBitIndexZeroIsTheSameInEitherOrder) {
    // Each picture two tiles on a background of its own: a's second tile one more colour, b's
    // fifteen more, which fit a bank only with b's background as the transparent entry.
    const auto draw = [this](const std::string& name, QRgb background, int colours) {
        QImage picture(16, 8, QImage::Format_RGB32);
        picture.fill(background);
        for (int i = 0; i < colours; ++i)
            picture.setPixel(8 + i % 8, i / 8, qRgb(16 * i, 255 - 8 * i, 40));
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File(name))));
    };
    draw("a.png", qRgb(0, 0, 255), 1);
    draw("b.png", qRgb(255, 0, 0), 15);
    std::string first;
    for (const auto& order : {std::vector<std::string>{"a.png", "b.png"}, {"b.png", "a.png"}}) {
        std::vector<std::string> arguments = {
            "--shared-palette", "-n", "all", "-t", "4", "-f", "c", "-o", "out/"};
        arguments.insert(arguments.end(), order.begin(), order.end());
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string written = ReadFile(folder / "out" / "all.c") +
                                    ReadFile(folder / "out" / "a.c") +
                                    ReadFile(folder / "out" / "b.c");
        if (first.empty())
            first = written;
        EXPECT_TRUE(written == first) << "the output depends on the order of the inputs";
        std::filesystem::remove_all(folder / "out");
    }

    // Sixteen colours besides the background in one tile: no bank holds them, whatever the order.
    draw("c.png", qRgb(255, 0, 0), 16);
    const RunResult run = Run(
        {"--shared-palette", "-n", "all", "-t", "4", "-f", "c", "-o", "out/", "c.png", "a.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "lumaqc: c.png: the tile at 8,0 has 16 colours besides the transparent "
                       "one; a 4bpp tile takes 15\n");
}

} // namespace
