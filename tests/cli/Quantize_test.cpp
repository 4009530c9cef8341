// lumaqc's colour reduction as the command line reaches it: what each option lets the written
// palette and tiles hold, index 0 left to transparency, the same bytes every run, and refusals.
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using gbakit::test::ReadFile;
using gbakit::test::RunResult;

class Quantize : public ::testing::Test {
protected:
    void SetUp() override {
        // Smooth gradients with a ripple: thousands of colours, as a photo has.
        QImage photo(240, 160, QImage::Format_RGB32);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x) {
                const int ripple = int(30 * std::sin(x * 0.21) * std::cos(y * 0.17));
                photo.setPixel(x, y,
                               qRgb(std::clamp(x + ripple, 0, 255),
                                    std::clamp(y + 40 - ripple, 0, 255), (x * y / 16) % 256));
            }
        ASSERT_TRUE(photo.save(QString::fromStdString(folder.File("photo.png"))));
        // A sheet of two 32x32 frames: many colours inside, fully transparent around.
        QImage sheet(64, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const int dx = x % 32 - 16, dy = y - 16;
                sheet.setPixel(x, y,
                               dx * dx + dy * dy < 140
                                   ? qRgba(100 + dx * 9, 120 + dy * 8, x * 3, 255)
                                   : qRgba(255, 0, 255, 0));
            }
        ASSERT_TRUE(sheet.save(QString::fromStdString(folder.File("sheet.png"))));
        // Eight colours in blocks: fits every format.
        QImage few(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                few.setPixel(x, y, qRgb((x / 32) * 200, (y / 32) * 200, ((x + y) / 8 % 2) * 96));
        ASSERT_TRUE(few.save(QString::fromStdString(folder.File("few.png"))));
        ASSERT_TRUE(few.scaled(240, 160).save(QString::fromStdString(folder.File("framed.png"))));
    }

