// The conversion of a picture of GBA colours into tiles, a map and a palette.
#include "MakeTiledGraphics.h"

#include "Exception.h"
#include "LittleEndian.h"
#include "TileColors.h"
#include "TileDictionary.h"
#include "TileLayouts.h"

#include <string>

namespace lumaq {
namespace {

void AppendTile(const TileIndices& tile, int bitsPerPixel, std::vector<std::uint8_t>& out) {
    if (bitsPerPixel == 4) {
        AppendTile4bpp(tile, out);
    } else {
        AppendTile8bpp(tile, out);
    }
}

// An 8bpp index as the console reads it: the offset shifts every entry but the transparent one.
TileIndices WithOffset(TileIndices tile, int offset) {
    for (std::uint8_t& index : tile) {
        index = static_cast<std::uint8_t>(index == 0 ? 0 : index + offset);
    }
    return tile;
}

[[noreturn]] void ThrowTooManyTiles(const char* map, int limit, int distinct,
                                    const TileOrigin& first) {
    throw Exception(std::string("too many tiles for ") + map + ": " + std::to_string(distinct) +
                    " distinct tiles, at most " + std::to_string(limit) +
                    "; the first tile over is at (" + std::to_string(first.x) + ", " +
                    std::to_string(first.y) + ")");
}

void StoreRegularMap(const GbaPicture& picture, const TileSettings& settings,
                     const std::vector<TileOrigin>& order, const IndexedTiles& indexed,
                     TiledGraphics& out) {
    TileDictionary dictionary(true);
    const int across = picture.width / TileSide;
    out.mapWidth = (across + ScreenblockSide - 1) / ScreenblockSide * ScreenblockSide;
    out.mapHeight =
        (picture.height / TileSide + ScreenblockSide - 1) / ScreenblockSide * ScreenblockSide;
    std::vector<std::uint16_t> entries(static_cast<std::size_t>(out.mapWidth) * out.mapHeight, 0);
    // 8bpp tiles ignore the bank bits, so they stay 0 there.
    const int bankBase = settings.bitsPerPixel == 4 ? settings.paletteOffset : 0;
    for (std::size_t t = 0; t < order.size(); ++t) {
        const TileMatch match = dictionary.Add(indexed.tiles[t]);
        if (match.added && match.tile >= RegularTileLimit) {
            // Count them all for the message before giving up.
            TileDictionary rest(true);
            for (const TileIndices& tile : indexed.tiles) {
                rest.Add(tile);
            }
            ThrowTooManyTiles("a regular map", RegularTileLimit,
                              static_cast<int>(rest.Tiles().size()), order[t]);
        }
        const int bank = settings.bitsPerPixel == 4 ? bankBase + indexed.banks[t] : 0;
        const int x = order[t].x / TileSide;
        const int y = order[t].y / TileSide;
        entries[static_cast<std::size_t>(ScreenblockEntryIndex(x, y, out.mapWidth))] =
            EncodeScreenEntry({match.tile, match.flipHorizontal, match.flipVertical, bank});
    }
    // Padding entries point at tile 0 unflipped, in the first bank of the picture.
    for (int y = 0; y < out.mapHeight; ++y) {
        for (int x = 0; x < out.mapWidth; ++x) {
            if (x >= across || y >= picture.height / TileSide) {
                entries[static_cast<std::size_t>(ScreenblockEntryIndex(x, y, out.mapWidth))] =
                    EncodeScreenEntry({0, false, false, bankBase});
            }
        }
    }
    out.map = HalfwordBytes(entries);
    for (const TileIndices& tile : dictionary.Tiles()) {
        AppendTile(settings.bitsPerPixel == 8 ? WithOffset(tile, settings.paletteOffset) : tile,
                   settings.bitsPerPixel, out.tiles);
    }
    out.tilesAfterDedup = static_cast<int>(dictionary.Tiles().size());
}

void StoreAffineMap(const GbaPicture& picture, const TileSettings& settings,
                    const std::vector<TileOrigin>& order, const IndexedTiles& indexed,
                    TiledGraphics& out) {
    TileDictionary dictionary(false);
    out.mapWidth = picture.width / TileSide;
    out.mapHeight = picture.height / TileSide;
    out.map.assign(static_cast<std::size_t>(out.mapWidth) * out.mapHeight, 0);
    for (std::size_t t = 0; t < order.size(); ++t) {
        const TileMatch match = dictionary.Add(indexed.tiles[t]);
        if (match.added && match.tile >= AffineTileLimit) {
            TileDictionary rest(false);
            for (const TileIndices& tile : indexed.tiles) {
                rest.Add(tile);
            }
            ThrowTooManyTiles("an affine map (no flips)", AffineTileLimit,
                              static_cast<int>(rest.Tiles().size()), order[t]);
        }
        const int x = order[t].x / TileSide;
        const int y = order[t].y / TileSide;
        out.map[static_cast<std::size_t>(y * out.mapWidth + x)] =
            static_cast<std::uint8_t>(match.tile);
    }
    for (const TileIndices& tile : dictionary.Tiles()) {
        AppendTile8bpp(WithOffset(tile, settings.paletteOffset), out.tiles);
    }
    out.tilesAfterDedup = static_cast<int>(dictionary.Tiles().size());
}

} // namespace

TiledGraphics MakeTiledGraphics(const GbaPicture& picture, const TileSettings& settings) {
    CheckTiledLayout(picture.width, picture.height, settings);
    if (picture.colors.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        throw Exception("the picture holds " + std::to_string(picture.colors.size()) +
                        " colours for " + std::to_string(picture.width) + "x" +
                        std::to_string(picture.height) + " pixels");
    }
    const std::vector<TileOrigin> order = TileOrder(picture.width, picture.height, settings);
    const bool mapped = !IsSpriteSheet(settings) && settings.map != TileMap::None;
    const IndexedTiles indexed = IndexTiles(picture, order, settings, !mapped);

    TiledGraphics out;
    out.palette = indexed.palette;
    out.banksUsed = settings.bitsPerPixel == 4 ? indexed.banksUsed : 0;
    out.tilesBeforeDedup = static_cast<int>(order.size());
    if (!mapped) {
        out.tiles.reserve(indexed.tiles.size() * settings.bitsPerPixel * TilePixels / 8);
        for (const TileIndices& tile : indexed.tiles) {
            AppendTile(settings.bitsPerPixel == 8 ? WithOffset(tile, settings.paletteOffset) : tile,
                       settings.bitsPerPixel, out.tiles);
        }
        out.tilesAfterDedup = out.tilesBeforeDedup;
    } else if (settings.map == TileMap::Regular) {
        StoreRegularMap(picture, settings, order, indexed, out);
    } else {
        StoreAffineMap(picture, settings, order, indexed, out);
    }
    return out;
}

} // namespace lumaq
