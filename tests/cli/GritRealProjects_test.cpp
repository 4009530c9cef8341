// lumaqc as grit in real projects: butano's asset tool's calling convention replayed (its grit
// lines and the header lines it reads, taken as data), and the differences real Makefiles and
// option files met. Expected numbers follow grit's rules, worked out by hand in each row.
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gbakit::test::ReadFile;
using gbakit::test::RunResult;
using gbakit::test::WriteFile;

class GritInProjects : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_symlink(LUMAQC_PATH, folder / "grit");
        for (int i = 0; i < 256; ++i)
            table.push_back(qRgb(i, 255 - i, (i * 40) % 256));
    }

    // An 8-bit indexed picture of solid tiles: tile (x, y) on entry 1 + (x + y) % 4.
    void SaveTiles(const std::string& name, int width, int height) {
        QImage picture(width, height, QImage::Format_Indexed8);
        picture.setColorTable(QVector<QRgb>(table.begin(), table.begin() + 16));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, 1 + (x / 8 + y / 8) % 4);
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File(name))));
    }

    // butano runs grit through the shell with the words joined by spaces.
    RunResult Grit(const std::string& line) {
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string word; split >> word;)
            words.push_back(word);
        return gbakit::test::RunProgram((folder / "grit").string(), words, folder.path());
    }

    gbakit::test::TempFolder folder;
    std::vector<QRgb> table;
};

// What butano's tool reads from grit's header: the first number of the first line holding
// " tiles ", and the last word of the "Total size:" line, where it stops reading.
struct ButanoReading {
    std::optional<int> tiles;
    std::optional<int> total;
    int declaredBytes = 0; ///< the sum of every NAMELen macro, which the total must equal
};

ButanoReading ReadAsButano(const std::string& header) {
    ButanoReading reading;
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) {
        std::smatch length;
        if (std::regex_match(line, length,
                             std::regex(R"(#define \w+(Tiles|Map|Pal|Bitmap)Len (\d+))")))
            reading.declaredBytes += std::stoi(length[2]);
        if (reading.total)
            continue;
        if (line.find(" tiles ") != std::string::npos && !reading.tiles) {
            std::istringstream words(line);
            for (std::string word; words >> word;)
                if (word.find_first_not_of("0123456789") == std::string::npos) {
                    reading.tiles = std::stoi(word);
                    break;
                }
        }
        if (const std::size_t at = line.find("Total size:"); at != std::string::npos)
            reading.total = std::stoi(line.substr(line.rfind(' ') + 1));
    }
    return reading;
}

