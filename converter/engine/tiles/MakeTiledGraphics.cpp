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

// The tiles a map keeps, as its reduction says: a dictionary, or every tile as it comes.
class MapTiles {
public:
    MapTiles(TileReduction reduction, bool flipsPossible)
        : keepAll_(reduction == TileReduction::None),
          dictionary_(flipsPossible && reduction == TileReduction::Flips) {}

    TileMatch Add(const TileIndices& tile) {
        if (!keepAll_) {
            return dictionary_.Add(tile);
        }
        all_.push_back(tile);
        return {static_cast<int>(all_.size()) - 1, false, false, true};
    }
    const std::vector<TileIndices>& Tiles() const { return keepAll_ ? all_ : dictionary_.Tiles(); }

private:
    bool keepAll_;
    TileDictionary dictionary_;
    std::vector<TileIndices> all_;
};

// Thrown when the tiles, from the tile offset on, pass what a map entry can name.
[[noreturn]] void ThrowTooManyTiles(const char* map, int limit, const TileSettings& settings,
                                    const std::vector<TileIndices>& tiles, bool flipsPossible,
                                    const TileOrigin& first) {
    // Count them all for the message before giving up, the blank tile kept first among them.
    MapTiles rest(settings.reduction, flipsPossible);
    if (settings.blankFirstTile) {
        rest.Add(TileIndices{});
    }
    for (const TileIndices& tile : tiles) {
        rest.Add(tile);
    }
    const int room = limit - settings.tileOffset;
    std::string where = settings.tileOffset == 0
                            ? std::string()
                            : " from tile offset " + std::to_string(settings.tileOffset);
    throw Exception(std::string("too many tiles for ") + map + ": " +
                    std::to_string(rest.Tiles().size()) + " distinct tiles, at most " +
                    std::to_string(room) + where + "; the first tile over is at (" +
                    std::to_string(first.x) + ", " + std::to_string(first.y) + ")");
}

void StoreRegularMap(const GbaPicture& picture, const TileSettings& settings,
                     const std::vector<TileOrigin>& order, const IndexedTiles& indexed,
                     TiledGraphics& out) {
    MapTiles kept(settings.reduction, true);
    if (settings.blankFirstTile)
        kept.Add(TileIndices{});
    const int across = picture.width / TileSide;
    const int down = picture.height / TileSide;
    const bool flat = settings.arrangement == MapArrangement::Flat;
    const auto roundUp = [](int entries) {
        return (entries + ScreenblockSide - 1) / ScreenblockSide * ScreenblockSide;
    };
    out.mapWidth = flat ? across : roundUp(across);
    out.mapHeight = flat ? down : roundUp(down);
    const auto at = [&](int x, int y) {
        return static_cast<std::size_t>(flat ? y * out.mapWidth + x
                                             : ScreenblockEntryIndex(x, y, out.mapWidth));
    };
    std::vector<std::uint16_t> entries(static_cast<std::size_t>(out.mapWidth) * out.mapHeight, 0);
    // 8bpp tiles ignore the bank bits, so they stay 0 there unless a bank is forced.
    const int bankBase = settings.bitsPerPixel == 4 ? settings.paletteOffset : 0;
    const auto bankOf = [&](int ownBank) {
        return settings.mapBank.value_or(settings.bitsPerPixel == 4 ? bankBase + ownBank : 0);
    };
    for (std::size_t t = 0; t < order.size(); ++t) {
        const TileMatch match = kept.Add(indexed.tiles[t]);
        if (match.added && match.tile + settings.tileOffset >= RegularTileLimit) {
            ThrowTooManyTiles("a regular map", RegularTileLimit, settings, indexed.tiles, true,
                              order[t]);
        }
        entries[at(order[t].x / TileSide, order[t].y / TileSide)] =
            EncodeScreenEntry({match.tile + settings.tileOffset, match.flipHorizontal,
                               match.flipVertical, bankOf(indexed.banks[t])});
    }
    // Padding entries point at tile 0 unflipped, in the first bank of the picture.
    for (int y = 0; y < out.mapHeight; ++y) {
        for (int x = 0; x < out.mapWidth; ++x) {
            if (x >= across || y >= down) {
                entries[at(x, y)] =
                    EncodeScreenEntry({settings.tileOffset, false, false, bankOf(0)});
            }
        }
    }
    out.map = HalfwordBytes(entries);
    for (const TileIndices& tile : kept.Tiles()) {
        AppendTile(settings.bitsPerPixel == 8 ? WithOffset(tile, settings.paletteOffset) : tile,
                   settings.bitsPerPixel, out.tiles);
    }
    out.tilesAfterDedup = static_cast<int>(kept.Tiles().size());
}

void StoreAffineMap(const GbaPicture& picture, const TileSettings& settings,
                    const std::vector<TileOrigin>& order, const IndexedTiles& indexed,
                    TiledGraphics& out) {
    MapTiles kept(settings.reduction, false);
    if (settings.blankFirstTile)
        kept.Add(TileIndices{});
    out.mapWidth = picture.width / TileSide;
    out.mapHeight = picture.height / TileSide;
    out.map.assign(static_cast<std::size_t>(out.mapWidth) * out.mapHeight, 0);
    for (std::size_t t = 0; t < order.size(); ++t) {
        const TileMatch match = kept.Add(indexed.tiles[t]);
        if (match.added && match.tile + settings.tileOffset >= AffineTileLimit) {
            ThrowTooManyTiles("an affine map (no flips)", AffineTileLimit, settings, indexed.tiles,
                              false, order[t]);
        }
        const int x = order[t].x / TileSide;
        const int y = order[t].y / TileSide;
        out.map[static_cast<std::size_t>(y * out.mapWidth + x)] =
            static_cast<std::uint8_t>(match.tile + settings.tileOffset);
    }
    for (const TileIndices& tile : kept.Tiles()) {
        AppendTile8bpp(WithOffset(tile, settings.paletteOffset), out.tiles);
    }
    out.tilesAfterDedup = static_cast<int>(kept.Tiles().size());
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
    if (!indexed.warning.empty()) {
        out.warnings.push_back(indexed.warning);
    }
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
        if (settings.bitsPerPixel == 4) {
            out.tileBanks = indexed.banks;
        }
    } else if (settings.map == TileMap::Regular) {
        StoreRegularMap(picture, settings, order, indexed, out);
    } else {
        StoreAffineMap(picture, settings, order, indexed, out);
    }
    return out;
}

} // namespace lumaq
