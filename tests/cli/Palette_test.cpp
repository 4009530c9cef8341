// lumaqc and the palette of an indexed picture: the file's entries, in its order, for bitmaps and
// tiles alike; the used colours only when asked; palettes in whole words.
#include "engine/quantize/ShownColor.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using gbakit::test::ReadFile;
using gbakit::test::RunResult;

// As lumaqc converts a colour: each channel to the nearest level the console shows.
std::uint16_t Gba(QRgb rgb) {
    return lumaq::NearestGbaColor({qRed(rgb), qGreen(rgb), qBlue(rgb)});
}

std::vector<std::uint16_t> Halfwords(const std::string& bytes) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(std::uint16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
    return out;
}

class Palettes : public ::testing::Test {
protected:
    void SetUp() override {
        // 256 entries, each a GBA colour of its own (red and green on levels the console shows);
        // the pixels use only banks 1 and 3, and index 0 (dark blue) nowhere near the top-left
        // pixel, which is entry 17.
        table.resize(256);
        for (int i = 0; i < 256; ++i)
            table[std::size_t(i)] =
                qRgb(lumaq::ShownLevel(i % 32), lumaq::ShownLevel(i / 32), 255 - i);
        QImage banks(240, 160, QImage::Format_Indexed8);
        banks.setColorTable(table);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x)
                banks.setPixel(x, y,
                               (x / 8 + y / 8) % 2 == 0 ? 17 + (x + y) % 15 : 49 + (x * y) % 15);
        banks.setPixel(239, 159, 0);
        ASSERT_TRUE(banks.save(QFile("banks.png")));

        // 17 colours as true colour: a palette of 17 entries, padded to 18.
        QImage seventeen(16, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                seventeen.setPixel(x, y,
                                   y == 7 && x == 15 ? qRgb(255, 255, 255) : qRgb(x * 16, 0, 128));
        ASSERT_TRUE(seventeen.save(QFile("seventeen.png")));
    }

    std::string File(const std::string& name) const { return folder.File(name); }
    QString QFile(const std::string& name) const { return QString::fromStdString(File(name)); }

