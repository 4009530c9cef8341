// lumaqc and the palette banks of 4bpp tiles: a file's banks kept as grit keeps them, through
// the grit front as through lumaqc's own options, and a forced bank that refuses what it cannot
// show.
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gbakit::test::ReadFile;
using gbakit::test::RunResult;

std::vector<std::uint16_t> Halfwords(const std::string& bytes) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(std::uint16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
    return out;
}

class MapBanks : public ::testing::Test {
protected:
    void SetUp() override {
        // 256 entries, each a colour of its own; entry 0 magenta.
        QVector<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.push_back(i == 0 ? qRgb(255, 0, 255) : qRgb(i, (i * 7) % 256, (i * 13) % 256));
        // Two tiles of 15 colours each: the left in bank 0, the right in bank 1.
        QImage twoBanks(16, 8, QImage::Format_Indexed8);
        twoBanks.setColorTable(table);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                twoBanks.setPixel(x, y, (x + y) % 8 == 0 ? 0 : (x / 8) * 16 + 1 + (x + 8 * y) % 15);
        ASSERT_TRUE(twoBanks.save(QString::fromStdString(folder.File("twobanks.png"))));
        ASSERT_TRUE(twoBanks.convertToFormat(QImage::Format_RGB32)
                        .save(QString::fromStdString(folder.File("twobanks-rgb.png"))));
        // A sheet of two 16x16 sprites, in banks 1 and 2, each outlined on its bank's entry 0.
        sheet = QImage(32, 16, QImage::Format_Indexed8);
        sheet.setColorTable(table);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const int bank = x < 16 ? 1 : 2;
                const bool edge = x % 16 == 0 || y == 0;
                sheet.setPixel(x, y, bank * 16 + (edge ? 0 : 1 + (x + y) % 15));
            }
        ASSERT_TRUE(sheet.save(QString::fromStdString(folder.File("karts.png"))));
    }

    RunResult Run(const std::vector<std::string>& arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    gbakit::test::TempFolder folder;
    QImage sheet;
};

TEST_F(MapBanks, AForcedBankRefusesTilesOfTwoBanksAndWritesNothing) {
    for (const char* picture : {"twobanks.png", "twobanks-rgb.png"}) {
        SCOPED_TRACE(picture);
        const RunResult run = Run({"-t", "4", "--map-bank", "0", "-o", "t.bin", picture});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("too many colours for one palette bank: 30 colours besides index "
                               "0, a 4bpp map whose entries all show one given bank at most 15; "
                               "the first tile over is at (8, 0)"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "t.img.bin"));
        EXPECT_FALSE(std::filesystem::exists(folder / "t.map.bin"));
    }
    // Without it the file's banks are the entries'.
    const RunResult run = Run({"-t", "4", "--map-layout", "flat", "-o", "t.bin", "twobanks.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Halfwords(ReadFile(folder / "t.map.bin")),
              (std::vector<std::uint16_t>{0x0000, 0x1001}));
}

TEST_F(MapBanks, TheGritFrontWritesAFilesBanksAsGritDoes) {
    struct Row {
        const char* what;
        std::vector<std::string> flags;
        std::vector<std::uint16_t> map;
    };
    // grit's reduction: a blank tile 0 first; with p each entry its tile's bank, without it
    // (grit's default, and with -mp) the bank left to the program.
    const std::vector<Row> rows = {
        {"-mR4", {"-mR4"}, {0x0001, 0x1002}},
        {"-mRtf", {"-mRtf"}, {0x0001, 0x0002}},
        {"a map without -mR", {"-m"}, {0x0001, 0x0002}},
        {"-mp5", {"-mR4", "-mp5"}, {0x5001, 0x5002}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> arguments{"--grit", "twobanks.png", "-gt", "-gB4",
                                           "-mLf",   "-ftb",         "-p!"};
        arguments.insert(arguments.end(), row.flags.begin(), row.flags.end());
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Halfwords(ReadFile(folder / "twobanks.map.bin")), row.map);
    }
}

TEST_F(MapBanks, ASpriteSheetOverSeveralBanksConvertsThroughTheGritFront) {
    // butano-style karts: each sprite its own bank, the game picks it; every pixel its index's
    // low four bits, a bank's entry 0 transparent without a word.
    const RunResult run =
        Run({"--grit", "karts.png", "-gt", "-gB4", "-Mw2", "-Mh2", "-p!", "-ftb"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string tiles = ReadFile(folder / "karts.img.bin");
    ASSERT_EQ(tiles.size(), 8u * 32);
    for (int t = 0; t < 8; ++t) {
        // Sprite by sprite, each one's four tiles row by row.
        const int left = (t / 4) * 16 + (t % 2) * 8, top = (t % 4) / 2 * 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int nibble =
                    std::uint8_t(tiles[std::size_t(t * 32 + y * 4 + x / 2)]) >> (x % 2 * 4) & 15;
                ASSERT_EQ(nibble, sheet.pixelIndex(left + x, top + y) & 15)
                    << "tile " << t << " at " << x << "," << y;
            }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              4)
        << "the pictures and karts.img.bin only";
}

TEST_F(MapBanks, GritsForcedBankRefusesATrueColourPictureBeyondOneBank) {
    // grit's -pn16 -mp9 on a true-colour picture: one bank of colours, or a refusal naming the
    // tile and the counts; never a bank the conversion did not compute.
    const RunResult run =
        Run({"--grit", "twobanks-rgb.png", "-gt", "-gB4", "-mLs", "-pn16", "-mp9", "-ftb"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("30 colours besides index 0, a 4bpp map whose entries all show one "
                           "given bank at most 15; the first tile over is at (8, 0)"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "twobanks-rgb.pal.bin"));
}

} // namespace
