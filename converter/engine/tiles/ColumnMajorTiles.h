// Tiles taken column by column: a picture whose 8x8 tiles are moved so that reading order takes
// them.
#pragma once

#include <cstdint>
#include <vector>

namespace lumaq {

/// The `width` x `height` pixels of `values` (`channels` values each, row by row; both sides
/// multiples of 8) with the grid of 8x8 tiles mirrored about its diagonal, each tile as it is: a
/// `height` x `width` picture whose tiles, read row by row, are the original's read column by
/// column. Applied to its own result (with the sides swapped) it gives the original back.
template <typename Value>
std::vector<Value> TransposeTileGrid(const std::vector<Value>& values, int width, int height,
                                     int channels = 1);

} // namespace lumaq
