// lumaqc's compression of each array on its own (grit's flags included): every stream it writes,
// unpacked by the model of the BIOS, gives the bytes the same run writes uncompressed.
#include "tests/compress/BiosDecoder.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using gbakit::test::ReadFile;
using gbakit::test::RunResult;

// Copies the text byte by byte, so that a file read as a string compares with decoded bytes as a
// vector of bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Each test gets a fresh folder with pic.png; every run's outputs land there and are read back
// from it.
class Compression : public ::testing::Test {
protected:
    void SetUp() override {
        // Repeating blocks: every array packs well, in LZ77 and in RL alike.
        QImage picture(128, 64, QImage::Format_RGB32);
        // Red steps every 16 columns (0 to 224), green every 16 rows (0 to 192), and blue cycles
        // 0, 80, 160 along diagonal stripes 8 pixels wide; 128x64 is 16x8 whole tiles.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                picture.setPixel(x, y, qRgb((x / 16) * 32, (y / 16) * 64, ((x + y) / 8 % 3) * 80));
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("pic.png"))));
    }

    // Every relative name in the arguments is expected to end up in the folder, since the tests
    // read their outputs from there.
    RunResult Run(std::vector<std::string> arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    gbakit::test::TempFolder folder;
};

// Each case is compared against one uncompressed run made first: raw.img.bin, raw.map.bin and
// raw.pal.bin hold the bytes every compressed stream must unpack to.
TEST_F(Compression, EachArrayTakesItsOwnCompressionAndUnpacksToTheRawBytes) {
    ASSERT_EQ(Run({"-t", "4", "-o", "raw.bin", "pic.png"}).exitCode, 0);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int tiles, map, palette; ///< the BIOS's type byte of each file; 0 for raw, 0x20 for
                                 ///< Huffman of either symbol size
    };
    const std::vector<Case> cases = {
        {"tiles LZ77, the map raw, the palette LZ77",
         {"--compress-tiles", "lz77", "--compress-palette", "lz77"},
         0x10,
         0,
         0x10},
        {"-z sets tiles and map; the palette stays raw", {"-z", "rl"}, 0x30, 0x30, 0},
        {"-z, with the map overridden", {"-z", "lz77", "--compress-map", "none"}, 0x10, 0, 0},
        {"the palette alone", {"--compress-palette", "rl"}, 0, 0, 0x30},
        {"Huffman for every array",
         {"-z", "huffman", "--compress-palette", "huffman"},
         0x20,
         0x20,
         0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's options follow the input name, so lumaqc must accept options after the
        // picture as well as before it.
        std::vector<std::string> arguments{"-t", "4", "-o", "z.bin", "pic.png"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Walks the three files written for 4bpp tiles with a map, pairing each suffix with the
        // type byte the case expects for it.
        for (const auto& [part, type] :
             {std::pair{"img", c.tiles}, {"map", c.map}, {"pal", c.palette}}) {
            SCOPED_TRACE(part);
            const std::vector<std::uint8_t> raw =
                Bytes(ReadFile(folder / (std::string("raw.") + part + ".bin")));
            const std::vector<std::uint8_t> written =
                Bytes(ReadFile(folder / (std::string("z.") + part + ".bin")));
            // An array left raw carries no stream header and must match the reference run byte for
            // byte.
            if (type == 0) {
                EXPECT_EQ(written, raw);
                continue;
            }
            ASSERT_FALSE(written.empty());
            // Huffman's low nibble holds the symbol size (4 or 8 bits), so only its high nibble is
            // compared; LZ77 and RL must match the whole byte.
            EXPECT_EQ(type == 0x20 ? written[0] & 0xF0 : written[0], type);
            // The type byte picks the decoder: 0x10 LZ77, 0x20 Huffman, and anything else, here
            // only 0x30, RL.
            const lumaq::test::Decoded decoded = type == 0x10 ? lumaq::test::DecodeLz77(written)
                                                 : type == 0x20
                                                     ? lumaq::test::DecodeHuffman(written)
                                                     : lumaq::test::DecodeRl(written);
            // An empty refusal means the decoder took the stream as a whole; the unpacked bytes
            // must then equal the raw array exactly.
            EXPECT_EQ(decoded.refusal, "");
            EXPECT_EQ(decoded.bytes, raw);
        }
    }
}

TEST_F(Compression, TheHeaderSaysHowEachArrayIsPacked) {
    // The map is packed with LZ77 and the palette with RL while the tiles stay raw; the header
    // carries each type byte in decimal, 0, 16 (0x10) and 48 (0x30).
    ASSERT_EQ(Run({"-t", "8", "-f", "s", "-H", "-n", "bg", "--compress-map", "lz77",
                   "--compress-palette", "rl", "pic.png"})
                  .exitCode,
              0);
    const std::string header = ReadFile(folder / "pic.h");
    for (const char* line : {"#define bgTilesCompression 0\n", "#define bgMapCompression 16\n",
                             "#define bgPalCompression 48\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
}

// Noise of four colours packs best in Huffman codes: auto keeps them, for 8bpp tiles and for 4bpp
// ones.
TEST_F(Compression, AutoKeepsHuffmanWhereItIsSmallest) {
    // Random pixels repeat little, but only four distinct colours occur, so each pixel needs a
    // short code.
    QImage noise(64, 64, QImage::Format_RGB32);
    unsigned state = 7;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // A linear congruential step from a fixed seed of 7 gives the same noise on every run;
            // bits 16 and 17 pick one of four red levels, 0, 80, 160 or 240, over fixed green and
            // blue.
            state = state * 1103515245u + 12345u;
            noise.setPixel(x, y, qRgb(int(state >> 16 & 3) * 80, 40, 200));
        }
    ASSERT_TRUE(noise.save(QString::fromStdString(folder.File("noise.png"))));
    // Both depths reuse the same file names, so each pass overwrites the previous pass's raw
    // reference and packed output before reading them.
    for (const char* depth : {"8", "4"}) {
        SCOPED_TRACE(depth);
        std::vector<std::string> raw{"-t", depth}, packed{"-t", depth};
        raw.insert(raw.end(), {"-o", "raw.bin", "noise.png"});
        packed.insert(packed.end(), {"-z", "auto", "-o", "z.bin", "noise.png"});
        ASSERT_EQ(Run(raw).exitCode, 0);
        const RunResult run = Run(packed);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::uint8_t> written = Bytes(ReadFile(folder / "z.img.bin"));
        ASSERT_FALSE(written.empty());
        // auto must have chosen Huffman, at either symbol size, and its stream must unpack to the
        // raw tiles of the same depth.
        EXPECT_EQ(written[0] & 0xF0, 0x20);
        const lumaq::test::Decoded decoded = lumaq::test::DecodeHuffman(written);
        EXPECT_EQ(decoded.refusal, "");
        EXPECT_EQ(decoded.bytes, Bytes(ReadFile(folder / "raw.img.bin")));
    }
}

// grit's h letter for each array and for all of them: the BIOS's Huffman streams of the arrays
// the same line writes raw.
TEST_F(Compression, GritsHuffmanFlagsPackEachArray) {
    // The grit line shared by the raw reference and every case; each run adds its own flags and an
    // -o prefix, which gives the file names raw.* and z.*.
    const std::vector<std::string> line{"--grit", "pic.png", "-ftb", "-gt", "-gB4", "-m", "-mLf"};
    std::vector<std::string> raw = line;
    raw.push_back("-oraw");
    ASSERT_EQ(Run(raw).exitCode, 0);
    // packed lists the files expected as Huffman streams; every other file must equal the raw
    // reference.
    const struct {
        std::vector<std::string> flags;
        std::vector<std::string> packed; // the files in Huffman; the others raw
    } cases[] = {
        {{"-gzh", "-mzh", "-pzh"}, {"img", "map", "pal"}},
        {{"-Zh"}, {"img", "map", "pal"}}, // -Z packs the palette too, as grit's does
        {{"-gzh"}, {"img"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags[0]);
        std::vector<std::string> arguments = line;
        arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
        arguments.push_back("-oz");
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Copies each suffix into a std::string so that "raw." + part concatenates.
        for (const std::string part : {"img", "map", "pal"}) {
            SCOPED_TRACE(part);
            const std::vector<std::uint8_t> expected =
                Bytes(ReadFile(folder / ("raw." + part + ".bin")));
            const std::vector<std::uint8_t> written =
                Bytes(ReadFile(folder / ("z." + part + ".bin")));
            // A part missing from packed must come out exactly as the raw run wrote it.
            if (std::find(c.packed.begin(), c.packed.end(), part) == c.packed.end()) {
                EXPECT_EQ(written, expected);
                continue;
            }
            ASSERT_FALSE(written.empty());
            EXPECT_EQ(written[0] & 0xF0, 0x20);
            const lumaq::test::Decoded decoded = lumaq::test::DecodeHuffman(written);
            EXPECT_EQ(decoded.refusal, "");
            EXPECT_EQ(decoded.bytes, expected);
        }
    }
}

} // namespace
