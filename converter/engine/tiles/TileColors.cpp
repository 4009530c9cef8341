// Turning a picture's colours into palette indices tile by tile: 8bpp entries or 4bpp banks.
#include "engine/tiles/TileColors.h"

#include "engine/Exception.h"
#include "engine/GbaFormats.h"
#include "engine/tiles/PaletteBanks.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace lumaq {
namespace {

constexpr std::uint16_t ColorBits = 0x7FFF;

std::string At(const TileOrigin& origin) {
    return "(" + std::to_string(origin.x) + ", " + std::to_string(origin.y) + ")";
}

// The picture's pixels of one tile, row by row, as 15-bit colours or file indices.
template <typename T>
std::array<T, TilePixels> TilePixelsOf(const std::vector<T>& pixels, int width,
                                       const TileOrigin& origin, T mask) {
    std::array<T, TilePixels> out;
    for (int y = 0; y < TileSide; ++y) {
        const auto* row = pixels.data() + static_cast<std::size_t>(origin.y + y) * width + origin.x;
        for (int x = 0; x < TileSide; ++x) {
            out[y * TileSide + x] = static_cast<T>(row[x] & mask);
        }
    }
    return out;
}

// A regular 4bpp map whose every entry shows the one bank given, whatever the tiles' own.
bool ForcedBank(const TileSettings& settings) {
    return settings.mapBank.has_value() && settings.bitsPerPixel == 4 &&
           settings.map == TileMap::Regular && !IsSpriteSheet(settings);
}

// Why the file's palette cannot give the picture's pixels at all, or nothing; `highest` takes the
// highest index a pixel uses.
std::optional<std::string> FilePaletteMismatch(const GbaPicture& picture, std::uint16_t transparent,
                                               int& highest) {
    if (picture.palette.size() > PaletteEntries) {
        return "it has more than " + std::to_string(PaletteEntries) + " entries";
    }
    if ((picture.palette[0] & ColorBits) != transparent) {
        return "its entry 0 is not the transparent colour";
    }
    highest = 0;
    for (std::size_t i = 0; i < picture.colors.size(); ++i) {
        const std::uint8_t index = picture.indices[i];
        if (index >= picture.palette.size() ||
            (picture.palette[index] & ColorBits) != (picture.colors[i] & ColorBits)) {
            const auto width = static_cast<std::size_t>(picture.width);
            return "the pixel at (" + std::to_string(i % width) + ", " + std::to_string(i / width) +
                   ") does not show its entry's colour";
        }
        highest = std::max<int>(highest, index);
    }
    return std::nullopt;
}

// The file's palette as far as `room` entries reach from the palette offset.
void KeepFilePalette(const GbaPicture& picture, std::size_t room, IndexedTiles& out) {
    out.palette.assign(picture.palette.begin(),
                       picture.palette.begin() +
                           static_cast<std::ptrdiff_t>(std::min(room, picture.palette.size())));
}

// At 8bpp every pixel keeps its file index; why not when the highest does not fit, or nothing.
std::optional<std::string> KeepIndices8bpp(const GbaPicture& picture,
                                           std::span<const TileOrigin> order,
                                           const TileSettings& settings, int highest,
                                           IndexedTiles& out) {
    if (settings.paletteOffset + highest > IndexedColors) {
        return "index " + std::to_string(highest) + " lies past entry " +
               std::to_string(IndexedColors) + " from palette offset " +
               std::to_string(settings.paletteOffset);
    }
    for (const TileOrigin& origin : order) {
        out.tiles.push_back(
            TilePixelsOf<std::uint8_t>(picture.indices, picture.width, origin, 0xFF));
        out.banks.push_back(0);
    }
    KeepFilePalette(picture, static_cast<std::size_t>(PaletteEntries - settings.paletteOffset),
                    out);
    return std::nullopt;
}

// One tile's file indices as grit writes them at 4bpp: each pixel's index & 15, and the banks its
// pixels past their bank's entry 0 use.
struct BankedTile {
    TileIndices tile;
    int bank = -1;  ///< the bank of the first such pixel; -1 for none
    int other = -1; ///< the first other bank such a pixel uses; -1 for none
};

BankedTile SplitIntoBank(const TileIndices& file) {
    BankedTile split;
    for (int i = 0; i < TilePixels; ++i) {
        split.tile[i] = static_cast<std::uint8_t>(file[i] % BankEntries);
        // A bank's entry 0 shows as transparent on the console: drawn so on purpose.
        if (split.tile[i] == 0) {
            continue;
        }
        const int pixelBank = file[i] / BankEntries;
        if (split.bank < 0) {
            split.bank = pixelBank;
        } else if (pixelBank != split.bank && split.other < 0) {
            split.other = pixelBank;
        }
    }
    return split;
}

// A sprite takes one bank for all its tiles: each frame's tiles (`ownBanks` in `order`, -1 for
// none of their own) must agree, and all take the frame's. Why not, or nothing.
std::optional<std::string> OneBankPerFrame(std::span<const TileOrigin> order,
                                           const TileSettings& settings,
                                           const std::vector<int>& ownBanks,
                                           std::vector<std::uint8_t>& banks) {
    const std::size_t perFrame = static_cast<std::size_t>(settings.spriteWidth / TileSide) *
                                 static_cast<std::size_t>(settings.spriteHeight / TileSide);
    for (std::size_t first = 0; first < order.size(); first += perFrame) {
        int frameBank = -1;
        for (std::size_t t = first; t < first + perFrame; ++t) {
            if (ownBanks[t] >= 0 && frameBank >= 0 && ownBanks[t] != frameBank) {
                return "the frame at " + At(order[first]) + " uses banks " +
                       std::to_string(frameBank) + " and " + std::to_string(ownBanks[t]) +
                       ", and a sprite shows one";
            }
            frameBank = std::max(frameBank, ownBanks[t]);
        }
        std::fill(banks.begin() + static_cast<std::ptrdiff_t>(first),
                  banks.begin() + static_cast<std::ptrdiff_t>(first + perFrame),
                  static_cast<std::uint8_t>(std::max(frameBank, 0)));
    }
    return std::nullopt;
}

// At 4bpp each pixel keeps its index & 15 and the bank is the map entry's, as grit writes them;
// why not, or nothing.
std::optional<std::string> KeepIndices4bpp(const GbaPicture& picture,
                                           std::span<const TileOrigin> order,
                                           const TileSettings& settings, IndexedTiles& out) {
    // Folded, the entries' bank is the program's business, whatever the tiles' own.
    const bool forced = ForcedBank(settings) && !settings.foldBanks;
    const bool ownBanksShown = !forced && !settings.foldBanks;
    int highestBank = 0;
    std::vector<int> ownBanks; // -1 for a tile of no pixel past its bank's entry 0
    int mixedTiles = 0;
    std::string firstMixed;
    std::optional<std::pair<int, TileOrigin>> forcedFirst; // the first bank under a forced one
    for (const TileOrigin& origin : order) {
        const TileIndices file =
            TilePixelsOf<std::uint8_t>(picture.indices, picture.width, origin, 0xFF);
        const BankedTile split = SplitIntoBank(file);
        int bank = split.bank;
        if (split.other >= 0) {
            if (forced) {
                return "the tile at " + At(origin) + " uses entries of banks " +
                       std::to_string(bank) + " and " + std::to_string(split.other) +
                       ", and every map entry shows the one bank given";
            }
            if (mixedTiles++ == 0) {
                firstMixed = "the tile at " + At(origin) + " uses entries of banks " +
                             std::to_string(bank) + " and " + std::to_string(split.other);
            }
        }
        if (forced && bank >= 0) {
            if (!forcedFirst) {
                forcedFirst.emplace(bank, origin);
            } else if (forcedFirst->first != bank) {
                return "the tiles at " + At(forcedFirst->second) + " and " + At(origin) +
                       " use banks " + std::to_string(forcedFirst->first) + " and " +
                       std::to_string(bank) + ", and every map entry shows the one bank given";
            }
        }
        ownBanks.push_back(bank);
        bank = std::max(bank, 0);
        if (ownBanksShown && settings.paletteOffset + bank >= PaletteBankCount) {
            return "the tile at " + At(origin) + " uses bank " + std::to_string(bank) +
                   ", past bank " + std::to_string(PaletteBankCount - 1) + " from bank " +
                   std::to_string(settings.paletteOffset);
        }
        highestBank = std::max(highestBank, bank);
        out.tiles.push_back(split.tile);
        out.banks.push_back(static_cast<std::uint8_t>(settings.foldBanks ? 0 : bank));
        if (settings.foldBanks) {
            out.fileTiles.push_back(file);
        }
    }
    if (mixedTiles > 0) {
        out.warning = firstMixed + " (" + std::to_string(mixedTiles) +
                      (mixedTiles == 1 ? " tile" : " tiles") +
                      " in two banks): each keeps its indices' low four bits in the bank of its "
                      "first pixel, as grit writes it";
    }
    if (IsSpriteSheet(settings) && !settings.foldBanks) {
        if (std::optional<std::string> refusal =
                OneBankPerFrame(order, settings, ownBanks, out.banks)) {
            return refusal;
        }
    }
    out.banksUsed = highestBank + 1;
    KeepFilePalette(
        picture, static_cast<std::size_t>(PaletteBankCount - settings.paletteOffset) * BankEntries,
        out);
    return std::nullopt;
}

// The file's own indices, or (nothing) the reason they cannot be kept in `refusal`.
std::optional<IndexedTiles> KeepFileIndices(const GbaPicture& picture,
                                            std::span<const TileOrigin> order,
                                            const TileSettings& settings, std::uint16_t transparent,
                                            std::string& refusal) {
    IndexedTiles out;
    int highest = 0;
    std::optional<std::string> reason = FilePaletteMismatch(picture, transparent, highest);
    if (!reason) {
        out.tiles.reserve(order.size());
        out.banks.reserve(order.size());
        reason = settings.bitsPerPixel == 8
                     ? KeepIndices8bpp(picture, order, settings, highest, out)
                     : KeepIndices4bpp(picture, order, settings, out);
    }
    if (reason) {
        refusal = "the file's palette does not fit the tiles: " + *reason;
        return std::nullopt;
    }
    return out;
}

// Colours take entries in ascending order, so pictures drawn with the same colours get the same
// palette wherever the colours first appear.
IndexedTiles Index8bpp(const GbaPicture& picture, std::span<const TileOrigin> order,
                       const TileSettings& settings, std::uint16_t transparent) {
    const int limit = IndexedColors - settings.paletteOffset;
    std::vector<std::int16_t> indexOf(GbaColorCount, -1);
    indexOf[transparent] = 0;
    int total = 0;
    for (const std::uint16_t color : picture.colors) {
        if (indexOf[color & ColorBits] < 0) {
            indexOf[color & ColorBits] = 0;
            ++total;
        }
    }
    if (total > limit) {
        // The first tile whose colours take the running count past the limit.
        std::ranges::fill(indexOf, std::int16_t{-1});
        indexOf[transparent] = 0;
        int seen = 0;
        for (const TileOrigin& origin : order) {
            for (const std::uint16_t color :
                 TilePixelsOf<std::uint16_t>(picture.colors, picture.width, origin, ColorBits)) {
                if (indexOf[color] < 0) {
                    indexOf[color] = 0;
                    ++seen;
                }
            }
            if (seen > limit) {
                throw Exception("too many colours for 8bpp: " + std::to_string(total) +
                                " colours besides index 0, at most " + std::to_string(limit) +
                                " from palette offset " + std::to_string(settings.paletteOffset) +
                                "; the first tile over is at " + At(origin));
            }
        }
    }

    IndexedTiles out;
    out.palette.push_back(transparent);
    for (int color = 0; color < GbaColorCount; ++color) {
        if (indexOf[static_cast<std::size_t>(color)] == 0 && color != transparent) {
            indexOf[static_cast<std::size_t>(color)] =
                static_cast<std::int16_t>(out.palette.size());
            out.palette.push_back(static_cast<std::uint16_t>(color));
        }
    }
    out.tiles.reserve(order.size());
    for (const TileOrigin& origin : order) {
        const auto colors =
            TilePixelsOf<std::uint16_t>(picture.colors, picture.width, origin, ColorBits);
        TileIndices tile;
        for (int i = 0; i < TilePixels; ++i) {
            tile[i] = static_cast<std::uint8_t>(indexOf[colors[i]]);
        }
        out.tiles.push_back(tile);
    }
    out.banks.assign(out.tiles.size(), 0);
    return out;
}

// The colours of each tile besides the transparent one, in order of first appearance; a table
// stamped with the tile's number spares sorting all 64 pixels.
class TileColorLister {
public:
    explicit TileColorLister(std::uint16_t transparent)
        : transparent_(transparent), stamp_(GbaColorCount, 0) {}

