// Tiles taken column by column: a picture whose 8x8 tiles are moved so that reading order takes
// them.
#include "ColumnMajorTiles.h"

#include "TiledGraphics.h"

#include <algorithm>

namespace lumaqc {

template <typename Value>
std::vector<Value> TransposeTileGrid(const std::vector<Value>& values, int width, int height,
                                     int channels) {
    std::vector<Value> moved(values.size());
    const std::size_t run = std::size_t(lumaq::TileSide) * std::size_t(channels);
    // One row of one tile at a time: the 8 pixels of a tile's row stay together.
    for (int y = 0; y < height; ++y) {
        const int tileRow = y / lumaq::TileSide, rowInTile = y % lumaq::TileSide;
        for (int x = 0; x < width; x += lumaq::TileSide) {
            const int tileColumn = x / lumaq::TileSide;
            const std::size_t from =
                (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels);
            const std::size_t toX = std::size_t(tileRow) * lumaq::TileSide;
            const std::size_t toY = std::size_t(tileColumn) * lumaq::TileSide + rowInTile;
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

lumaq::Picture TilesColumnByColumn(const lumaq::Picture& picture) {
    lumaq::Picture moved = picture;
    moved.width = picture.height;
    moved.height = picture.width;
    moved.rgba = TransposeTileGrid(picture.rgba, picture.width, picture.height, 4);
    if (!picture.indices.empty())
        moved.indices = TransposeTileGrid(picture.indices, picture.width, picture.height);
    return moved;
}

} // namespace lumaqc
