// One palette for a histogram: known optima, the grid, black and white, the excluded colour.
#include "engine/quantize/ColorHistogram.h"
#include "engine/quantize/ReducePalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace lumaq {
namespace {

// One Add per pixel, so a pixel that repeats reaches the histogram as often as it appears.
std::vector<HistogramEntry> HistogramOf(const std::vector<Rgb>& pixels) {
    ColorHistogram histogram;
    for (const Rgb& pixel : pixels) {
        histogram.Add(pixel);
    }
    return histogram.Entries();
}

// Drops order and repeats; comparing its size with the palette's size finds repeated entries.
std::set<std::uint16_t> AsSet(const std::vector<std::uint16_t>& palette) {
    return {palette.begin(), palette.end()};
}

// The levels run as the comment lists them, 8 or 9 apart; 251 sits 4 from both 247 and 255, and
// the case expects the lower level, 30.
TEST(ShownColor, RoundsEachChannelToTheNearestShownLevel) {
    struct Case {
        int value;
        int level;
    };
    // Shown levels: 0, 8, 16, ..., 123 (15), 132 (16), ..., 247 (30), 255 (31).
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{5, 1}, Case{127, 15}, Case{128, 16},
                         Case{251, 30}, Case{252, 31}, Case{255, 31}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NearestLevel(c.value), c.level);
        // Brute force over all 32 levels: the chosen level's shown value is no farther from the
        // input than any other's, so ties pass.
        for (int other = 0; other < 32; ++other) {
            EXPECT_LE(std::abs(ShownLevel(c.level) - c.value),
                      std::abs(ShownLevel(other) - c.value));
        }
    }
}

TEST(ReducePalette, KnownOptima) {
    struct Case {
        const char* name;
        std::vector<Rgb> pixels;
        int maxColors;
        std::set<std::uint16_t> expected;
    };
    // Two hundred pixels in two clusters, a few levels wide; with two colours the answer must be
    // the grid colour nearest each centre.
    std::vector<Rgb> clusters;
    // Two tight clusters around (64, 128, 200) and (200, 40, 16), a hundred pixels each.
    for (int i = 0; i < 100; ++i) {
        clusters.push_back({64 + (i % 5) - 2, 128 + (i % 3) - 1, 200});
        clusters.push_back({200, 40 + (i % 7) - 3, 16});
    }
    std::vector<Rgb> gray;
    for (int v = 0; v < 256; ++v) {
        gray.push_back({v, v, v});
    }
    std::set<std::uint16_t> allGrays;
    // A grey has the same level in all three 5-bit fields, so the grid has exactly 32 greys.
    for (int level = 0; level < 32; ++level) {
        allGrays.insert(static_cast<std::uint16_t>(level << 10 | level << 5 | level));
    }
    // The gradient cases show the grid is the limit: 256 greys fall on 32 grid greys, so 32 or 256
    // entries both give those 32. In the last case red is the low field (0x001F) and blue the high
    // one (0x7C00).
    const std::vector<Case> cases{
        {"two clusters, two colours",
         clusters,
         2,
         {NearestGbaColor({64, 128, 200}), NearestGbaColor({200, 40, 16})}},
        {"a gradient of 256 grays keeps all 32 grays of the grid", gray, 32, allGrays},
        {"a gradient over more entries than it has colours is itself", gray, 256, allGrays},
        {"three colours that fit stay",
         {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}},
         16,
         {0x0000, 0x001F, 0x7C00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> palette =
            ReducePalette(HistogramOf(c.pixels), c.maxColors);
        EXPECT_EQ(AsSet(palette), c.expected);
        // Entries must not repeat, even when the histogram has fewer colours than maxColors.
        EXPECT_EQ(AsSet(palette).size(), palette.size()) << "entries repeat";
    }
}

TEST(ReducePalette, DistinctOnTheGridBlackAndWhiteKeptAndExcludedLeftOut) {
    // A smooth field of many colours, with some pure black and pure white pixels.
    std::vector<Rgb> pixels;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            pixels.push_back({x * 4, y * 4, (x * y) % 256});
        }
    }
    // A few pure black and white pixels, too few to win entries by count alone; the test expects
    // them kept once three or more entries are allowed.
    pixels.insert(pixels.end(), 3, Rgb{0, 0, 0});
    pixels.insert(pixels.end(), 2, Rgb{255, 255, 255});
    const auto entries = HistogramOf(pixels);
    // A colour the field itself produces, so leaving it out takes work.
    const std::uint16_t excluded = NearestGbaColor({128, 128, 64});
    for (const int maxColors : {2, 3, 15, 16, 255, 256}) {
        SCOPED_TRACE(maxColors);
        const auto palette = ReducePalette(entries, maxColors, excluded);
        // The field has far more colours than 256, so every size asked for is filled exactly.
        EXPECT_EQ(int(palette.size()), maxColors);
        EXPECT_EQ(AsSet(palette).size(), palette.size());
        EXPECT_FALSE(AsSet(palette).contains(excluded));
        for (const std::uint16_t color : palette) {
            // Only 15-bit colours: the top bit stays clear.
            EXPECT_EQ(color & 0x8000, 0);
        }
        if (maxColors >= 3) {
            EXPECT_TRUE(AsSet(palette).contains(0x0000));
            EXPECT_TRUE(AsSet(palette).contains(0x7FFF));
        }
        EXPECT_EQ(palette, ReducePalette(entries, maxColors, excluded)) << "not deterministic";
    }
    // More colours never show the picture worse.
    double previous = PaletteError(entries, ReducePalette(entries, 2));
    for (const int maxColors : {8, 32, 128, 256}) {
        const double error = PaletteError(entries, ReducePalette(entries, maxColors));
        EXPECT_LT(error, previous) << maxColors;
        previous = error;
    }
}

TEST(ReducePalette, AnExcludedColourThatThePictureUsesMovesToANeighbour) {
    const std::vector<Rgb> pixels{{80, 80, 80}, {80, 80, 80}, {200, 10, 10}};
    const std::uint16_t excluded = NearestGbaColor({80, 80, 80});
    // Only two distinct colours, so a palette of 4 comes back with 2 entries, one of them moved
    // off the excluded grey.
    const auto palette = ReducePalette(HistogramOf(pixels), 4, excluded);
    ASSERT_EQ(palette.size(), 2u);
    EXPECT_FALSE(AsSet(palette).contains(excluded));
    // The neighbour lies one step of the grid away in one channel.
    const Rgb moved =
        ShownColor(palette[0] == NearestGbaColor({200, 10, 10}) ? palette[1] : palette[0]);
    // Shown levels lie 8 or 9 apart (123 to 132), so one grid step in one channel is a squared
    // distance of at most 81.
    EXPECT_LE(SquaredDistance(moved, ShownColor(excluded)), 9 * 9);
}

} // namespace
} // namespace lumaq