TEST_F(GritInProjects, ButanosAssetKindsGiveTheLinesItsToolReads) {
    SaveTiles("sprite.png", 16, 32);   // two 16x16 frames: 8 tiles
    SaveTiles("bg.png", 256, 256);     // 4 distinct tiles and grit's blank one
    SaveTiles("face.png", 128, 512);   // an affine background of butano's big kind
    SaveTiles("strip.png", 32, 16);    // bg tiles: 8 tiles, none reduced
    SaveTiles("bitmap.png", 160, 128); // a bitmap of its own size
    QImage eight(8, 8, QImage::Format_Indexed8);
    eight.setColorTable(QVector<QRgb>(table.begin(), table.end()));
    eight.fill(3);
    ASSERT_TRUE(eight.save(QString::fromStdString(folder.File("pal256.png"))));
    std::filesystem::create_directory(folder / "build");
    struct Kind {
        const char* what;
        std::string line; ///< as butano's tool builds it, before -o
        std::optional<int> tiles;
        std::optional<int> total; ///< unset: compressed, checked against the arrays' sizes
        const char* summaryLine;
    };
    const std::vector<Kind> kinds = {
        {"sprite", "sprite.png -gt -pe16 -Mw 2.0 -Mh 2.0 -gB4", 8, 32 + 8 * 32,
         "//\t+ 8 tiles Metatiled by 2x2 not compressed"},
        {"sprite, LZ77 tiles and palette", "sprite.png -gt -pe16 -Mw 2.0 -Mh 2.0 -gB4 -gzl -pzl", 8,
         std::nullopt, "//\t+ 8 tiles Metatiled by 2x2 lz77 compressed"},
        {"sprite tiles", "sprite.png -gt -p! -Mw 2.0 -Mh 2.0 -gB4", 8, 8 * 32,
         "//\tTotal size: 256 = 256"},
        {"sprite palette", "sprite.png -g! -pe16", std::nullopt, 32,
         "//\t+ palette 16 entries, not compressed"},
        {"regular background in screenblocks", "bg.png -pe16 -gB4 -mRtf -mLs", 5,
         32 + 5 * 32 + 32 * 32 * 2, "//\t+ regular map (in SBBs), not compressed, 32x32 "},
        {"regular background as butano writes it: grit's p named", "bg.png -pe16 -gB4 -mRtfp -mLf",
         5, 32 + 5 * 32 + 32 * 32 * 2, "//\t+ 5 tiles (t|f|p reduced) not compressed"},
        {"-mp turns grit's p off", "bg.png -pe16 -gB4 -mRtp -mp1 -mLf", 5,
         32 + 5 * 32 + 32 * 32 * 2, "//\t+ 5 tiles (t reduced) not compressed"},
        {"regular background, run-length map", "bg.png -pe16 -gB4 -mRtf -mLs -mzr", 5, std::nullopt,
         "//\t+ regular map (in SBBs), rle compressed, 32x32 "},
        {"affine background 128x512", "face.png -gB8 -mLa -mu8 -pe256 -mRt", 5,
         512 + 5 * 64 + 16 * 64, "//\t+ affine map, not compressed, 16x64 "},
        {"bg tiles", "strip.png -m! -gB4 -pe16", 8, 32 + 8 * 32, "//\t+ 8 tiles not compressed"},
        {"bg palette", "pal256.png -g! -pe256", std::nullopt, 512,
         "//\t+ palette 256 entries, not compressed"},
        {"direct bitmap", "bitmap.png -gb -gB16 -p!", std::nullopt, 160 * 128 * 2,
         "//\t+ bitmap not compressed"},
        {"palette bitmap", "bitmap.png -gb -gB8 -pe256", std::nullopt, 512 + 160 * 128,
         "//\tTotal size: 512 + 20480 = 20992"},
    };
    int n = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const std::string name = "item" + std::to_string(n++);
        const RunResult run = Grit(kind.line + " -obuild/" + name + "_bn_gfx");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // A map the console cannot show whole converts, with a word about it.
        if (kind.line.find("-mLa") != std::string::npos) {
            EXPECT_NE(run.err.find("a 128x512 one is for a program that copies from it"),
                      std::string::npos)
                << run.err;
        }
        const std::string header = ReadFile(folder / "build" / (name + "_bn_gfx.h"));
        const ButanoReading reading = ReadAsButano(header);
        EXPECT_EQ(reading.tiles, kind.tiles) << header;
        ASSERT_TRUE(reading.total.has_value()) << header;
        EXPECT_EQ(*reading.total, reading.declaredBytes) << header;
        if (kind.total) {
            EXPECT_EQ(*reading.total, *kind.total) << header;
        }
        EXPECT_NE(header.find(std::string(kind.summaryLine) + "\n"), std::string::npos) << header;
        // butano drops grit's time stamp line; there is none to drop, and grit's own name is not
        // claimed.
        EXPECT_EQ(header.find("Time-stamp"), std::string::npos);
        EXPECT_EQ(header.find("Transmogrifier"), std::string::npos);
        // The assembler file opens with the same block, in its own comments.
        const std::string source = ReadFile(folder / "build" / (name + "_bn_gfx.s"));
        EXPECT_TRUE(source.starts_with("@====")) << source.substr(0, 200);
    }
}