    RunResult Run(const std::vector<std::string>& arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    std::size_t Size(const std::string& name) { return ReadFile(folder.File(name)).size(); }

    gbakit::test::TempFolder folder;
};

TEST_F(Quantize, EachLimitHoldsInTheWrittenDataAndEveryRunWritesTheSameBytes) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* data;    ///< the file whose size is bounded
        std::size_t most;    ///< its largest size in bytes
        const char* palette; ///< the palette file, bounded too
        std::size_t paletteMost;
    };
    const std::vector<Case> cases = {
        {"Mode 4 takes a photo",
         {"-m", "4", "--quantize", "-o", "a.bin", "photo.png"},
         "a.bin",
         512 + 38400,
         "a.bin",
         512 + 38400},
        {"Mode 4 with 16 colours",
         {"-m", "4", "--colors", "16", "-o", "a.bin", "photo.png"},
         "a.bin",
         512 + 38400,
         "a.bin",
         512 + 38400},
        {"4bpp over 16 banks",
         {"-t", "4", "--quantize", "-o", "a.bin", "photo.png"},
         "a.img.bin",
         600 * 32,
         "a.pal.bin",
         16 * 32},
        {"4bpp over 4 banks, diffused",
         {"-t", "4", "--banks", "4", "-d", "diffuse", "-o", "a.bin", "photo.png"},
         "a.img.bin",
         600 * 32,
         "a.pal.bin",
         4 * 32},
        {"8bpp in 16 colours, ordered",
         {"-t", "8", "--colors", "16", "-d", "ordered", "-o", "a.bin", "photo.png"},
         "a.img.bin",
         600 * 64,
         "a.pal.bin",
         18 * 2}, // 17 entries, padded to whole words
        {"at most 100 tiles",
         {"-t", "4", "--quantize", "--max-tiles", "100", "-o", "a.bin", "photo.png"},
         "a.img.bin",
         100 * 32,
         "a.pal.bin",
         16 * 32},
        {"a sheet in one bank",
         {"-t", "4", "--sprite", "32x32", "--banks", "1", "-o", "a.bin", "sheet.png"},
         "a.img.bin",
         32 * 32,
         "a.pal.bin",
         16 * 2},
        {"unmapped tiles over two banks",
         {"-t", "4", "--map", "none", "--banks", "2", "-o", "a.bin", "photo.png"},
         "a.img.bin",
         600 * 32,
         "a.pal.bin",
         2 * 16 * 2},
        {"a sheet of two frames in a bank each at most",
         {"-t", "4", "--sprite", "32x32", "--quantize", "-o", "a.bin", "sheet.png"},
         "a.img.bin",
         32 * 32,
         "a.pal.bin",
         2 * 16 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult first = Run(c.arguments);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        EXPECT_LE(Size(c.data), c.most);
        EXPECT_LE(Size(c.palette), c.paletteMost);
        const std::string data = ReadFile(folder.File(c.data));
        const std::string palette = ReadFile(folder.File(c.palette));
        ASSERT_EQ(Run(c.arguments).exitCode, 0);
        EXPECT_EQ(ReadFile(folder.File(c.data)), data);
        EXPECT_EQ(ReadFile(folder.File(c.palette)), palette);
    }
    // Without the option the photo is refused as before.
    const RunResult refused = Run({"-m", "4", "-o", "b.bin", "photo.png"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("More than 256 unique colors!"), std::string::npos) << refused.err;
}

TEST_F(Quantize, APictureThatFitsIsWrittenAsWithoutTheOption) {
    for (const std::string depth : {"4", "8"}) {
        SCOPED_TRACE(depth);
        ASSERT_EQ(Run({"-t", depth, "-o", "plain.bin", "few.png"}).exitCode, 0);
        ASSERT_EQ(Run({"-t", depth, "--quantize", "-o", "reduced.bin", "few.png"}).exitCode, 0);
        for (const std::string part : {".img.bin", ".map.bin", ".pal.bin"})
            EXPECT_EQ(ReadFile(folder.File("plain" + part)),
                      ReadFile(folder.File("reduced" + part)))
                << part;
    }
    // Mode 4, as a bitmap of the picture's own size and in the 240x160 frame.
    for (const std::string picture : {"few.png", "framed.png"}) {
        SCOPED_TRACE(picture);
        ASSERT_EQ(Run({"-m", "4", "-o", "plain.bin", picture}).exitCode, 0);
        ASSERT_EQ(Run({"-m", "4", "--quantize", "-o", "reduced.bin", picture}).exitCode, 0);
        EXPECT_EQ(ReadFile(folder.File("plain.bin")), ReadFile(folder.File("reduced.bin")));
    }
}

// Index `i` of 4bpp tiles, 32 bytes each, two pixels a byte, or of 8bpp bytes.
int IndexAt(const std::string& data, int bitsPerPixel, std::size_t tile, int x, int y) {
    if (bitsPerPixel == 8)
        return std::uint8_t(data[tile * 64 + std::size_t(y * 8 + x)]);
    const auto byte = std::uint8_t(data[tile * 32 + std::size_t(y * 4 + x / 2)]);
    return x % 2 == 0 ? byte & 15 : byte >> 4;
}

TEST_F(Quantize, TransparentPixelsAloneTakeIndexZero) {
    // On the console index 0 of every bank shows what lies below: no opaque pixel may take it.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* data;
        int bitsPerPixel; ///< 0: a Mode 4 bitmap
        bool sheet;       ///< sheet.png (frames of 32x32 in a row), else the opaque photo.png
        bool sprites;     ///< the sheet's tiles frame by frame, else in reading order
    };
    const std::vector<Case> cases = {
        {"Mode 4", {"-m", "4", "--quantize", "--split-bin"}, "o.img.bin", 0, false, false},
        {"Mode 4, diffused",
         {"-m", "4", "--colors", "40", "-d", "diffuse", "--split-bin"},
         "o.img.bin",
         0,
         false,
         false},
        {"8bpp", {"-t", "8", "--quantize"}, "o.img.bin", 8, false, false},
        {"8bpp, ordered",
         {"-t", "8", "--colors", "20", "-d", "ordered"},
         "o.img.bin",
         8,
         false,
         false},
        {"4bpp over 16 banks", {"-t", "4", "--quantize"}, "o.img.bin", 4, false, false},
        {"4bpp over 4 banks, diffused",
         {"-t", "4", "--banks", "4", "-d", "diffuse"},
         "o.img.bin",
         4,
         false,
         false},
        {"tiles without a map",
         {"-t", "4", "--map", "none", "--quantize"},
         "o.img.bin",
         4,
         true,
         false},
        {"tiles without a map, diffused",
         {"-t", "4", "--map", "none", "--quantize", "-d", "diffuse"},
         "o.img.bin",
         4,
         true,
         false},
        {"sprites", {"-t", "4", "--sprite", "32x32", "--quantize"}, "o.img.bin", 4, true, true},
        {"sprites at 8bpp, ordered",
         {"-t", "8", "--sprite", "32x32", "--colors", "30", "-d", "ordered"},
         "o.img.bin",
         8,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", "o.bin", c.sheet ? "sheet.png" : "photo.png"});
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string data = ReadFile(folder.File(c.data));
        if (c.bitsPerPixel == 0) {
            ASSERT_EQ(data.size(), 240u * 160u);
            EXPECT_EQ(data.find('\0'), std::string::npos);
            continue;
        }
        if (!c.sheet) {
            // Every pixel of every tile written is opaque.
            const int tileBytes = 8 * c.bitsPerPixel;
            ASSERT_EQ(data.size() % std::size_t(tileBytes), 0u);
            for (std::size_t t = 0; t < data.size() / std::size_t(tileBytes); ++t)
                for (int i = 0; i < 64; ++i)
                    ASSERT_NE(IndexAt(data, c.bitsPerPixel, t, i % 8, i / 8), 0) << "tile " << t;
            continue;
        }
        ASSERT_EQ(data.size(), std::size_t(c.bitsPerPixel) * 8u * 32u);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::size_t tile = c.sprites
                                             ? std::size_t(x / 32 * 16 + (y / 8) * 4 + (x % 32) / 8)
                                             : std::size_t((y / 8) * 8 + x / 8);
                const int dx = x % 32 - 16, dy = y - 16;
                EXPECT_EQ(IndexAt(data, c.bitsPerPixel, tile, x % 8, y % 8) == 0,
                          dx * dx + dy * dy >= 140)
                    << x << "," << y;
            }
    }
}

