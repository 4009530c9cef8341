// lumaqc's colour levels: its own conversions round each channel to the nearest level the console
// shows; --window, --color-levels truncate and the grit front keep the top five bits.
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

// An 8-bit channel value and the 5-bit level each way gives it. The console shows level c as
// c << 3 | c >> 2, so 248 lies nearer 247 (30) than 255 (31); a value halfway between two levels
// (12 between 8 and 16, 251 between 247 and 255) goes down.
struct Level {
    int value;
    int truncated;
    int rounded;
};
constexpr Level Levels[] = {{0x00, 0, 0},   {0x04, 0, 0},   {0x05, 0, 1},   {0x0C, 1, 1},
                            {0x0D, 1, 2},   {0x83, 16, 16}, {0xF7, 30, 30}, {0xF8, 31, 30},
                            {0xFB, 31, 30}, {0xFC, 31, 31}, {0xFF, 31, 31}};
constexpr int LevelCount = int(std::size(Levels));

// Greys of the table's values, then one colour whose channels differ, so that a channel
// mixed up with another shows.
std::uint16_t Expected(int pixel, bool rounded) {
    const auto level = [rounded](const Level& l) { return rounded ? l.rounded : l.truncated; };
    if (pixel == LevelCount)
        return std::uint16_t(level(Levels[2]) | level(Levels[7]) << 5 | level(Levels[4]) << 10);
    const int grey = level(Levels[pixel]);
    return std::uint16_t(grey | grey << 5 | grey << 10);
}

std::vector<std::uint16_t> Halfwords(const std::string& bytes) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(std::uint16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
    return out;
}

class ColorLevels : public ::testing::Test {
protected:
    void SetUp() override {
        // The test pixels at the start of the top row, black elsewhere.
        QImage picture(240, 160, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 0));
        for (int i = 0; i < LevelCount; ++i)
            picture.setPixel(i, 0, qRgb(Levels[i].value, Levels[i].value, Levels[i].value));
        picture.setPixel(LevelCount, 0, qRgb(Levels[2].value, Levels[7].value, Levels[4].value));
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("levels.png"))));
    }

    RunResult Run(const std::vector<std::string>& arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    gbakit::test::TempFolder folder;
};

TEST_F(ColorLevels, OwnConversionsRoundTheWindowAndGritTruncate) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string output;
        bool rounded;
        bool greysOnly = false; ///< the last pixel's colour is changed by the adjustment
    };
    const std::vector<Case> cases = {
        {"lumaqc's own Mode 3", {"-o", "own.bin", "levels.png"}, "own.bin", true},
        {"--color-levels round, as by default",
         {"--color-levels", "round", "-o", "round.bin", "levels.png"},
         "round.bin",
         true},
        {"the window's own bytes",
         {"--window", "-o", "window.bin", "levels.png"},
         "window.bin",
         false},
        {"--color-levels truncate",
         {"--color-levels", "truncate", "-o", "truncated.bin", "levels.png"},
         "truncated.bin",
         false},
        {"a bitmap through the grit front",
         {"--grit", "levels.png", "-gb", "-gB16", "-ftb", "-ogrit"},
         "grit.img.bin",
         false},
        // Saturation leaves greys as they are, but takes the window's arithmetic.
        {"-s alone",
         {"-s", "1", "-o", "saturated.bin", "levels.png"},
         "saturated.bin",
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = Run(c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::uint16_t> colors = Halfwords(ReadFile(folder / c.output));
        ASSERT_EQ(colors.size(), 240u * 160);
        for (int i = 0; i < (c.greysOnly ? LevelCount : LevelCount + 1); ++i)
            EXPECT_EQ(colors[std::size_t(i)], Expected(i, c.rounded)) << "pixel " << i;
    }
}

TEST_F(ColorLevels, PalettesAndTheTransparentColourRoundAsThePixelsDo) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string palette; ///< a file that starts with the palette
        bool rounded;
    };
    const std::vector<Case> cases = {
        {"Mode 4", {"-m", "4", "-o", "m4.bin", "levels.png"}, "m4.bin", true},
        {"8bpp tiles", {"-t", "8", "-o", "t8.bin", "levels.png"}, "t8.pal.bin", true},
        {"8bpp tiles through the grit front",
         {"--grit", "levels.png", "-gt", "-gB8", "-ftb", "-ogrit"},
         "grit.pal.bin",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = Run(c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::set<std::uint16_t> expected{0};
        for (int i = 0; i <= LevelCount; ++i)
            expected.insert(Expected(i, c.rounded));
        // Mode 4's block of 256 entries, zeros after the colours.
        const std::vector<std::uint16_t> palette =
            Halfwords(ReadFile(folder / c.palette).substr(0, 512));
        EXPECT_EQ(std::set<std::uint16_t>(palette.begin(), palette.end()), expected);
    }

    // The key colour as given rounds as the pixel of that colour does, which takes index 0.
    const RunResult run =
        Run({"-t", "8", "--map", "none", "--transparent", "F8F8F8", "-o", "key.bin", "levels.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Halfwords(ReadFile(folder / "key.pal.bin"))[0], Expected(7, true));
    EXPECT_EQ(ReadFile(folder / "key.img.bin")[7], 0) << "the pixel of the key colour";
}

TEST_F(ColorLevels, RoundingThatWouldNotApplyIsAUsageError) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--color-levels", "round", "-b", "2", "levels.png"},
         "--color-levels round does not go with -b, -c, -s or noise dithering, which keep the "
         "window's arithmetic (each channel truncated)"},
        {{"--color-levels", "round", "-d", "smooth", "-t", "4", "levels.png"},
         "--color-levels round does not go with -b, -c, -s or noise dithering, which keep the "
         "window's arithmetic (each channel truncated)"},
        {{"--color-levels", "truncate", "--window", "-o", "w.bin", "levels.png"},
         "--color-levels does not go with --window, which writes exactly what the window "
         "exports"},
        {{"--color-levels", "nearest", "levels.png"},
         "invalid value 'nearest' for --color-levels (choose round, truncate)"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const RunResult run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "lumaqc: " + message + "\nTry 'lumaqc --help' for more information.\n");
    }
    // Mode 4 takes no noise, so its colours still round.
    EXPECT_EQ(
        Run({"--color-levels", "round", "-m", "4", "-d", "smooth", "-o", "m4.bin", "levels.png"})
            .exitCode,
        0);
}

} // namespace
