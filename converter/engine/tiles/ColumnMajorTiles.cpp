// Tiles taken column by column: a picture whose 8x8 tiles are moved so that reading order takes
// them.
#include "engine/tiles/ColumnMajorTiles.h"

#include "engine/tiles/TiledGraphics.h"

#include <algorithm>
#include <cstddef>

namespace lumaq {

template <typename Value>
std::vector<Value> TransposeTileGrid(const std::vector<Value>& values, int width, int height,
                                     int channels) {
    std::vector<Value> moved(values.size());
    const std::size_t run = std::size_t(TileSide) * std::size_t(channels);
    // One row of one tile at a time: the 8 pixels of a tile's row stay together.
    for (int y = 0; y < height; ++y) {
        const int tileRow = y / TileSide, rowInTile = y % TileSide;
        for (int x = 0; x < width; x += TileSide) {
            const int tileColumn = x / TileSide;
            const std::size_t from =
                (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels);
            const std::size_t toX = std::size_t(tileRow) * TileSide;
            const std::size_t toY = std::size_t(tileColumn) * TileSide + rowInTile;
            const std::size_t to = (toY * std::size_t(height) + toX) * std::size_t(channels);
            std::copy_n(values.begin() + std::ptrdiff_t(from), run,
                        moved.begin() + std::ptrdiff_t(to));
        }
    }
    return moved;
}

template std::vector<std::uint8_t> TransposeTileGrid(const std::vector<std::uint8_t>&, int, int,
                                                     int);
template std::vector<std::uint16_t> TransposeTileGrid(const std::vector<std::uint16_t>&, int, int,
                                                      int);

} // namespace lumaq
