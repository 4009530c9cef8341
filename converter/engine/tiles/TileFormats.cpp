// The hardware's bit layouts of tiled data: 4bpp and 8bpp tiles, screen entries, screenblock order.
#include "engine/tiles/TileFormats.h"

#include <cstddef>

namespace lumaq {

// Each byte packs two neighbouring pixels, the even one in the low nibble. The mask keeps only the
// low 4 bits, so index 0x23 is written as 3. For example, pixels 3 and 10 give the byte 0xA3.
void AppendTile4bpp(const TileIndices& tile, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i < tile.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>((tile[i] & 0x0F) | (tile[i + 1] & 0x0F) << 4));
    }
}

void AppendTile8bpp(const TileIndices& tile, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), tile.begin(), tile.end());
}

// A tile takes 32 bytes at 4bpp and 64 at 8bpp, so 4bpp tile 2 starts at byte 64. An unknown
// depth, a negative index or a tile that runs past the data returns all zero.
TileIndices ReadTile(std::span<const std::uint8_t> tiles, int bitsPerPixel, int index) {
    TileIndices tile{};
    const std::size_t size = static_cast<std::size_t>(bitsPerPixel) * TilePixels / 8;
    const std::size_t start = static_cast<std::size_t>(index) * size;
    if ((bitsPerPixel != 4 && bitsPerPixel != 8) || index < 0 || start + size > tiles.size()) {
        return tile;
    }
    for (std::size_t i = 0; i < tile.size(); ++i) {
        if (bitsPerPixel == 4) {
            const std::uint8_t pair = tiles[start + i / 2];
            // This is the inverse of AppendTile4bpp: even pixels come from the low nibble, odd
            // ones from the high nibble.
            tile[i] = static_cast<std::uint8_t>(i % 2 == 0 ? pair & 0x0F : pair >> 4);
        } else {
            tile[i] = tiles[start + i];
        }
    }
    return tile;
}

// Mirroring twice gives back the original tile, which TileDictionary::Add relies on.
TileIndices FlippedHorizontally(const TileIndices& tile) {
    TileIndices out;
    for (int y = 0; y < TileSide; ++y) {
        for (int x = 0; x < TileSide; ++x) {
            out[y * TileSide + x] = tile[y * TileSide + (TileSide - 1 - x)];
        }
    }
    return out;
}

TileIndices FlippedVertically(const TileIndices& tile) {
    TileIndices out;
    for (int y = 0; y < TileSide; ++y) {
        for (int x = 0; x < TileSide; ++x) {
            out[y * TileSide + x] = tile[(TileSide - 1 - y) * TileSide + x];
        }
    }
    return out;
}

// The tile is masked to 10 bits and the bank to 4, so tile 1025 wraps to 1. For example, tile 5
// flipped horizontally in bank 2 encodes as 0x2405.
std::uint16_t EncodeScreenEntry(const ScreenEntry& entry) {
    return static_cast<std::uint16_t>((entry.tile & 0x3FF) | (entry.flipHorizontal ? 1 << 10 : 0) |
                                      (entry.flipVertical ? 1 << 11 : 0) |
                                      (entry.bank & 0xF) << 12);
}

ScreenEntry DecodeScreenEntry(std::uint16_t value) {
    return {value & 0x3FF, (value >> 10 & 1) != 0, (value >> 11 & 1) != 0, value >> 12};
}

} // namespace lumaq
