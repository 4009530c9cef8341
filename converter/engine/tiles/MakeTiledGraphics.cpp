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

// A regular map as its entries are filled in, with the tiles they name; the first tile past what
// an entry can name is kept for the message, which waits until every tile is counted.
class RegularMap {
public:
    /// `folded`: the tiles are told apart by a file's indices, banks included, and the entries
    /// leave the bank to the program.
    RegularMap(const GbaPicture& picture, const TileSettings& settings, bool folded)
        : settings_(settings), kept_(settings.reduction, true, settings.gritOrder),
          across_(picture.width / TileSide), down_(picture.height / TileSide),
          flat_(settings.arrangement == MapArrangement::Flat),
          width_(flat_ ? across_ : RoundedToScreenblocks(across_)),
          height_(flat_ ? down_ : RoundedToScreenblocks(down_)), folded_(folded),
          entries_(static_cast<std::size_t>(width_) * height_, 0) {
        if (settings.blankFirstTile)
            kept_.Add(TileIndices{});
    }

    int Across() const { return across_; } ///< the picture's tiles, without the padding
    int Down() const { return down_; }
    int Width() const { return width_; } ///< the map's entries, padding included
    int Height() const { return height_; }

    /// Keeps `key`'s tile (of bank `ownBank` in the picture) and names it at entry (x, y).
    void Enter(const TileIndices& key, int ownBank, int x, int y) {
        const TileMatch match = kept_.Add(key);
        // A padding tile kept past the limit (grit's, unreduced) wraps to tile 0, blank as well.
        const bool wrapsToBlank = settings_.blankFirstTile && settings_.tileOffset == 0 &&
                                  match.tile == RegularTileLimit && (x >= across_ || y >= down_);
        if (match.added && match.tile + settings_.tileOffset >= RegularTileLimit && !firstOver_ &&
            !wrapsToBlank) {
            firstOver_ = TileOrigin{x * TileSide, y * TileSide};
        }
        entries_[At(x, y)] =
            EncodeScreenEntry({match.tile + settings_.tileOffset, match.flipHorizontal,
                               match.flipVertical, BankOf(ownBank)});
    }

    /// Padding entries point at tile 0 unflipped, in the first bank of the picture.
    void PadWithFirstTile() {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (x >= across_ || y >= down_) {
                    entries_[At(x, y)] =
                        EncodeScreenEntry({settings_.tileOffset, false, false, BankOf(0)});
                }
            }
        }
    }

    /// The map and its tiles into `out`; throws when the tiles pass what an entry can name.
    void Store(TiledGraphics& out) const {
        out.mapWidth = width_;
        out.mapHeight = height_;
        if (firstOver_) {
            ThrowTooManyTiles("a regular map", RegularTileLimit, settings_, kept_.Tiles().size(),
                              *firstOver_);
        }
        out.map = HalfwordBytes(entries_);
        for (const TileIndices& tile : kept_.Tiles()) {
            AppendTile(settings_.bitsPerPixel == 8 ? WithOffset(tile, settings_.paletteOffset)
                       : folded_                   ? Folded(tile)
                                                   : tile,
                       settings_.bitsPerPixel, out.tiles);
        }
        out.tilesAfterDedup = static_cast<int>(kept_.Tiles().size());
    }

private:
    static int RoundedToScreenblocks(int entries) {
        return (entries + ScreenblockSide - 1) / ScreenblockSide * ScreenblockSide;
    }
    std::size_t At(int x, int y) const {
        return static_cast<std::size_t>(flat_ ? y * width_ + x
                                              : ScreenblockEntryIndex(x, y, width_));
    }
    // 8bpp tiles ignore the bank bits, so they stay 0 there unless a bank is forced.
    int BankOf(int ownBank) const {
        const int bankBase = settings_.bitsPerPixel == 4 ? settings_.paletteOffset : 0;
        return settings_.mapBank.value_or(
            settings_.bitsPerPixel == 4 && !folded_ ? bankBase + ownBank : bankBase);
    }

    const TileSettings& settings_;
    MapTiles kept_;
    int across_;
    int down_;
    bool flat_;
    int width_;
    int height_;
    bool folded_;
    std::vector<std::uint16_t> entries_;
    std::optional<TileOrigin> firstOver_;
};

// Every entry in the map's own order, screenblock by screenblock, the padding's blank tiles too,
// as grit reduces a picture cut into screenblocks: the tiles are numbered in that order.
void EnterInScreenblockOrder(RegularMap& map, const std::vector<TileOrigin>& order,
                             const std::vector<TileIndices>& keys,
                             const std::vector<std::uint8_t>& banks) {
    const int across = map.Across();
    const int down = map.Down();
    std::vector<int> tileAt(static_cast<std::size_t>(across) * down, -1);
    for (std::size_t t = 0; t < order.size(); ++t) {
        tileAt[static_cast<std::size_t>(order[t].y / TileSide * across + order[t].x / TileSide)] =
            static_cast<int>(t);
    }
    const int blocksAcross = map.Width() / ScreenblockSide;
    const int blockEntries = ScreenblockSide * ScreenblockSide;
    for (int n = 0; n < map.Width() * map.Height(); ++n) {
        const int block = n / blockEntries;
        const int x = block % blocksAcross * ScreenblockSide + n % ScreenblockSide;
        const int y = block / blocksAcross * ScreenblockSide + n % blockEntries / ScreenblockSide;
        if (x < across && y < down) {
            const auto t =
                static_cast<std::size_t>(tileAt[static_cast<std::size_t>(y * across + x)]);
            map.Enter(keys[t], banks[t], x, y);
        } else {
            map.Enter(TileIndices{}, 0, x, y);
        }
    }
}

void StoreRegularMap(const GbaPicture& picture, const TileSettings& settings,
                     const std::vector<TileOrigin>& order, const IndexedTiles& indexed,
                     TiledGraphics& out) {
    // A file's folded indices tell tiles apart by their banks too; the entries leave the bank to
    // the program.
    const bool folded = !indexed.fileTiles.empty();
    const std::vector<TileIndices>& keys = folded ? indexed.fileTiles : indexed.tiles;
    RegularMap map(picture, settings, folded);
    if (settings.gritOrder && settings.arrangement != MapArrangement::Flat) {
        EnterInScreenblockOrder(map, order, keys, indexed.banks);
    } else {
        for (std::size_t t = 0; t < order.size(); ++t) {
            map.Enter(keys[t], indexed.banks[t], order[t].x / TileSide, order[t].y / TileSide);
        }
        map.PadWithFirstTile();
    }
    map.Store(out);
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