TEST_F(GritInProjects, WhatRealProjectsPassConvertsAsGritConvertsIt) {
    SaveTiles("bg.png", 64, 32);
    SaveTiles("small.png", 160, 128);
    SaveTiles("font.png", 8, 1760); // a font strip of butano's common graphics
    SaveTiles("wide.png", 8192, 8);
    struct Row {
        const char* what;
        std::string line;
        std::string file;
        std::size_t bytes;
    };
    const std::vector<Row> rows = {
        {"-gb with map flags: the bitmap, no map", "bg.png -gb -gB8 -m -mLf -ftb", "bg.img.bin",
         64 * 32},
        {"a 160x128 bitmap keeps its size in Mode 3", "small.png -gb -gB16 -ftb -osmall16",
         "small16.img.bin", 40960},
        {"and in Mode 4", "small.png -gb -gB8 -ftb -osmall8", "small8.img.bin", 20480},
        {"a font strip taller than any map, as tiles", "font.png -gt -gB4 -Mw1 -Mh2 -ftb",
         "font.img.bin", 1760 / 8 * 32},
        {"a bitmap 8192 pixels wide", "wide.png -gb -gB16 -ftb", "wide.img.bin", 8192 * 8 * 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const RunResult run = Grit(row.line);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(folder / row.file).size(), row.bytes);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "bg.map.bin"));

    // A map keeps the map's limit.
    const RunResult mapped = Grit("font.png -gB4 -m -ftb -ofontmap");
    EXPECT_EQ(mapped.exitCode, 1);
    EXPECT_NE(mapped.err.find("at most 1024x1024"), std::string::npos) << mapped.err;
}

// A PNG chunk: length, type, data and the CRC-32 of type and data.
std::string PngChunk(const std::string& type, const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : type + data) {
        crc ^= std::uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    const auto big = [](std::uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    return big(std::uint32_t(data.size())) + type + data + big(crc);
}

// An 8x8 PNG of 4-bit indices over a 6-entry palette, with or without a tRNS chunk; Qt writes no
// such file.
std::string FourBitPng(bool transparency) {
    std::string header = {0, 0, 0, 8, 0, 0, 0, 8, 4, 3, 0, 0, 0};
    std::string palette;
    for (int i = 0; i < 6; ++i)
        palette += {char(i * 40), char(200 - i * 30), char(i * 8)};
    QByteArray rows;
    for (int y = 0; y < 8; ++y) {
        rows.append(char(0));
        for (int x = 0; x < 4; ++x)
            rows.append(char((y % 6) << 4 | (y + 1) % 6));
    }
    const QByteArray packed = qCompress(rows).mid(4); // the zlib stream without Qt's length
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) +
           PngChunk("PLTE", palette) +
           (transparency ? PngChunk("tRNS", std::string(1, '\0')) : "") +
           PngChunk("IDAT", packed.toStdString()) + PngChunk("IEND", "");
}

TEST_F(GritInProjects, AFourBitPaletteWithTransparencyIsGritsWholeRamp) {
    // grit's image library loads a palette PNG of fewer bits with transparency as 8 bits: 256
    // entries, the file's 6, then its grey ramp, entry i = (i, i, i); without transparency, the
    // 16 a 4-bit index addresses, black past the file's.
    WriteFile(folder / "clear.png", FourBitPng(true));
    WriteFile(folder / "plain.png", FourBitPng(false));
    for (const bool transparency : {true, false}) {
        SCOPED_TRACE(transparency ? "tRNS" : "no tRNS");
        const std::string name = transparency ? "clear" : "plain";
        const RunResult run = Grit(name + ".png -gB8 -g! -p -ftb");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = ReadFile(folder / (name + ".pal.bin"));
        ASSERT_EQ(bytes.size(), transparency ? 512u : 32u);
        // butano's -pe256 asks for more than the 16 a 4-bit file holds: grit writes its 16.
        if (!transparency) {
            const RunResult capped = Grit("plain.png -gB4 -g! -pe256 -ftb -ocapped");
            ASSERT_EQ(capped.exitCode, 0) << capped.err;
            EXPECT_EQ(ReadFile(folder / "capped.pal.bin"), bytes);
        }
        for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
            const auto entry =
                std::uint16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
            const int red = int(i) * 40, green = 200 - int(i) * 30, blue = int(i) * 8;
            const auto level = std::uint16_t(transparency ? i >> 3 : 0);
            const std::uint16_t expected =
                i < 6 ? std::uint16_t(red >> 3 | (green >> 3) << 5 | (blue >> 3) << 10)
                      : std::uint16_t(level | level << 5 | level << 10);
            ASSERT_EQ(entry, expected) << "entry " << i;
        }
    }
}