    RunResult Run(const std::vector<std::string>& arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    gbakit::test::TempFolder folder;
    QVector<QRgb> table;
};

TEST_F(Palettes, AnIndexedPictureKeepsEveryEntryOfItsPaletteInItsOrder) {
    std::vector<std::uint16_t> file;
    for (const QRgb rgb : table)
        file.push_back(Gba(rgb));
    const QImage banks(QFile("banks.png"));
    ASSERT_EQ(banks.colorCount(), 256) << "Qt wrote the whole table";

    // Mode 4: the palette block is the file's, every pixel its own index.
    RunResult run = Run({"-m", "4", "-o", "m4.bin", "banks.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string m4 = ReadFile(folder / "m4.bin");
    ASSERT_EQ(m4.size(), 512u + 240 * 160);
    EXPECT_EQ(Halfwords(m4.substr(0, 512)), file);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            ASSERT_EQ(std::uint8_t(m4[512 + std::size_t(y * 240 + x)]), banks.pixelIndex(x, y))
                << x << ", " << y;

    // 4bpp tiles: the file's palette whole, each tile in its bank, index 0 the file's entry 0.
    run = Run({"-t", "4", "-o", "t.bin", "banks.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Halfwords(ReadFile(folder / "t.pal.bin")), file);
    const std::vector<std::uint16_t> map = Halfwords(ReadFile(folder / "t.map.bin"));
    EXPECT_EQ(map[0] >> 12, 1);
    EXPECT_EQ(map[1] >> 12, 3);

    // grit's -ps16 -pn16 (bank 1 alone) and -ps16 -pe21: five entries and a zero for a whole
    // word.
    for (const auto& [range, count] : {std::pair{"16:31", 16}, {"16:20", 5}}) {
        SCOPED_TRACE(range);
        run = Run({"-t", "4", "--palette-range", range, "-o", "r.bin", "banks.png"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::uint16_t> expected(file.begin() + 16, file.begin() + 16 + count);
        if (expected.size() % 2 != 0)
            expected.push_back(0);
        EXPECT_EQ(Halfwords(ReadFile(folder / "r.pal.bin")), expected);
    }

    // A sheet of 8x8 sprites keeps each tile's bank, and says which.
    run = Run({"-t", "4", "--sprite", "8x8", "-f", "c", "-H", "-n", "sheet", "banks.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string header = ReadFile(folder / "banks.h");
    EXPECT_NE(header.find("extern const unsigned char sheetTileBanks[600];"), std::string::npos)
        << header;
    EXPECT_NE(ReadFile(folder / "banks.c").find("0x01,0x03,0x01,0x03"), std::string::npos);

    // 8bpp tiles alike.
    run = Run({"-t", "8", "--map", "none", "-o", "e.bin", "banks.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Halfwords(ReadFile(folder / "e.pal.bin")), file);
    EXPECT_EQ(std::uint8_t(ReadFile(folder / "e.img.bin")[0]), banks.pixelIndex(0, 0));
}

TEST_F(Palettes, UsedEntriesOnlyWhenAskedAndTheTransparentColourWhenGiven) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::size_t entries;
        std::uint16_t first;
    };
    const std::vector<Case> cases = {
        {"the file's entry 0 is index 0", {}, 256, Gba(table[0])},
        {"--palette used: the colours shown, ascending, the top-left pixel's first",
         {"--palette", "used"},
         1 + 2 * 15 + 1,
         Gba(table[17])},
        {"--transparent: the given colour is index 0, the rest indexed anew",
         {"--transparent", "FF00FF"},
         1 + 2 * 15 + 1,
         0x7C1F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"-t", "8", "-o", "p.bin", "banks.png"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::uint16_t> palette = Halfwords(ReadFile(folder / "p.pal.bin"));
        EXPECT_EQ(palette.size(), c.entries + c.entries % 2);
        ASSERT_FALSE(palette.empty());
        EXPECT_EQ(palette[0], c.first);
    }
}

TEST_F(Palettes, APaletteIsAWholeNumberOfWords) {
    const RunResult run = Run({"-t", "8", "-f", "c", "-H", "seventeen.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string header = ReadFile(folder / "seventeen.h");
    // 17 colours: index 0 and 16 others; one zero entry more makes 36 bytes.
    EXPECT_NE(header.find("extern const unsigned short seventeenPal[18];"), std::string::npos)
        << header;
    EXPECT_NE(header.find("#define seventeenPalLen 36"), std::string::npos);
}

TEST_F(Palettes, PicturesOfTheSameColoursGetTheSamePaletteWhereverTheColoursAre) {
    // The same 20 colours, the second picture drawn right to left and bottom up.
    QImage forward(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            forward.setPixel(x, y, qRgb((x / 12) * 12, 64, (y / 80) * 128));
    ASSERT_TRUE(forward.save(QFile("forward.png")));
    ASSERT_TRUE(forward.mirrored(true, true).save(QFile("backward.png")));
    const auto palette = [this](const char* picture, bool window) {
        std::vector<std::string> arguments{"-m", "4", "-o", "m4.bin", picture};
        if (window)
            arguments.push_back("--window");
        const RunResult run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadFile(folder / "m4.bin").substr(0, 512);
    };
    EXPECT_EQ(palette("forward.png", false), palette("backward.png", false));
    // The window's palette follows the colours' first appearance.
    EXPECT_NE(palette("forward.png", true), palette("backward.png", true));
}

TEST_F(Palettes, AdjustedColoursCannotKeepTheFilesPalette) {
    RunResult run = Run({"-m", "4", "-b", "3", "-o", "m4.bin", "banks.png"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "lumaqc: banks.png: warning: the file's palette is not kept: the "
                       "adjustments change its colours\n");
    run = Run({"-m", "4", "-b", "3", "--palette", "file", "-o", "m4.bin", "banks.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "lumaqc: banks.png: the file's palette cannot be kept: the adjustments "
                       "change its colours\n");
    run = Run({"-m", "4", "-b", "3", "--palette", "used", "-o", "m4.bin", "banks.png"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
}

TEST_F(Palettes, FileRefusesAPictureWithoutAPaletteOfItsOwn) {
    const RunResult run = Run({"-t", "8", "--palette", "file", "-f", "c", "seventeen.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "lumaqc: seventeen.png: the file's palette cannot be kept: the picture has "
                       "no palette of its own\n");
}

} // namespace
