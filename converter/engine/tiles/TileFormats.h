// The hardware's bit layouts of tiled data: 4bpp and 8bpp tiles, screen entries, screenblock order.
#pragma once

#include "engine/tiles/TiledGraphics.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lumaq {

/// The palette indices of one tile's 8x8 pixels, row by row.
using TileIndices = std::array<std::uint8_t, TilePixels>;

/// Appends 32 bytes: each row's 8 pixels as 4 bytes, pixel 2i in the low nibble of byte i and
/// pixel 2i+1 in its high nibble. Indices must be below 16.
void AppendTile4bpp(const TileIndices& tile, std::vector<std::uint8_t>& out);
/// Appends 64 bytes, one index a pixel.
void AppendTile8bpp(const TileIndices& tile, std::vector<std::uint8_t>& out);
/// Tile `index` of packed data; a tile beyond the data reads as all zero.
TileIndices ReadTile(std::span<const std::uint8_t> tiles, int bitsPerPixel, int index);

TileIndices FlippedHorizontally(const TileIndices& tile);
TileIndices FlippedVertically(const TileIndices& tile);

/// A regular background's screen entry: bits 0-9 tile index [0..1023], bit 10 horizontal flip,
/// bit 11 vertical flip, bits 12-15 palette bank [0..15].
struct ScreenEntry {
    int tile = 0;
    bool flipHorizontal = false;
    bool flipVertical = false;
    int bank = 0;
};
std::uint16_t EncodeScreenEntry(const ScreenEntry& entry);
ScreenEntry DecodeScreenEntry(std::uint16_t value);

/// Position of the entry for tile column `x`, row `y` in a regular map `mapWidth` entries wide
/// (a multiple of 32): the map is 32x32-entry screenblocks, left to right then top to bottom, each
/// row by row, as the hardware reads a 512-pixel-wide map as two blocks side by side.
constexpr int ScreenblockEntryIndex(int x, int y, int mapWidth) {
    const int blocksAcross = mapWidth / ScreenblockSide;
    const int block = (y / ScreenblockSide) * blocksAcross + x / ScreenblockSide;
    return block * ScreenblockSide * ScreenblockSide + (y % ScreenblockSide) * ScreenblockSide +
           x % ScreenblockSide;
}

} // namespace lumaq
