// lumaqc started as grit: grit's line and option files through the real program, the arrays
// checked against what grit's documentation says it writes.
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using gbakit::test::ReadFile;
using gbakit::test::RunResult;
using gbakit::test::WriteFile;

constexpr int TilesAcross = 8;
constexpr int TilesDown = 4;

std::vector<std::uint16_t> Halfwords(const std::string& bytes) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(std::uint16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
    return out;
}

std::uint16_t Gba(QRgb rgb) {
    return std::uint16_t(qRed(rgb) >> 3 | (qGreen(rgb) >> 3) << 5 | (qBlue(rgb) >> 3) << 10);
}

class GritFront : public ::testing::Test {
protected:
    void SetUp() override {
        // 64x32 of solid tiles in four colours, entries 1..4 of a 16-entry palette stored as 8-bit
        // indices, so grit writes 256 entries; tile (x, y) has entry 1 + (x + y) % 4. grit's
        // reduction keeps a blank tile 0 before the picture's, so a flat map of the four distinct
        // tiles reads 1 + (x + y) % 4.
        for (int i = 0; i < 16; ++i)
            table.push_back(qRgb(i * 16, 255 - i * 16, (i * 40) % 256));
        QImage picture(TilesAcross * 8, TilesDown * 8, QImage::Format_Indexed8);
        picture.setColorTable(table);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, 1 + (x / 8 + y / 8) % 4);
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("bg.png"))));
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("other.png"))));
        WriteFile(folder / "bg.grit", "# the background\n-gt -gB4  # 16 colours\n-mR4 -mLf\n");
        std::filesystem::create_symlink(LUMAQC_PATH, folder / "grit");
    }

    RunResult Grit(const std::vector<std::string>& arguments) {
        return gbakit::test::RunProgram((folder / "grit").string(), arguments, folder.path());
    }

    gbakit::test::TempFolder folder;
    QVector<QRgb> table;
};

