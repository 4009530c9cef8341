// The conversion of a picture of GBA colours into tiles, a map and a palette.
#include "engine/tiles/MakeTiledGraphics.h"

#include "engine/Exception.h"
#include "engine/LittleEndian.h"
#include "engine/tiles/TileColors.h"
#include "engine/tiles/TileDictionary.h"
#include "engine/tiles/TileLayouts.h"

#include <optional>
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

// A file's 4bpp indices as the tile shows them: each one's low four bits, its bank the entry's.
TileIndices Folded(TileIndices tile) {
    for (std::uint8_t& index : tile) {
        index = static_cast<std::uint8_t>(index % BankEntries);
    }
    return tile;
}

// The tiles a map keeps, as its reduction says: a dictionary, or every tile as it comes.
class MapTiles {
public:
    MapTiles(TileReduction reduction, bool flipsPossible, bool gritFlipOrder = false)
        : keepAll_(reduction == TileReduction::None),
          dictionary_(flipsPossible && reduction == TileReduction::Flips, gritFlipOrder) {}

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

// Thrown when the tiles, from the tile offset on, pass what a map entry can name: `count` of them,
// the first over at `first`.
[[noreturn]] void ThrowTooManyTiles(const char* map, int limit, const TileSettings& settings,
                                    std::size_t count, const TileOrigin& first) {
    const int room = limit - settings.tileOffset;
    std::string where = settings.tileOffset == 0
                            ? std::string()
                            : " from tile offset " + std::to_string(settings.tileOffset);
    throw Exception(std::string("too many tiles for ") + map + ": " + std::to_string(count) +
                    " distinct tiles, at most " + std::to_string(room) + where +
                    "; the first tile over is at (" + std::to_string(first.x) + ", " +
                    std::to_string(first.y) + ")");
}

void StoreRegularMap(const GbaPicture& picture, const TileSettings& settings,
                     const std::vector<TileOrigin>& order, const IndexedTiles& indexed,
                     TiledGraphics& out) {
    MapTiles kept(settings.reduction, true, settings.gritOrder);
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
    // A file's folded indices tell tiles apart by their banks too; the entries leave the bank to
    // the program.
    const bool folded = !indexed.fileTiles.empty();
    const std::vector<TileIndices>& keys = folded ? indexed.fileTiles : indexed.tiles;
    // 8bpp tiles ignore the bank bits, so they stay 0 there unless a bank is forced.
    const int bankBase = settings.bitsPerPixel == 4 ? settings.paletteOffset : 0;
    const auto bankOf = [&](int ownBank) {
        return settings.mapBank.value_or(settings.bitsPerPixel == 4 && !folded ? bankBase + ownBank
                                                                               : bankBase);
    };
    // All the tiles are counted for the message before giving up.
    std::optional<TileOrigin> firstOver;
    // A padding tile kept past the limit (grit's, unreduced) wraps to tile 0, blank as well.
    const auto enter = [&](const TileIndices& key, int ownBank, int x, int y) {
        const TileMatch match = kept.Add(key);
        const bool wrapsToBlank = settings.blankFirstTile && settings.tileOffset == 0 &&
                                  match.tile == RegularTileLimit && (x >= across || y >= down);
        if (match.added && match.tile + settings.tileOffset >= RegularTileLimit && !firstOver &&
            !wrapsToBlank) {
            firstOver = TileOrigin{x * TileSide, y * TileSide};
        }
        entries[at(x, y)] =
            EncodeScreenEntry({match.tile + settings.tileOffset, match.flipHorizontal,
                               match.flipVertical, bankOf(ownBank)});
    };
    if (settings.gritOrder && !flat) {
        // Every entry in the map's own order, the padding's blank tiles too, as grit reduces a
        // picture cut into screenblocks.
        std::vector<int> tileAt(static_cast<std::size_t>(across) * down, -1);
        for (std::size_t t = 0; t < order.size(); ++t) {
            tileAt[static_cast<std::size_t>(order[t].y / TileSide * across +
                                            order[t].x / TileSide)] = static_cast<int>(t);
        }
        const int blocksAcross = out.mapWidth / ScreenblockSide;
        const int blockEntries = ScreenblockSide * ScreenblockSide;
        for (int n = 0; n < out.mapWidth * out.mapHeight; ++n) {
            const int block = n / blockEntries;
            const int x = block % blocksAcross * ScreenblockSide + n % ScreenblockSide;
            const int y =
                block / blocksAcross * ScreenblockSide + n % blockEntries / ScreenblockSide;
            if (x < across && y < down) {
                const auto t =
                    static_cast<std::size_t>(tileAt[static_cast<std::size_t>(y * across + x)]);
                enter(keys[t], indexed.banks[t], x, y);
            } else {
                enter(TileIndices{}, 0, x, y);
            }
        }
    } else {
        for (std::size_t t = 0; t < order.size(); ++t) {
            enter(keys[t], indexed.banks[t], order[t].x / TileSide, order[t].y / TileSide);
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
    }
    if (firstOver) {
        ThrowTooManyTiles("a regular map", RegularTileLimit, settings, kept.Tiles().size(),
                          *firstOver);
    }
    out.map = HalfwordBytes(entries);
    for (const TileIndices& tile : kept.Tiles()) {
        AppendTile(settings.bitsPerPixel == 8 ? WithOffset(tile, settings.paletteOffset)
                   : folded                   ? Folded(tile)
                                              : tile,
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
    std::optional<TileOrigin> firstOver;
    for (std::size_t t = 0; t < order.size(); ++t) {
        const TileMatch match = kept.Add(indexed.tiles[t]);
        if (match.added && match.tile + settings.tileOffset >= AffineTileLimit && !firstOver) {
            firstOver = order[t];
        }
        const int x = order[t].x / TileSide;
        const int y = order[t].y / TileSide;
        out.map[static_cast<std::size_t>(y * out.mapWidth + x)] =
            static_cast<std::uint8_t>(match.tile + settings.tileOffset);
    }
    if (firstOver) {
        ThrowTooManyTiles("an affine map (no flips)", AffineTileLimit, settings,
                          kept.Tiles().size(), *firstOver);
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
        // Folded banks are the program's to pick.
        if (settings.bitsPerPixel == 4 && !settings.foldBanks) {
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
