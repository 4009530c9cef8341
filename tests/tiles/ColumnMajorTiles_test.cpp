// The tile grid turned about its diagonal: each tile whole, in the place its column order gives.
#include "engine/tiles/ColumnMajorTiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A picture whose every value names its tile and its place in the tile: tile * 64 + place.
std::vector<std::uint16_t> NamedPixels(int width, int height, int channels) {
    std::vector<std::uint16_t> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                values.push_back(std::uint16_t(((y / 8) * (width / 8) + x / 8) * 64 + (y % 8) * 8 +
                                               x % 8 + c * 4096));
    return values;
}

TEST(ColumnMajorTiles, TilesReadRowByRowAreTheOriginalsReadColumnByColumn) {
    // 3 tiles across, 2 down: the result is 2 across, 3 down.
    for (const int channels : {1, 4}) {
        SCOPED_TRACE(channels);
        const std::vector<std::uint16_t> given = NamedPixels(24, 16, channels);
        const std::vector<std::uint16_t> moved = lumaq::TransposeTileGrid(given, 24, 16, channels);
        ASSERT_EQ(moved.size(), given.size());
        const int columnOrder[] = {0, 3, 1, 4, 2, 5}; // the original's tiles, column by column
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 16; ++x)
                for (int c = 0; c < channels; ++c) {
                    const int tile = columnOrder[(y / 8) * 2 + x / 8];
                    const std::size_t at = (std::size_t(y) * 16 + std::size_t(x)) * channels + c;
                    EXPECT_EQ(moved[at], tile * 64 + (y % 8) * 8 + x % 8 + c * 4096)
                        << "at " << x << ", " << y;
                }
        EXPECT_EQ(lumaq::TransposeTileGrid(moved, 16, 24, channels), given);
    }
}

} // namespace
