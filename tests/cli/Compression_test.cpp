// lumaqc's compression of each array on its own: every stream it writes, unpacked by the model of
// the BIOS, gives the bytes the same run writes uncompressed.
#include "BiosDecoder.h"
#include "FileContents.h"
#include "ProcessRun.h"
#include "TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using gbakit::test::ReadFile;
using gbakit::test::RunResult;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class Compression : public ::testing::Test {
protected:
    void SetUp() override {
        // Repeating blocks: every array packs well, in LZ77 and in RL alike.
        QImage picture(128, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                picture.setPixel(x, y, qRgb((x / 16) * 32, (y / 16) * 64, ((x + y) / 8 % 3) * 80));
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("pic.png"))));
    }

    RunResult Run(std::vector<std::string> arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    gbakit::test::TempFolder folder;
};

TEST_F(Compression, EachArrayTakesItsOwnCompressionAndUnpacksToTheRawBytes) {
    ASSERT_EQ(Run({"-t", "4", "-o", "raw.bin", "pic.png"}).exitCode, 0);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int tiles, map, palette; ///< the BIOS's type byte of each file; 0 for raw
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"-t", "4", "-o", "z.bin", "pic.png"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const auto& [part, type] :
             {std::pair{"img", c.tiles}, {"map", c.map}, {"pal", c.palette}}) {
            SCOPED_TRACE(part);
            const std::vector<std::uint8_t> raw =
                Bytes(ReadFile(folder / (std::string("raw.") + part + ".bin")));
            const std::vector<std::uint8_t> written =
                Bytes(ReadFile(folder / (std::string("z.") + part + ".bin")));
            if (type == 0) {
                EXPECT_EQ(written, raw);
                continue;
            }
            ASSERT_FALSE(written.empty());
            EXPECT_EQ(written[0], type);
            const lumaq::test::Decoded decoded =
                type == 0x10 ? lumaq::test::DecodeLz77(written) : lumaq::test::DecodeRl(written);
            EXPECT_EQ(decoded.refusal, "");
            EXPECT_EQ(decoded.bytes, raw);
        }
    }
}

TEST_F(Compression, TheHeaderSaysHowEachArrayIsPacked) {
    ASSERT_EQ(Run({"-t", "8", "-f", "s", "-H", "-n", "bg", "--compress-map", "lz77",
                   "--compress-palette", "rl", "pic.png"})
                  .exitCode,
              0);
    const std::string header = ReadFile(folder / "pic.h");
    for (const char* line : {"#define bgTilesCompression 0\n", "#define bgMapCompression 16\n",
                             "#define bgPalCompression 48\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
}

} // namespace