TEST_F(GritInProjects, ZlCompressesThePaletteToo) {
    SaveTiles("bg.png", 64, 32);
    for (const std::string& line : {std::string("bg.png -gB4 -Zl -ftb -oall"),
                                    std::string("bg.png -gB8 -g! -Zl -ftb -opal")}) {
        SCOPED_TRACE(line);
        const RunResult run = Grit(line);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string palette = ReadFile(
            folder / (line.find("-oall") != std::string::npos ? "all.pal.bin" : "pal.pal.bin"));
        ASSERT_GE(palette.size(), 4u);
        EXPECT_EQ(std::uint8_t(palette[0]), 0x10); // the BIOS's LZ77 stream
    }
}

TEST_F(GritInProjects, WordsGritIgnoresAreNamedOnceAndTheRestConverts) {
    SaveTiles("door.png", 16, 16);
    // "- ah536": a stray space in a real option file; -bG: a flag grit never had.
    WriteFile(folder / "door.grit", "-gt -gB4 - ah536 -bG\n");
    const RunResult run = Grit("door.png -ftb");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(folder / "door.img.bin").size(), 4u * 32u);
    for (const char* word : {"'-'", "'ah536'", "'-bG'"})
        EXPECT_NE(run.err.find("warning: " + std::string(word) + " is not one of grit's flags"),
                  std::string::npos)
            << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
}

TEST_F(GritInProjects, TheRunsPicturesAreHeldApartAsLumaqcsOwnInputsAre) {
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    SaveTiles("a/x.png", 16, 16);
    SaveTiles("b/x.png", 16, 16);
    SaveTiles("y.png", 16, 16);
    const RunResult sameName = Grit("a/x.png b/x.png -gB4");
    EXPECT_EQ(sameName.exitCode, 1);
    EXPECT_NE(sameName.err.find("lumaqc: b/x.png: a/x.png and b/x.png would both write x.s"),
              std::string::npos)
        << sameName.err;

    // One name for several pictures, given by the option file all of them read: grit's own
    // refusal of -s in a run of several pictures.
    WriteFile(folder / "named.grit", "-gB4 -shero\n");
    const RunResult sameSymbol = Grit("a/x.png y.png -ff named.grit");
    EXPECT_EQ(sameSymbol.exitCode, 1);
    EXPECT_NE(sameSymbol.err.find("lumaqc: y.png: grit's -s takes one picture only"),
              std::string::npos)
        << sameSymbol.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "y.s"));

    SaveTiles("a-b.png", 16, 16);
    SaveTiles("a_b.png", 16, 16);
    const RunResult sameSymbols = Grit("a-b.png a_b.png -gB4");
    EXPECT_EQ(sameSymbols.exitCode, 1);
    EXPECT_NE(sameSymbols.err.find("would define names that clash (a_b..., a_b...)"),
              std::string::npos)
        << sameSymbols.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "a_b.s"));
}

TEST_F(GritInProjects, ALinkToNoOptionFileIsNamed) {
    SaveTiles("bg.png", 16, 16);
    std::filesystem::create_symlink("gone.grit", folder / "bg.grit");
    const RunResult run = Grit("bg.png -gB4 -ftb");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: the option file bg.grit is a link to nothing"),
              std::string::npos)
        << run.err;
}

TEST_F(GritInProjects, GritsFrontComesFirstOnLumaqcsLine) {
    const RunResult run =
        gbakit::test::RunProgram(LUMAQC_PATH, {"-q", "--grit", "bg.png"}, folder.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--grit comes first: lumaqc --grit PICTURE... [FLAGS]"),
              std::string::npos)
        << run.err;
}

} // namespace
