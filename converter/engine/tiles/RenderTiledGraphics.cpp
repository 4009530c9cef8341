// What the console shows for tiles, a map and a palette: the preview rebuilt from the outputs.
#include "engine/tiles/RenderTiledGraphics.h"

#include "engine/LittleEndian.h"
#include "engine/tiles/TileFormats.h"
#include "engine/tiles/TileLayouts.h"

#include <algorithm>
#include <cstddef>

namespace lumaq {
namespace {

std::uint16_t PaletteAt(const std::vector<std::uint16_t>& palette, int entry) {
    return entry >= 0 && static_cast<std::size_t>(entry) < palette.size() ? palette[entry] : 0;
}

// The colour of index `value` of a tile shown in absolute `bank` (4bpp).
std::uint16_t ColorOf(const TiledGraphics& graphics, const TileSettings& settings, int value,
                      int bank) {
    if (value == 0) {
        return PaletteAt(graphics.palette, 0);
    }
    if (settings.bitsPerPixel == 4) {
        return PaletteAt(graphics.palette, (bank - settings.paletteOffset) * BankEntries + value);
    }
    return PaletteAt(graphics.palette, value - settings.paletteOffset);
}

struct Placement {
    int tile = 0;
    bool flipHorizontal = false;
    bool flipVertical = false;
    int bank = 0; ///< absolute, as in a screen entry
};

Placement PlacementAt(const TiledGraphics& graphics, const TileSettings& settings,
                      const std::vector<int>& unmappedTileAt, int x, int y, int across) {
    if (IsSpriteSheet(settings) || settings.map == TileMap::None) {
        const int tile = unmappedTileAt[static_cast<std::size_t>(y * across + x)];
        const bool banked = tile >= 0 && static_cast<std::size_t>(tile) < graphics.tileBanks.size();
        return {tile, false, false,
                settings.paletteOffset +
                    (banked ? graphics.tileBanks[static_cast<std::size_t>(tile)] : 0)};
    }
    if (settings.map == TileMap::Affine) {
        const auto at = static_cast<std::size_t>(y * graphics.mapWidth + x);
        return {at < graphics.map.size() ? graphics.map[at] - settings.tileOffset : -1, false,
                false, 0};
    }
    if (graphics.mapWidth <= 0) {
        return {-1};
    }
    const int entryIndex = settings.arrangement == MapArrangement::Flat
                               ? y * graphics.mapWidth + x
                               : ScreenblockEntryIndex(x, y, graphics.mapWidth);
    const auto at = static_cast<std::size_t>(entryIndex) * 2;
    if (x >= graphics.mapWidth || at + 1 >= graphics.map.size()) {
        return {-1};
    }
    const ScreenEntry entry = DecodeScreenEntry(LoadHalfword(graphics.map.data() + at));
    // The tiles were written to be loaded after `tileOffset` others: index them from there.
    return {entry.tile - settings.tileOffset, entry.flipHorizontal, entry.flipVertical, entry.bank};
}

} // namespace

std::vector<std::uint16_t> RenderTiledGraphics(const TiledGraphics& graphics,
                                               const TileSettings& settings, int width, int height,
                                               std::vector<std::uint8_t>* indexZero) {
    std::vector<std::uint16_t> out(static_cast<std::size_t>(std::max(width, 0)) *
                                       static_cast<std::size_t>(std::max(height, 0)),
                                   0);
    if (indexZero != nullptr) {
        indexZero->assign(out.size(), 1);
    }
    if (settings.bitsPerPixel != 4 && settings.bitsPerPixel != 8) {
        return out;
    }
    const int across = width / TileSide;
    const int down = height / TileSide;
    // Unmapped tiles: the n-th tile written goes where the n-th tile of the order was read.
    std::vector<int> unmappedTileAt(static_cast<std::size_t>(across) * down, -1);
    if ((IsSpriteSheet(settings) || settings.map == TileMap::None) && across > 0 && down > 0 &&
        (!IsSpriteSheet(settings) ||
         (settings.spriteWidth > 0 && settings.spriteHeight > 0 &&
          width % settings.spriteWidth == 0 && height % settings.spriteHeight == 0))) {
        const std::vector<TileOrigin> order = TileOrder(width, height, settings);
        for (std::size_t n = 0; n < order.size(); ++n) {
            unmappedTileAt[static_cast<std::size_t>(order[n].y / TileSide * across +
                                                    order[n].x / TileSide)] = static_cast<int>(n);
        }
    }
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            const Placement place = PlacementAt(graphics, settings, unmappedTileAt, tx, ty, across);
            const TileIndices tile = ReadTile(graphics.tiles, settings.bitsPerPixel, place.tile);
            const bool missing = place.tile < 0 || static_cast<std::size_t>(place.tile + 1) *
                                                           settings.bitsPerPixel * TilePixels / 8 >
                                                       graphics.tiles.size();
            for (int y = 0; y < TileSide; ++y) {
                for (int x = 0; x < TileSide; ++x) {
                    const int sx = place.flipHorizontal ? TileSide - 1 - x : x;
                    const int sy = place.flipVertical ? TileSide - 1 - y : y;
                    const int value = missing ? 0 : tile[sy * TileSide + sx];
                    const std::uint16_t color =
                        missing ? 0 : ColorOf(graphics, settings, value, place.bank);
                    const std::size_t at =
                        static_cast<std::size_t>(ty * TileSide + y) * width + tx * TileSide + x;
                    out[at] = color;
                    if (indexZero != nullptr) {
                        (*indexZero)[at] = value == 0 ? 1 : 0;
                    }
                }
            }
        }
    }
    return out;
}

} // namespace lumaq
