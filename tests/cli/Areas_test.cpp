// lumaqc on pictures of any size and on parts of them: bitmaps as large as the picture or the
// area, tiles of an area, and a picture's palette alone.
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::RunResult;

// Channels of the form k << 3 | k >> 2 show on the GBA, and in the preview, exactly as drawn.
QRgb Shown(int r, int g, int b) {
    const auto level = [](int k) { return (k % 32) << 3 | (k % 32) >> 2; };
    return qRgb(level(r), level(g), level(b));
}

class Areas : public ::testing::Test {
protected:
    void SetUp() override {
        // Every 8x8 tile of its own colours, 64x48: 48 tiles.
        QImage grid(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                grid.setPixel(x, y, Shown(x / 8 * 4 + (x % 2), y / 8 * 5 + (y % 2), x / 8 + y / 8));
        ASSERT_TRUE(grid.save(File("grid.png")));
        // A 144x32 picture of 40 colours as a palette PNG.
        QImage sheet(144, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 144; ++x)
                sheet.setPixel(x, y, Shown(x / 16, y / 8 * 3, (x + y) % 2));
        ASSERT_TRUE(sheet.convertToFormat(QImage::Format_Indexed8).save(File("sheet.png")));
        pictures = FolderNames(folder.path());
    }

    QString File(const std::string& name) const {
        return QString::fromStdString(folder.File(name));
    }

    RunResult Run(const std::vector<std::string>& arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    gbakit::test::TempFolder folder;
    std::set<std::string> pictures;
};

TEST_F(Areas, A144By32Mode4BitmapIsThePicturesSize) {
    RunResult run = Run({"-m", "4", "-f", "c", "-H", "-n", "sheet", "sheet.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string header = ReadFile(folder / "sheet.h");
    for (const char* line :
         {"#define sheetWidth 144\n", "#define sheetHeight 32\n", "#define sheetBitmapLen 4608\n",
          "extern const unsigned int sheetBitmap[1152];"})
        EXPECT_NE(header.find(line), std::string::npos) << line;

    run = Run({"-m", "4", "-o", "sheet.bin", "sheet.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = ReadFile(folder / "sheet.bin");
    ASSERT_EQ(bytes.size(), 512u + 144 * 32);
    const QImage sheet(File("sheet.png"));
    for (int y = 0; y < 32; y += 3)
        for (int x = 0; x < 144; x += 5) {
            const auto index = std::uint8_t(bytes[512 + std::size_t(y * 144 + x)]);
            const QRgb rgb = sheet.pixel(x, y);
            const int gba = std::uint8_t(bytes[2 * index]) | std::uint8_t(bytes[2 * index + 1])
                                                                 << 8;
            ASSERT_EQ(gba, qRed(rgb) >> 3 | (qGreen(rgb) >> 3) << 5 | (qBlue(rgb) >> 3) << 10)
                << x << ", " << y;
        }
}

TEST_F(Areas, AnAreaAtEachEdgeConvertsJustThoseColours) {
    const QImage grid = QImage(File("grid.png")).convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char* area;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"0,0,16,8", {"-t", "4", "-o", "a.bin"}},
        {"48,0,16,16", {"-t", "8", "--map", "none", "-o", "a.bin"}},
        {"0,40,64,8", {"-t", "4", "--map-layout", "flat", "-o", "a.bin"}},
        {"56,40,8,8", {"-t", "8", "--sprite", "8x8", "-o", "a.bin"}},
        {"0,0,64,48", {"-t", "4", "-o", "a.bin"}},
        {"3,5,61,43", {"-m", "3", "-o", "a.bin"}},
        {"63,47,1,1", {"-m", "4", "-f", "s", "-o", "a.s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--area", c.area, "--preview", "a.png", "grid.png"});
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(c.area, "%d,%d,%d,%d", &x, &y, &width, &height), 4);
        EXPECT_EQ(QImage(File("a.png")).convertToFormat(QImage::Format_RGB32),
                  grid.copy(x, y, width, height));
        for (const std::string& name : FolderNames(folder.path()))
            if (!pictures.count(name))
                std::filesystem::remove(folder / name);
    }
}

TEST_F(Areas, TilesColumnByColumnShowThePictureAsItIs) {
    // The preview is drawn from the written tiles and map, so it proves the order round trips.
    const QImage grid = QImage(File("grid.png")).convertToFormat(QImage::Format_RGB32);
    const std::vector<std::vector<std::string>> layouts = {
        {"-t", "8", "--map", "none"},
        {"-t", "8", "--map", "regular", "--map-layout", "flat"},
        {"-t", "8", "--sprite", "16x8"},
        {"-t", "8", "--metatile", "2x3"},
    };
    for (const std::vector<std::string>& layout : layouts) {
        SCOPED_TRACE(layout[3]);
        std::vector<std::string> arguments = layout;
        arguments.insert(arguments.end(), {"--tile-order", "columns", "-f", "bin", "-o", "t.bin",
                                           "--preview", "a.png", "grid.png"});
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(QImage(File("a.png")).convertToFormat(QImage::Format_RGB32), grid);
    }
    // Without a map, tile (x, y) of the 8 across and 6 down is written where row by row writes
    // tile (y, x) of a picture 6 across.
    ASSERT_EQ(Run({"-t", "8", "--map", "none", "--tile-order", "columns", "-f", "bin", "-o",
                   "rows.bin", "grid.png"})
                  .exitCode,
              0);
    ASSERT_EQ(
        Run({"-t", "8", "--map", "none", "-f", "bin", "-o", "plain.bin", "grid.png"}).exitCode, 0);
    const std::string columns = ReadFile(folder / "rows.img.bin");
    const std::string rows = ReadFile(folder / "plain.img.bin");
    ASSERT_EQ(columns.size(), 48u * 64u);
    ASSERT_EQ(rows.size(), columns.size());
    for (int tx = 0; tx < 8; ++tx)
        for (int ty = 0; ty < 6; ++ty)
            EXPECT_EQ(columns.substr(std::size_t(tx * 6 + ty) * 64, 64),
                      rows.substr(std::size_t(ty * 8 + tx) * 64, 64))
                << tx << "," << ty;
    const RunResult screenblocks = Run({"-t", "4", "--tile-order", "columns", "grid.png"});
    EXPECT_EQ(screenblocks.exitCode, 2);
    EXPECT_NE(screenblocks.err.find("--tile-order columns goes with a flat or affine map, or "
                                    "none: screenblocks are read row by row"),
              std::string::npos)
        << screenblocks.err;
}

TEST_F(Areas, AnAreaOutsideThePictureFailsInOneLine) {
    for (const auto& [options, area] :
         {std::pair{std::vector<std::string>{"-t", "4"}, "60,0,8,8"}, {{"-m", "3"}, "0,8,64,48"}}) {
        SCOPED_TRACE(area);
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-f", "c", "--area", area, "grid.png"});
        const RunResult run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("grid.png: the area "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("does not lie within the 64x48 picture\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(FolderNames(folder.path()), pictures);
    }
}

TEST_F(Areas, PaletteOnlyWritesJustThePalette) {
    RunResult run = Run({"--palette-only", "-n", "shared", "sheet.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string header = ReadFile(folder / "sheet.h");
    EXPECT_NE(header.find("extern const unsigned short sharedPal["), std::string::npos) << header;
    EXPECT_EQ(header.find("Bitmap"), std::string::npos) << header;
    EXPECT_EQ(header.find("Tiles"), std::string::npos) << header;

    run = Run({"--palette-only", "-t", "8", "-f", "bin", "-o", "p.bin", "sheet.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage sheet(File("sheet.png"));
    std::set<std::string> written = FolderNames(folder.path());
    for (const std::string& name : pictures)
        written.erase(name);
    EXPECT_EQ(written, (std::set<std::string>{"sheet.s", "sheet.h", "p.pal.bin"}));
    // The file's palette, whole, as the tiles take it; an even number of entries already.
    ASSERT_EQ(sheet.colorCount() % 2, 0);
    EXPECT_EQ(ReadFile(folder / "p.pal.bin").size(), 2u * std::size_t(sheet.colorCount()));
}

// Numbers that would overflow a sum, and rectangles past the limits, are usage errors before any
// picture is read; the limit of 1024 is the area's, so a wider picture can still be cut.
TEST_F(Areas, TheAreaIsCheckedWithoutOverflowAndMayComeFromAWidePicture) {
    for (const char* area : {"0,9223372036854710272,16,65536", "9223372036854775800,0,8,1",
                             "0,0,8,9223372036854775807", "-8,0,8,8", "0,0,1032,8", "4090,0,8,8",
                             "0,0,8", "0,0,8,8,"}) {
        SCOPED_TRACE(area);
        const RunResult run = Run({"-m", "3", "-f", "c", "--area", area, "grid.png"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(
            run.err.starts_with("lumaqc: invalid value '" + std::string(area) + "' for --area"))
            << run.err;
        EXPECT_EQ(FolderNames(folder.path()), pictures);
    }
    // 1,600 pixels wide: the area at its right end is one of the grid's tiles.
    QImage wide(1600, 48, QImage::Format_RGB32);
    wide.fill(Qt::black);
    const QImage grid(File("grid.png"));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            wide.setPixel(1536 + x, y, grid.pixel(x, y));
    ASSERT_TRUE(wide.save(File("wide.png")));
    RunResult run =
        Run({"-m", "3", "-f", "bin", "--area", "1536,0,64,48", "-o", "cut.bin", "wide.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Run({"-m", "3", "-f", "bin", "-o", "whole.bin", "grid.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(folder / "cut.bin"), ReadFile(folder / "whole.bin"));
}

} // namespace
