// Tile merging: only the closest tiles give way, mirrored uses stay mirrored, indices follow.
#include "engine/quantize/MergeTiles.h"

#include <gtest/gtest.h>

namespace lumaq {
namespace {

using Tile = std::array<std::uint16_t, TilePixels>;

// Builds a tile whose low five bits cycle with i + seed, whose next bits carry the column i % 8
// and whose top bits carry the seed, so seeds 3 and 29 give tiles far apart and every row changes
// from left to right; for seed 3, pixel 0 is 3 | 0 | 3 << 10 = 3075.
Tile Gradient(int seed) {
    Tile tile;
    for (int i = 0; i < TilePixels; ++i) {
        tile[std::size_t(i)] =
            static_cast<std::uint16_t>(((i + seed) % 32) | (i % 8) << 5 | seed << 10);
    }
    return tile;
}

// Flips the tile left to right: pixel i takes column 7 - i % 8 of the same row, so pixel 9 (row 1,
// column 1) takes pixel 14, and a mirrored tile only equals its source when every row is
// symmetric.
Tile Mirror(const Tile& tile) {
    Tile out;
    for (int i = 0; i < TilePixels; ++i) {
        out[std::size_t(i)] = tile[std::size_t((i / 8) * 8 + 7 - i % 8)];
    }
    return out;
}

// Lays the tiles side by side in one strip a tile high, row-major, so tile t starts at column t *
// 8 of each row.
GbaPicture Row(const std::vector<Tile>& tiles) {
    GbaPicture picture;
    picture.width = int(tiles.size()) * TileSide;
    picture.height = TileSide;
    picture.colors.resize(std::size_t(picture.width) * TileSide);
    picture.indices.resize(picture.colors.size());
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        for (int i = 0; i < TilePixels; ++i) {
            const std::size_t at =
                std::size_t(i / 8) * std::size_t(picture.width) + t * 8 + std::size_t(i % 8);
            picture.colors[at] = tiles[t][std::size_t(i)];
            // Index values t * 16 + 1 to t * 16 + 15 give each tile its own range and never 0, so
            // the index check below can tell which tile's indices a redrawn tile carries.
            picture.indices[at] = static_cast<std::uint8_t>(t * 16 + std::size_t(i % 15) + 1);
        }
    }
    return picture;
}

// Reads tile t back in the same order Row wrote it, so tiles compare whole against the expected
// ones.
Tile TileAt(const GbaPicture& picture, int t) {
    Tile tile;
    for (int i = 0; i < TilePixels; ++i) {
        tile[std::size_t(i)] = picture.colors[std::size_t(i / 8) * std::size_t(picture.width) +
                                              std::size_t(t * 8 + i % 8)];
    }
    return tile;
}

TEST(MergeClosestTiles, OnlyTheClosestGiveWay) {
    const Tile a = Gradient(3);
    Tile nearA = a;
    nearA[10] = static_cast<std::uint16_t>(nearA[10] ^ 1); // one pixel, one step of red
    const Tile b = Gradient(29);
    struct Case {
        const char* name;
        bool withFlips;
        std::vector<Tile> tiles;
        int maxTiles;
        int merged;
        std::vector<Tile> expected;
    };
    // With maxTiles below the number of distinct tiles, merging must happen, and nearA, one bit
    // from a, is the pair that should give way; a mirrored copy counts as the same tile only when
    // withFlips is set.
    const std::vector<Case> cases{
        {"within the count nothing changes", true, {a, nearA, b}, 3, 0, {a, nearA, b}},
        {"the near copy becomes the tile used twice", false, {a, nearA, b, a}, 2, 1, {a, a, b, a}},
        {"a mirrored use counts as the same tile and stays mirrored",
         true,
         {Mirror(a), nearA, b, a},
         2,
         1,
         {Mirror(a), a, b, a}},
        {"a mirrored near copy is redrawn mirrored",
         true,
         {a, Mirror(nearA), b, a},
         2,
         1,
         {a, Mirror(a), b, a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GbaPicture picture = Row(c.tiles);
        // Copied before merging, because the index check needs the keeper's indices as they were.
        const GbaPicture before = picture;
        EXPECT_EQ(MergeClosestTiles(picture, c.maxTiles, c.withFlips), c.merged);
        for (std::size_t t = 0; t < c.expected.size(); ++t) {
            EXPECT_EQ(TileAt(picture, int(t)), c.expected[t]) << "tile " << t;
        }
        // Indices move with the colours: the redrawn tile holds its keeper's.
        if (c.merged == 1 && !c.withFlips) {
            // Only the second case gets here: tile 1 (nearA) became a, so its indices, at offset 8
            // in each row, must now match tile 0's old ones at offset 0.
            for (int i = 0; i < TilePixels; ++i) {
                const std::size_t row = std::size_t(i / 8) * std::size_t(picture.width);
                EXPECT_EQ(picture.indices[row + 8 + std::size_t(i % 8)],
                          before.indices[row + std::size_t(i % 8)]);
            }
        }
    }
}

} // namespace
} // namespace lumaq