TEST_F(GritFront, TheOptionFileBesideThePictureGivesGritsArrays) {
    const RunResult run = Grit({"bg.png", "-ftb", "-obg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The blank tile and four distinct 4bpp tiles of 32 bytes; a flat map of 8x4 entries; the
    // file's 16 entries, then grit's grey ramp (entry i is i,i,i) up to the 256 its 8-bit indices
    // address.
    const std::string tiles = ReadFile(folder / "bg.img.bin");
    ASSERT_EQ(tiles.size(), 5u * 32u);
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(std::uint8_t(tiles[std::size_t(t * 32)]), t * 0x11) << t;
    const std::vector<std::uint16_t> map = Halfwords(ReadFile(folder / "bg.map.bin"));
    ASSERT_EQ(map.size(), std::size_t(TilesAcross * TilesDown));
    for (int y = 0; y < TilesDown; ++y)
        for (int x = 0; x < TilesAcross; ++x)
            EXPECT_EQ(map[std::size_t(y * TilesAcross + x)], 1 + (x + y) % 4) << x << "," << y;
    const std::vector<std::uint16_t> palette = Halfwords(ReadFile(folder / "bg.pal.bin"));
    ASSERT_EQ(palette.size(), 256u);
    for (std::size_t i = 0; i < palette.size(); ++i)
        EXPECT_EQ(palette[i], i < 16 ? Gba(table[int(i)]) : Gba(qRgb(int(i), int(i), int(i)))) << i;
}

TEST_F(GritFront, TheCommandLineWinsOverTheOptionFile) {
    ASSERT_EQ(Grit({"bg.png", "-ftb", "-obg", "-mLs"}).exitCode, 0);
    // One 32x32 screenblock instead of the file's flat map.
    EXPECT_EQ(ReadFile(folder / "bg.map.bin").size(), 32u * 32u * 2u);
}

TEST_F(GritFront, HeaderNamesTypesAndLengthsAreGrits) {
    struct Line {
        const char* what;
        std::vector<std::string> arguments;
        std::string header;
        std::vector<std::string> declarations;
    };
    const std::vector<Line> lines = {
        {"the template's rule",
         {"bg.png", "-fts", "-obg"},
         "bg.h",
         {"extern const unsigned int bgTiles[40];", "#define bgTilesLen 160",
          "extern const unsigned short bgMap[32];", "#define bgMapLen 64",
          "extern const unsigned short bgPal[256];", "#define bgPalLen 512"}},
        {"-s names the arrays, -o's extension the type",
         {"bg.png", "-oout/level.c", "-s", "level1"},
         "out/level.h",
         {"extern const unsigned int level1Tiles[40];",
          "extern const unsigned short level1Pal[256];"}},
        {"-ff replaces the picture's option file: a Mode 4 bitmap",
         {"other.png", "-ftc", "-ff", "mode4.grit"},
         "other.h",
         {"extern const unsigned int otherBitmap[512];", "#define otherBitmapLen 2048",
          "extern const unsigned short otherPal[256];"}},
        {"an affine map of bytes declared in halfwords, as grit declares it",
         {"affine.png", "-gB8", "-mLa", "-ftc"},
         "affine.h",
         {"extern const unsigned short affineMap[128];", "#define affineMapLen 256"}},
        {"and in bytes with -mu8",
         {"affine.png", "-gB8", "-mLa", "-mu8", "-ftc", "-oaffine8"},
         "affine8.h",
         {"extern const unsigned char affine8Map[256];", "#define affine8MapLen 256"}},
    };
    QImage affine(128, 128, QImage::Format_Indexed8);
    affine.setColorTable(table);
    affine.fill(1);
    ASSERT_TRUE(affine.save(QString::fromStdString(folder.File("affine.png"))));
    WriteFile(folder / "mode4.grit", "-gb -gB8\n");
    for (const Line& line : lines) {
        SCOPED_TRACE(line.what);
        const RunResult run = Grit(line.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string header = ReadFile(folder / line.header);
        for (const std::string& declaration : line.declarations)
            EXPECT_NE(header.find(declaration), std::string::npos) << declaration << "\n" << header;
    }
}

TEST_F(GritFront, MetatilesKeepEachBlocksTilesTogether) {
    // 6x2 tiles, each a solid entry of its own: 1 + its number in reading order.
    QImage sheet(48, 16, QImage::Format_Indexed8);
    sheet.setColorTable(table);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, y, 1 + (y / 8) * 6 + x / 8);
    ASSERT_TRUE(sheet.save(QString::fromStdString(folder.File("sheet.png"))));
    // 3x2 tiles is no size the hardware draws: grit's own metatiles.
    const RunResult run = Grit({"sheet.png", "-gB4", "-Mw3", "-Mh2", "-ftb"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string tiles = ReadFile(folder / "sheet.img.bin");
    ASSERT_EQ(tiles.size(), 12u * 32u);
    const int order[] = {0, 1, 2, 6, 7, 8, 3, 4, 5, 9, 10, 11};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(std::uint8_t(tiles[std::size_t(i * 32)]), (1 + order[i]) * 0x11) << i;
    EXPECT_FALSE(std::filesystem::exists(folder / "sheet.map.bin"));
}

TEST_F(GritFront, WithoutReductionTheMapStillStartsFromABlankTile) {
    const RunResult run = Grit({"bg.png", "-mR!", "-ftb", "-ounreduced"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The blank tile, then each of the 32 tiles in reading order, each entry its own tile.
    const std::string tiles = ReadFile(folder / "unreduced.img.bin");
    ASSERT_EQ(tiles.size(), std::size_t(1 + TilesAcross * TilesDown) * 32u);
    EXPECT_EQ(tiles.substr(0, 32), std::string(32, '\0'));
    const std::vector<std::uint16_t> map = Halfwords(ReadFile(folder / "unreduced.map.bin"));
    ASSERT_EQ(map.size(), std::size_t(TilesAcross * TilesDown));
    for (std::size_t i = 0; i < map.size(); ++i) {
        EXPECT_EQ(map[i], i + 1) << i;
        const int x = int(i) % TilesAcross, y = int(i) / TilesAcross;
        EXPECT_EQ(std::uint8_t(tiles[(i + 1) * 32]), (1 + (x + y) % 4) * 0x11) << i;
    }
}

TEST_F(GritFront, ColumnMajorTilingTakesTilesAndEntriesDownEachColumn) {
    // bg.png's tile (x, y) is solid entry 1 + (x + y) % 4, so each column of 4 tiles shows all
    // four entries: without a map they are written column after column, and a flat map's first
    // four entries are the four distinct tiles after grit's blank one.
    struct Line {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<int> tiles; ///< each written tile's entry
        std::vector<int> map;   ///< the first entries of the map, in order
    };
    const std::vector<Line> lines = {
        {"tiles alone",
         {"bg.png", "-gB4", "-tc", "-ftb", "-ff", "plain.grit", "-ocolumns"},
         {1, 2, 3, 4, 2, 3, 4, 1, 3, 4, 1, 2},
         {}},
        {"a flat map", {"bg.png", "-tc", "-ftb", "-ocolumns"}, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 2, 3}},
        {"8x16 sprites: each one's tiles top to bottom, then the next one below",
         {"bg.png", "-gB4", "-tc", "-Mw1", "-Mh2", "-ftb", "-ff", "plain.grit", "-ocolumns"},
         {1, 2, 3, 4, 2, 3, 4, 1},
         {}},
    };
    WriteFile(folder / "plain.grit", "-gt\n");
    for (const Line& line : lines) {
        SCOPED_TRACE(line.what);
        const RunResult run = Grit(line.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string tiles = ReadFile(folder / "columns.img.bin");
        ASSERT_GE(tiles.size(), line.tiles.size() * 32u);
        for (std::size_t t = 0; t < line.tiles.size(); ++t)
            EXPECT_EQ(std::uint8_t(tiles[t * 32]), line.tiles[t] * 0x11) << t;
        const std::vector<std::uint16_t> map = Halfwords(ReadFile(folder / "columns.map.bin"));
        ASSERT_GE(map.size(), line.map.size());
        for (std::size_t i = 0; i < line.map.size(); ++i)
            EXPECT_EQ(map[i], line.map[i]) << i;
        if (!line.map.empty()) {
            // Every entry, read down each column, is its tile's colour.
            ASSERT_EQ(map.size(), std::size_t(TilesAcross * TilesDown));
            for (int x = 0; x < TilesAcross; ++x)
                for (int y = 0; y < TilesDown; ++y)
                    EXPECT_EQ(
                        std::uint8_t(
                            tiles[std::size_t(map[std::size_t(x * TilesDown + y)] & 0x3FF) * 32]),
                        (1 + (x + y) % 4) * 0x11)
                        << x << "," << y;
        }
        for (const char* file : {"columns.img.bin", "columns.map.bin", "columns.pal.bin"})
            std::filesystem::remove(folder / file);
    }
    const RunResult screenblocks = Grit({"bg.png", "-tc", "-mLs", "-ftb"});
    EXPECT_EQ(screenblocks.exitCode, 1);
    EXPECT_EQ(screenblocks.err, "lumaqc: bg.png: grit's -tc with -mLs (a screenblock map column "
                                "by column) is not supported by lumaqc: give -mLf\n");
}

TEST_F(GritFront, ATransparentPaletteIndexTradesPlacesWithEntryZero) {
    const RunResult run = Grit({"bg.png", "-pT2", "-ftb", "-oswapped"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::uint16_t> palette = Halfwords(ReadFile(folder / "swapped.pal.bin"));
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette[0], Gba(table[2]));
    EXPECT_EQ(palette[2], Gba(table[0]));
    EXPECT_EQ(palette[1], Gba(table[1]));
    // After the blank tile, the first two in reading order were entries 1 and 2: entry 2's
    // pixels are now 0, so that tile is the blank one and the next is entry 3's.
    const std::string tiles = ReadFile(folder / "swapped.img.bin");
    ASSERT_EQ(tiles.size(), 4u * 32u);
    EXPECT_EQ(std::uint8_t(tiles[32]), 0x11);
    EXPECT_EQ(std::uint8_t(tiles[64]), 0x33);
}

TEST_F(GritFront, AMapOfMetatilesIsGritsMetaTilesAndMetaMap) {
    // 4x2 metatiles of 2x2 tiles, of three kinds: A B A C / B C C A. Kind A is one colour, B has
    // its top row equal to its bottom row, C four different tiles.
    const int kinds[] = {0, 1, 0, 2, 1, 2, 2, 0};
    QImage sheet(64, 32, QImage::Format_Indexed8);
    sheet.setColorTable(table);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const int kind = kinds[(y / 16) * 4 + x / 16];
            const int tx = (x / 8) % 2, ty = (y / 8) % 2;
            sheet.setPixel(x, y, kind == 0 ? 1 : kind == 1 ? 2 + tx : 4 + tx + 2 * ty);
        }
    ASSERT_TRUE(sheet.save(QString::fromStdString(folder.File("meta.png"))));
    const RunResult run = Grit({"meta.png", "-gB4", "-Mw2", "-Mh2", "-mR4", "-ftc"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string header = ReadFile(folder / "meta.h");
    // The blank metatile, then A, B and C; the blank tile, then A's, B's two and C's four.
    for (const char* declaration : {"extern const unsigned int metaTiles[64];",
                                    "extern const unsigned short metaMetaTiles[16];",
                                    "extern const unsigned short metaMetaMap[8];"})
        EXPECT_NE(header.find(declaration), std::string::npos) << declaration << "\n" << header;
    const std::string source = ReadFile(folder / "meta.c");
    EXPECT_NE(source.find("0x0000,0x0000,0x0000,0x0000,0x0001,0x0001,0x0001,0x0001,0x0002,0x0003,"
                          "0x0002,0x0003,0x0004,0x0005,0x0006,0x0007,"),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("0x0001,0x0002,0x0001,0x0003,0x0002,0x0003,0x0003,0x0001,"),
              std::string::npos)
        << source;
}

TEST_F(GritFront, NoPaletteWritesNoPaletteArray) {
    const RunResult run = Grit({"bg.png", "-p!", "-ftc", "-onopal"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string header = ReadFile(folder / "nopal.h");
    EXPECT_NE(header.find("nopalTiles"), std::string::npos);
    EXPECT_EQ(header.find("nopalPal["), std::string::npos);
    EXPECT_EQ(header.find("nopalPalLen"), std::string::npos);
    ASSERT_EQ(Grit({"bg.png", "-p!", "-ftb", "-onopal"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "nopal.img.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder / "nopal.pal.bin"));
}

TEST_F(GritFront, BitmapsAsBinaryAreGritsImageAndPaletteFiles) {
    ASSERT_EQ(Grit({"other.png", "-gb", "-gB8", "-ftb", "-om4"}).exitCode, 0);
    // The 64x32 pixels' indices as drawn, and the 256 entries of an 8-bit file's palette.
    const std::string pixels = ReadFile(folder / "m4.img.bin");
    ASSERT_EQ(pixels.size(), std::size_t(TilesAcross * 8 * TilesDown * 8));
    for (int y = 0; y < TilesDown * 8; ++y)
        for (int x = 0; x < TilesAcross * 8; ++x)
            ASSERT_EQ(std::uint8_t(pixels[std::size_t(y * TilesAcross * 8 + x)]),
                      1 + (x / 8 + y / 8) % 4)
                << x << "," << y;
    const std::vector<std::uint16_t> palette = Halfwords(ReadFile(folder / "m4.pal.bin"));
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette[4], Gba(table[4]));
    EXPECT_FALSE(std::filesystem::exists(folder / "m4.bin"));

    // Mode 3 has no palette: its 16-bit pixels alone.
    ASSERT_EQ(Grit({"other.png", "-gb", "-gB16", "-ftb", "-om3"}).exitCode, 0);
    const std::vector<std::uint16_t> colours = Halfwords(ReadFile(folder / "m3.img.bin"));
    ASSERT_EQ(colours.size(), std::size_t(TilesAcross * 8 * TilesDown * 8));
    EXPECT_EQ(colours[0], Gba(table[1]));
    EXPECT_EQ(colours[8], Gba(table[2]));
    EXPECT_FALSE(std::filesystem::exists(folder / "m3.pal.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder / "m3.bin"));
}

TEST_F(GritFront, TheSameLineAfterGritOrUnderGritsName) {
    const RunResult named = Grit({"bg.png", "-ftc", "-oa"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    const std::string a = ReadFile(folder / "a.c");
    ASSERT_NE(a.find("aTiles"), std::string::npos);
    std::filesystem::remove(folder / "a.c");
    const RunResult flagged =
        gbakit::test::RunProgram(LUMAQC_PATH, {"--grit", "bg.png", "-ftc", "-oa"}, folder.path());
    ASSERT_EQ(flagged.exitCode, 0) << flagged.err;
    EXPECT_EQ(ReadFile(folder / "a.c"), a);
}

TEST_F(GritFront, AnUnsupportedFlagFailsItsPictureWithOneLine) {
    const RunResult run = Grit({"bg.png", "other.png", "-ftc", "-gS"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "lumaqc: bg.png: grit's -gS (shared tile sets) is not supported by "
                       "lumaqc\nlumaqc: other.png: grit's -gS (shared tile sets) is not "
                       "supported by lumaqc\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "bg.c"));
}

TEST_F(GritFront, OnePictureFailingLeavesTheOthersConverted) {
    WriteFile(folder / "other.grit", "-gt -gB4 -pS\n");
    const RunResult run = Grit({"other.png", "bg.png", "-ftc"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "lumaqc: other.png: grit's -pS (shared palettes) is not supported by lumaqc\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "bg.c"));
    EXPECT_TRUE(std::filesystem::exists(folder / "bg.h"));
}

TEST_F(GritFront, GritsOwnRulesForItsLine) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> lines = {
        {{"bg.png", "other.png", "-oall.s"},
         "lumaqc: bg.png: grit's -o with several pictures needs -fa (appending), which lumaqc "
         "does not support\nlumaqc: other.png: grit's -o with several pictures needs -fa "
         "(appending), which lumaqc does not support\n"},
        {{"-gB4", "bg.png"},
         "lumaqc: no pictures: grit's line starts with them, before its flags\n"},
        {{"bg.png", "-ff", "missing.grit"},
         "lumaqc: bg.png: cannot read the option file missing.grit: No such file or "
         "directory\n"},
        {{"nothing.png", "-gB4"}, "lumaqc: nothing.png: No such file or directory\n"},
    };
    for (const auto& [arguments, message] : lines) {
        SCOPED_TRACE(message);
        const RunResult run = Grit(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, message);
    }
    const RunResult help = Grit({});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: grit PICTURE... [FLAGS]"), std::string::npos);
}

// Option files that are no plain files of flags: refused in one line, never waited on or read
// whole, and the picture left unconverted.
TEST_F(GritFront, OptionFilesThatAreNoFilesOfFlagsAreRefused) {
    namespace fs = std::filesystem;
    fs::remove(folder / "bg.grit");
    ASSERT_EQ(mkfifo(folder.File("bg.grit").c_str(), 0600), 0);
    fs::create_directory(folder / "flags");
    std::ofstream(folder / "big.grit").close();
    fs::resize_file(folder / "big.grit", 300u << 20); // sparse: its size costs no disk
    WriteFile(folder / "nul.grit", std::string("-gt -oout\0.s\n", 13));
    WriteFile(folder / "out.grit", "-gt -oall.s\n");
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"bg.png", "-ftc"}, "bg.png: the option file bg.grit is not a regular file"},
        {{"other.png", "-ff", "flags"}, "other.png: the option file flags is not a regular file"},
        {{"other.png", "-ff", "/dev/zero"},
         "other.png: the option file /dev/zero is not a regular file"},
        {{"other.png", "-ff", "big.grit"},
         "other.png: the option file big.grit is larger than 1 MiB"},
        {{"other.png", "-ff", "nul.grit"},
         "other.png: the option file nul.grit contains a NUL byte"},
        {{"other.png", "bg.png", "-ff", "out.grit"},
         "other.png: grit's -o with several pictures needs -fa (appending), which lumaqc does "
         "not support\nlumaqc: bg.png: grit's -o with several pictures needs -fa (appending), "
         "which lumaqc does not support"},
    };
    const std::set<std::string> before = gbakit::test::FolderNames(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult run = Grit(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "lumaqc: " + c.err + "\n");
        EXPECT_EQ(gbakit::test::FolderNames(folder.path()), before);
    }
}

} // namespace
