// Tests of the program's own noise generator.
#include "engine/RandomSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumaq {
namespace {

// Bounds that take the mask (powers of two) and the division; every value in range, and each
// about as often as the others.
TEST(LinearCongruentialRandom, DrawsEveryValueBelowTheBoundEvenly) {
    for (const std::int32_t bound : {1, 2, 3, 8, 16, 100, 256}) {
        SCOPED_TRACE(bound);
        LinearCongruentialRandom random(ClockSeed());
        const int perValue = 2000;
        std::vector<int> counts(static_cast<std::size_t>(bound), 0);
        for (int i = 0; i < perValue * bound; ++i) {
            const std::int32_t value = random.Next(bound);
            ASSERT_GE(value, 0);
            ASSERT_LT(value, bound);
            ++counts[static_cast<std::size_t>(value)];
        }
        for (const int count : counts) {
            EXPECT_NEAR(count, perValue, perValue / 5);
        }
    }
}

TEST(LinearCongruentialRandom, TheSeedDecidesTheSequence) {
    LinearCongruentialRandom a(42), b(42), c(43);
    int differ = 0;
    for (int i = 0; i < 100; ++i) {
        const std::int32_t fromA = a.Next(16);
        ASSERT_EQ(fromA, b.Next(16));
        differ += fromA != c.Next(16);
    }
    EXPECT_GT(differ, 50);
    b.Seed(7);
    a.Seed(7);
    EXPECT_EQ(a.Next(1000000), b.Next(1000000));
}

// The batch draw runs interleaved chains; it must give the very values and end state of single
// draws for every length, the ragged ones included.
TEST(LinearCongruentialRandom, BatchDrawsEqualSingleDraws) {
    for (const std::int32_t bound : {16, 6}) {
        for (const std::size_t size : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 240u}) {
            SCOPED_TRACE(testing::Message() << "bound " << bound << " size " << size);
            LinearCongruentialRandom single(99), batch(99);
            std::vector<std::int32_t> expected(size), drawn(size, -1);
            for (std::int32_t& value : expected) {
                value = single.Next(bound);
            }
            batch.NextMany(drawn, bound);
            EXPECT_EQ(drawn, expected);
            EXPECT_EQ(batch.Next(1 << 30), single.Next(1 << 30));
        }
    }
}

// The column draw runs one chain per row, started by jumps over whole rows; two blocks in a row
// must give single draws' values, transposed and offset, and leave the state where they would.
TEST(LinearCongruentialRandom, ColumnDrawsEqualSingleDrawsTransposed) {
    constexpr std::size_t Rows = LinearCongruentialRandom::ColumnRows;
    struct Case {
        std::int32_t bound;
        std::int16_t offset;
        std::size_t columns;
    };
    const Case cases[] = {{16, -7, 240}, {8, -3, 160}, {512, -255, 1}, {1, 0, 3}, {2, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound << " columns " << c.columns);
        LinearCongruentialRandom single(2024), columns(2024);
        for (int block = 0; block < 2; ++block) {
            std::vector<std::int16_t> expected(c.columns * Rows), drawn(c.columns * Rows, -1);
            for (std::size_t row = 0; row < Rows; ++row) {
                for (std::size_t x = 0; x < c.columns; ++x) {
                    expected[x * Rows + row] =
                        static_cast<std::int16_t>(single.Next(c.bound) + c.offset);
                }
            }
            columns.NextColumns(drawn, c.bound, c.offset);
            ASSERT_EQ(drawn, expected) << "block " << block;
        }
        EXPECT_EQ(columns.Next(1 << 30), single.Next(1 << 30));
    }
}

} // namespace
} // namespace lumaq