TEST_F(Quantize, ABackdropIsEntryZeroOfEveryBankAndShownOnlyWhenGiven) {
    // few.png shows (200, 200, 0) in a quarter: as the backdrop it takes index 0 there.
    const std::uint16_t backdrop = 24 | 24 << 5; // level 24 shows as 198, the nearest to 200
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int bitsPerPixel;
    };
    const std::vector<Case> cases = {
        {"Mode 4", {"-m", "4", "--split-bin"}, 0},
        {"8bpp", {"-t", "8"}, 8},
        {"4bpp over banks", {"-t", "4", "--banks", "3"}, 4},
    };
    for (const Case& c : cases) {
        for (const bool given : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (given ? ", --backdrop" : ""));
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"--colors", "4", "-o", "b.bin", "few.png"});
            if (given)
                arguments.insert(arguments.end(), {"--backdrop", "C8C800"});
            const RunResult run = Run(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const std::string data = ReadFile(folder.File("b.img.bin"));
            const std::string palette = ReadFile(folder.File("b.pal.bin"));
            bool zeroShown = false;
            if (c.bitsPerPixel == 0)
                zeroShown = data.find('\0') != std::string::npos;
            else
                for (std::size_t t = 0; t < data.size() / std::size_t(8 * c.bitsPerPixel); ++t)
                    for (int i = 0; i < 64; ++i)
                        zeroShown =
                            zeroShown || IndexAt(data, c.bitsPerPixel, t, i % 8, i / 8) == 0;
            EXPECT_EQ(zeroShown, given);
            if (!given)
                continue;
            const std::size_t bankBytes = c.bitsPerPixel == 4 ? 32 : palette.size();
            for (std::size_t at = 0; at + 1 < palette.size(); at += bankBytes)
                EXPECT_EQ(std::uint8_t(palette[at]) | std::uint8_t(palette[at + 1]) << 8, backdrop)
                    << "bank " << at / 32;
        }
    }
}

TEST_F(Quantize, APreviewIsAScreenshotWithIndexZeroClearWhereItIsTransparent) {
    // Each 5-bit level k lights as k << 3 | k >> 2, as mGBA shows it: black stays black.
    ASSERT_EQ(Run({"-m", "3", "-o", "s.bin", "--preview", "shown.png", "few.png"}).exitCode, 0);
    const QImage shown(QString::fromStdString(folder.File("shown.png")));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(8, 0), qRgb(0, 0, 99));
    EXPECT_EQ(shown.pixel(40, 40), qRgb(198, 198, 0));
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool alpha;
    };
    const std::vector<Case> cases = {
        {"sprites", {"-t", "4", "--sprite", "32x32", "--quantize"}, true},
        {"tiles without a map", {"-t", "8", "--map", "none", "--quantize"}, true},
        {"a key colour", {"-t", "4", "--transparent", "FF00FF", "--quantize"}, true},
        {"a map, whose index 0 shows the backdrop", {"-t", "4", "--quantize"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", "p.bin", "--preview", "p.png", "sheet.png"});
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const QImage preview(QString::fromStdString(folder.File("p.png")));
        ASSERT_EQ(preview.size(), QSize(64, 32));
        EXPECT_EQ(preview.hasAlphaChannel(), c.alpha);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const int dx = x % 32 - 16, dy = y - 16;
                const bool clear = c.alpha && dx * dx + dy * dy >= 140;
                ASSERT_EQ(qAlpha(preview.pixel(x, y)), clear ? 0 : 255) << x << "," << y;
            }
    }
}

