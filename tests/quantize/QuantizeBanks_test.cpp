// Banks for tiles: colour sets that nest, overlap or stand apart, and banks that are all used.
#include "engine/quantize/QuantizeBanks.h"
#include "engine/quantize/ReducePalette.h"

#include <gtest/gtest.h>

#include <set>

namespace lumaq {
namespace {

// A tile's histogram: each colour once, the 15-bit colours given.
std::vector<HistogramEntry> TileOf(const std::vector<std::uint16_t>& colors) {
    ColorHistogram histogram;
    for (const std::uint16_t color : colors) {
        // ShownColor turns the 15-bit value into the RGB the histogram takes, so the palette error
        // is measured in the same RGB that the banks are chosen in.
        histogram.Add(ShownColor(color));
    }
    return histogram.Entries();
}

// Step 1 walks the lowest five bits of the 15-bit colour and step 32 the next five, so
// ColorRun(0x001F, 15, 32) keeps the low field at its top and counts the next field from 0 to 14.
std::vector<std::uint16_t> ColorRun(std::uint16_t first, int count, int step = 1) {
    std::vector<std::uint16_t> colors;
    for (int i = 0; i < count; ++i) {
        colors.push_back(static_cast<std::uint16_t>(first + i * step));
    }
    return colors;
}

// Sums each tile's PaletteError against the bank that bankOfTile gives it; zero means every tile's
// colours are all in its bank.
double TotalError(const std::vector<std::vector<HistogramEntry>>& tiles, const BankChoice& choice) {
    double total = 0;
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        total += PaletteError(tiles[t], choice.banks[choice.bankOfTile[t]]);
    }
    return total;
}

TEST(QuantizeBanks, TilesWhoseColourSetsFitAreShownExactly) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint16_t>> tiles;
        int banks;
        int banksUsed;
    };
    // Overlap example: the first two runs cover steps 0 to 14 and 10 to 24 of the same field,
    // sharing 5 colours but 25 in all, more than a bank of 15 holds, so two banks are needed, and
    // the third run (12 to 16) fits the second; the last case checks that unneeded banks are not
    // returned.
    const std::vector<Case> cases{
        {"nested sets share a bank",
         {ColorRun(0x0400, 15), ColorRun(0x0400, 5), ColorRun(0x0405, 7)},
         1,
         1},
        {"two apart sets in two banks",
         {ColorRun(0x001F, 15, 32), ColorRun(0x7C00, 15, 1), ColorRun(0x001F, 3, 32),
          ColorRun(0x7C00, 9, 1)},
         2,
         2},
        {"sets that overlap by part in two banks",
         {ColorRun(0x0010, 15, 32), ColorRun(0x0010 + 10 * 32, 15, 32),
          ColorRun(0x0010 + 12 * 32, 5, 32)},
         2,
         2},
        {"fewer sets than banks: no bank unused",
         {ColorRun(0x2000, 15), ColorRun(0x0100, 15, 2)},
         16,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<HistogramEntry>> tiles;
        for (const auto& colors : c.tiles) {
            tiles.push_back(TileOf(colors));
        }
        // 15 colours per bank and no excluded colour, so any set of up to 15 colours fits one bank
        // exactly.
        const BankChoice choice = QuantizeBanks(tiles, c.banks, 15, std::nullopt);
        EXPECT_EQ(int(choice.banks.size()), c.banksUsed);
        ASSERT_EQ(choice.bankOfTile.size(), tiles.size());
        for (const auto& bank : choice.banks) {
            EXPECT_LE(bank.size(), 15u);
            // The set's size equals the bank's only if no entry repeats.
            EXPECT_EQ(std::set<std::uint16_t>(bank.begin(), bank.end()).size(), bank.size());
        }
        // Exact comparison is intended: a tile shown exactly has error 0, not merely a small one.
        EXPECT_EQ(TotalError(tiles, choice), 0.0);
    }
}

TEST(QuantizeBanks, MoreBanksShowManyColouredTilesBetterAndTheExcludedColourNever) {
    // 64 tiles of 64 colours each, drifting in hue across the picture.
    std::vector<std::vector<HistogramEntry>> tiles;
    for (int t = 0; t < 64; ++t) {
        ColorHistogram histogram;
        for (int i = 0; i < 64; ++i) {
            // Each tile gets 64 colours shifted by its own t, so neighbouring tiles share some
            // colours and distant ones few, and no bank count can show them all exactly.
            histogram.Add(Rgb{(t * 4 + i) % 256, (t * 7 + i * 3) % 256, (255 - t * 3 + i) % 256});
        }
        tiles.push_back(histogram.Entries());
    }
    const std::uint16_t excluded = 0x0000;
    // -1 marks the first round, which has nothing to compare with.
    double previous = -1;
    for (const int banks : {1, 4, 8, 16}) {
        SCOPED_TRACE(banks);
        const BankChoice choice = QuantizeBanks(tiles, banks, 15, excluded);
        EXPECT_EQ(int(choice.banks.size()), banks);
        for (const auto& bank : choice.banks) {
            // Every bank filled to all 15 entries: with so many colours, an empty slot would be a
            // colour wasted.
            EXPECT_EQ(bank.size(), 15u) << "a bank left part empty";
            EXPECT_EQ(std::set<std::uint16_t>(bank.begin(), bank.end()).count(excluded), 0u);
        }
        const double error = TotalError(tiles, choice);
        if (previous >= 0) {
            // Strictly lower total error as banks go 1, 4, 8, 16.
            EXPECT_LT(error, previous);
        }
        previous = error;
        // A second run on the same input must give the same banks and the same assignment.
        const BankChoice again = QuantizeBanks(tiles, banks, 15, excluded);
        EXPECT_EQ(again.banks, choice.banks);
        EXPECT_EQ(again.bankOfTile, choice.bankOfTile);
    }
}

} // namespace
} // namespace lumaq