    std::vector<std::uint16_t> List(const std::array<std::uint16_t, TilePixels>& colors) {
        ++tile_;
        std::vector<std::uint16_t> listed;
        for (const std::uint16_t color : colors) {
            if (color != transparent_ && stamp_[color] != tile_) {
                stamp_[color] = tile_;
                listed.push_back(color);
            }
        }
        return listed;
    }

private:
    std::uint16_t transparent_;
    std::uint32_t tile_ = 0;
    std::vector<std::uint32_t> stamp_;
};

ColorSet Sorted(std::vector<std::uint16_t> colors) {
    std::ranges::sort(colors);
    return colors;
}

// Each tile's pixels as colours, and its colours besides the transparent one in order of first
// appearance.
struct ListedColors {
    std::vector<std::array<std::uint16_t, TilePixels>> pixels;
    std::vector<std::vector<std::uint16_t>> listed;
};

ListedColors ListTileColors(const GbaPicture& picture, std::span<const TileOrigin> order,
                            std::uint16_t transparent) {
    ListedColors out;
    out.pixels.resize(order.size());
    out.listed.resize(order.size());
    TileColorLister lister(transparent);
    for (std::size_t t = 0; t < order.size(); ++t) {
        out.pixels[t] =
            TilePixelsOf<std::uint16_t>(picture.colors, picture.width, order[t], ColorBits);
        out.listed[t] = lister.List(out.pixels[t]);
        if (static_cast<int>(out.listed[t].size()) > BankColors) {
            throw Exception("too many colours in one tile: the tile at " + At(order[t]) + " has " +
                            std::to_string(out.listed[t].size()) +
                            " colours besides index 0, a 4bpp tile at most " +
                            std::to_string(BankColors));
        }
    }
    return out;
}

// Throws unless the colours of all tiles together fit one bank, naming the first tile whose
// colours take the running count past it.
void CheckOneBank(const ListedColors& colors, std::span<const TileOrigin> order,
                  const TileSettings& settings) {
    ColorSet seen;
    for (std::size_t t = 0; t < order.size(); ++t) {
        ColorSet merged;
        std::ranges::set_union(seen, Sorted(colors.listed[t]), std::back_inserter(merged));
        seen = std::move(merged);
        if (static_cast<int>(seen.size()) > BankColors) {
            ColorSet all = seen;
            for (std::size_t rest = t + 1; rest < order.size(); ++rest) {
                ColorSet more;
                std::ranges::set_union(all, Sorted(colors.listed[rest]), std::back_inserter(more));
                all = std::move(more);
            }
            const char* what = ForcedBank(settings)
                                   ? "a 4bpp map whose entries all show one given bank"
                                   : "a 4bpp sprite sheet or unmapped picture";
            throw Exception("too many colours for one palette bank: " + std::to_string(all.size()) +
                            " colours besides index 0, " + what + " at most " +
                            std::to_string(BankColors) + "; the first tile over is at " +
                            At(order[t]));
        }
    }
}

// The bank of each tile, counted from the first free one: tiles with the same set of colours
// share a bank, and the sets pack into as few banks as they can. `banksUsed` gets their number.
std::vector<int> PackIntoBanks(const ListedColors& colors, std::span<const TileOrigin> order,
                               const TileSettings& settings, int& banksUsed) {
    // Distinct colour sets in order of first appearance, and each tile's set.
    std::vector<ColorSet> sets;
    std::vector<std::size_t> firstTileOfSet;
    std::vector<int> bankOfTile(order.size(), 0);
    std::map<ColorSet, int> setIndex;
    for (std::size_t t = 0; t < order.size(); ++t) {
        ColorSet set = Sorted(colors.listed[t]);
        const auto [entry, added] = setIndex.try_emplace(set, static_cast<int>(sets.size()));
        if (added) {
            sets.push_back(std::move(set));
            firstTileOfSet.push_back(t);
        }
        bankOfTile[t] = entry->second;
    }
    const int bankLimit = PaletteBankCount - settings.paletteOffset;
    const BankPacking packing = PackColorSets(sets, BankColors, bankLimit);
    if (static_cast<int>(packing.banks.size()) > bankLimit) {
        const auto opening = static_cast<std::size_t>(packing.setOpeningBank[bankLimit]);
        throw Exception("palette banks exhausted: the tiles' colours need more than the " +
                        std::to_string(bankLimit) + " banks of " + std::to_string(BankColors) +
                        " from bank " + std::to_string(settings.paletteOffset) +
                        "; the first tile that does not fit is at " +
                        At(order[firstTileOfSet[opening]]));
    }
    for (int& bank : bankOfTile) {
        bank = packing.bankOfSet[static_cast<std::size_t>(bank)];
    }
    banksUsed = static_cast<int>(packing.banks.size());
    return bankOfTile;
}

// The tiles' indices into their banks and the banks' entries. Within a bank, colours take entries
// in order of first appearance, so tiles drawn alike in different colours get alike indices and
// share one tile in the map.
IndexedTiles IndexInBanks(const ListedColors& colors, const std::vector<int>& bankOfTile,
                          int banksUsed, std::uint16_t transparent) {
    const std::size_t count = bankOfTile.size();
    IndexedTiles out;
    out.banksUsed = banksUsed;
    std::vector<std::vector<std::uint16_t>> entries(static_cast<std::size_t>(banksUsed));
    std::vector<std::uint8_t> entryOf(GbaColorCount, 0); // of the current tile's colours
    out.tiles.resize(count);
    out.banks.resize(count);
    for (std::size_t t = 0; t < count; ++t) {
        const int bank = bankOfTile[t];
        std::vector<std::uint16_t>& bankEntries = entries[static_cast<std::size_t>(bank)];
        for (const std::uint16_t color : colors.listed[t]) {
            auto found = std::ranges::find(bankEntries, color);
            if (found == bankEntries.end()) {
                bankEntries.push_back(color);
                found = bankEntries.end() - 1;
            }
            entryOf[color] = static_cast<std::uint8_t>(1 + (found - bankEntries.begin()));
        }
        for (int i = 0; i < TilePixels; ++i) {
            const std::uint16_t color = colors.pixels[t][i];
            out.tiles[t][i] = color == transparent ? 0 : entryOf[color];
        }
        out.banks[t] = static_cast<std::uint8_t>(bank);
    }
    out.palette.assign(static_cast<std::size_t>(out.banksUsed) * BankEntries, 0);
    for (std::size_t b = 0; b < entries.size(); ++b) {
        out.palette[b * BankEntries] = transparent;
        std::ranges::copy(entries[b],
                          out.palette.begin() + static_cast<std::ptrdiff_t>(b * BankEntries + 1));
    }
    return out;
}

IndexedTiles Index4bpp(const GbaPicture& picture, std::span<const TileOrigin> order,
                       const TileSettings& settings, bool oneBank, std::uint16_t transparent) {
    const ListedColors colors = ListTileColors(picture, order, transparent);
    if (oneBank) {
        CheckOneBank(colors, order, settings);
        return IndexInBanks(colors, std::vector<int>(order.size(), 0), 1, transparent);
    }
    int banksUsed = 0;
    const std::vector<int> bankOfTile = PackIntoBanks(colors, order, settings, banksUsed);
    return IndexInBanks(colors, bankOfTile, banksUsed, transparent);
}

} // namespace

IndexedTiles IndexTiles(const GbaPicture& picture, std::span<const TileOrigin> order,
                        const TileSettings& settings, bool oneBank) {
    const bool filePalette = !picture.indices.empty() && !picture.palette.empty() &&
                             picture.indices.size() == picture.colors.size();
    const std::uint16_t transparent =
        settings.transparent.value_or(filePalette              ? picture.palette[0]
                                      : picture.colors.empty() ? 0
                                                               : picture.colors[0]) &
        ColorBits;
    std::string warning;
    if (filePalette) {
        std::string refusal;
        if (std::optional<IndexedTiles> kept =
                KeepFileIndices(picture, order, settings, transparent, refusal)) {
            return std::move(*kept);
        }
        if (settings.filePalette == FilePalette::Required) {
            throw Exception(refusal);
        }
        warning = refusal + "; its colours are indexed anew";
    }
    IndexedTiles out =
        settings.bitsPerPixel == 8
            ? Index8bpp(picture, order, settings, transparent)
            : Index4bpp(picture, order, settings, oneBank || ForcedBank(settings), transparent);
    out.warning = warning;
    return out;
}

} // namespace lumaq