TEST_F(Quantize, AWidePhotoFitsTheTilesARegularMapAddresses) {
    // 512x256 of grain over a gradient: every one of its 2,048 tiles differs.
    QImage wide(512, 256, QImage::Format_RGB32);
    std::uint32_t grain = 12345;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            grain = grain * 1103515245u + 12345u;
            const int noise = int(grain >> 27) - 16;
            wide.setPixel(x, y,
                          qRgb(std::clamp(x / 2 + noise, 0, 255), std::clamp(y + noise, 0, 255),
                               std::clamp(128 + noise * 2, 0, 255)));
        }
    ASSERT_TRUE(wide.save(QString::fromStdString(folder.File("wide.png"))));
    const RunResult run = Run({"-v", "-t", "4", "--quantize", "-o", "w.bin", "wide.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE((run.out + run.err).find(" merged"), std::string::npos) << run.out << run.err;
    EXPECT_LE(Size("w.img.bin"), 1024u * 32u);
    // Every screen entry names a tile that was written.
    const std::string map = ReadFile(folder.File("w.map.bin"));
    ASSERT_EQ(map.size(), 2u * 64u * 32u);
    for (std::size_t i = 0; i < map.size(); i += 2) {
        const int tile = (std::uint8_t(map[i]) | std::uint8_t(map[i + 1]) << 8) & 0x3FF;
        ASSERT_LT(std::size_t(tile) * 32, Size("w.img.bin")) << "entry " << i / 2;
    }
}

TEST_F(Quantize, AFilePaletteThatMustStayRefusesTheReduction) {
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"-m", "4"}, std::vector<std::string>{"-t", "4"}}) {
        std::vector<std::string> arguments = form;
        arguments.insert(arguments.end(),
                         {"--quantize", "--palette", "file", "-o", "f.bin", "photo.png"});
        SCOPED_TRACE(form.front());
        const RunResult run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("the file's palette cannot be kept"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder.File("f.bin")));
    }
}

TEST_F(Quantize, VerboseTellsTheScore) {
    const RunResult run = Run({"-v", "-t", "4", "--quantize", "-o", "v.bin", "photo.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE((run.out + run.err).find("reduced, PSNR "), std::string::npos) << run.out << run.err;
}

TEST_F(Quantize, OptionsThatCannotApplyAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--colors", "0", "-m", "4"},
        {"--colors", "256", "-m", "4"},
        {"--colors", "17", "-t", "4", "--backdrop", "000000"},
        {"--backdrop", "000000", "-m", "4"},
        {"--quantize", "--backdrop", "black", "-m", "4"},
        {"--quantize", "--backdrop", "000000", "-m", "3"},
        {"--quantize", "--backdrop", "000000", "-t", "4", "--sprite", "32x32"},
        {"--quantize", "--backdrop", "000000", "-t", "4", "--transparent", "FF00FF"},
        {"--colors", "16", "-t", "4"},
        {"--colors", "16"},
        {"--banks", "3", "-t", "8"},
        {"--banks", "17", "-t", "4"},
        {"--banks", "9", "-t", "4", "--palette-offset", "8"},
        {"-d", "ordered", "-m", "4"},
        {"--quantize"},
        {"--max-tiles", "5"},
        {"--max-tiles", "0", "-t", "4"},
        {"--max-tiles", "2000", "-t", "4"},
        {"--max-tiles", "5", "-t", "4", "--map", "none"},
        {"--max-tiles", "5", "-t", "4", "--reduce", "none"},
        {"--quantize", "-m", "4", "--window"},
        {"--quantize", "-m", "4", "--shared-palette", "-n", "P"},
    };
    for (std::vector<std::string> arguments : cases) {
        arguments.insert(arguments.end(), {"-o", "x.bin", "photo.png"});
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        const RunResult run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder.File("x.bin")));
    }
}

} // namespace
