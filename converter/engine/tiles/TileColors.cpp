// Turning a picture's colours into palette indices tile by tile: 8bpp entries or 4bpp banks.
#include "TileColors.h"

#include "Exception.h"
#include "GbaFormats.h"
#include "PaletteBanks.h"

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

std::optional<IndexedTiles> KeepFileIndices(const GbaPicture& picture,
                                            std::span<const TileOrigin> order,
                                            const TileSettings& settings, bool oneBank,
                                            std::uint16_t transparent) {
    const std::size_t count = picture.colors.size();
    if (picture.indices.size() != count || picture.palette.empty() ||
        picture.palette.size() > PaletteEntries ||
        (picture.palette[0] & ColorBits) != transparent) {
        return std::nullopt;
    }
    int highest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t index = picture.indices[i];
        if (index >= picture.palette.size() ||
            (picture.palette[index] & ColorBits) != (picture.colors[i] & ColorBits)) {
            return std::nullopt;
        }
        highest = std::max<int>(highest, index);
    }
    IndexedTiles out;
    out.tiles.reserve(order.size());
    out.banks.reserve(order.size());
    if (settings.bitsPerPixel == 8) {
        if (settings.paletteOffset + highest > IndexedColors) {
            return std::nullopt;
        }
        for (const TileOrigin& origin : order) {
            out.tiles.push_back(
                TilePixelsOf<std::uint8_t>(picture.indices, picture.width, origin, 0xFF));
            out.banks.push_back(0);
        }
        out.palette.assign(picture.palette.begin(), picture.palette.begin() + highest + 1);
        return out;
    }
    int highestBank = 0;
    for (const TileOrigin& origin : order) {
        TileIndices tile = TilePixelsOf<std::uint8_t>(picture.indices, picture.width, origin, 0xFF);
        int bank = -1;
        for (std::uint8_t& index : tile) {
            if (index == 0) {
                continue;
            }
            // A bank's entry 0 shows as transparent on the console, not as the file's colour.
            if (index % BankEntries == 0 || (bank >= 0 && index / BankEntries != bank)) {
                return std::nullopt;
            }
            bank = index / BankEntries;
            index = static_cast<std::uint8_t>(index % BankEntries);
        }
        bank = std::max(bank, 0);
        if ((oneBank && bank != 0) || settings.paletteOffset + bank >= PaletteBankCount) {
            return std::nullopt;
        }
        highestBank = std::max(highestBank, bank);
        out.tiles.push_back(tile);
        out.banks.push_back(static_cast<std::uint8_t>(bank));
    }
    out.banksUsed = highestBank + 1;
    out.palette.assign(static_cast<std::size_t>(out.banksUsed) * BankEntries, 0);
    std::copy_n(picture.palette.begin(), std::min(out.palette.size(), picture.palette.size()),
                out.palette.begin());
    return out;
}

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
    std::ranges::fill(indexOf, std::int16_t{-1});
    indexOf[transparent] = 0;

    IndexedTiles out;
    out.palette.push_back(transparent);
    out.tiles.reserve(order.size());
    for (const TileOrigin& origin : order) {
        const auto colors =
            TilePixelsOf<std::uint16_t>(picture.colors, picture.width, origin, ColorBits);
        TileIndices tile;
        for (int i = 0; i < TilePixels; ++i) {
            std::int16_t& index = indexOf[colors[i]];
            if (index < 0) {
                if (static_cast<int>(out.palette.size()) > limit) {
                    throw Exception("too many colours for 8bpp: " + std::to_string(total) +
                                    " colours besides index 0, at most " + std::to_string(limit) +
                                    " from palette offset " +
                                    std::to_string(settings.paletteOffset) +
                                    "; the first tile over is at " + At(origin));
                }
                index = static_cast<std::int16_t>(out.palette.size());
                out.palette.push_back(colors[i]);
            }
            tile[i] = static_cast<std::uint8_t>(index);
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
void CheckOneBank(const ListedColors& colors, std::span<const TileOrigin> order) {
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
            throw Exception("too many colours for one palette bank: " + std::to_string(all.size()) +
                            " colours besides index 0, a 4bpp sprite sheet or unmapped picture "
                            "at most " +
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
    const BankPacking packing = PackColorSets(sets, BankColors);
    if (static_cast<int>(packing.banks.size()) > bankLimit) {
        const auto opening = static_cast<std::size_t>(packing.setOpeningBank[bankLimit]);
        throw Exception("palette banks exhausted: the tiles' colours pack into " +
                        std::to_string(packing.banks.size()) + " banks of " +
                        std::to_string(BankColors) + ", at most " + std::to_string(bankLimit) +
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
        CheckOneBank(colors, order);
        return IndexInBanks(colors, std::vector<int>(order.size(), 0), 1, transparent);
    }
    int banksUsed = 0;
    const std::vector<int> bankOfTile = PackIntoBanks(colors, order, settings, banksUsed);
    return IndexInBanks(colors, bankOfTile, banksUsed, transparent);
}

} // namespace

IndexedTiles IndexTiles(const GbaPicture& picture, std::span<const TileOrigin> order,
                        const TileSettings& settings, bool oneBank) {
    const std::uint16_t transparent =
        settings.transparent.value_or(picture.colors.empty() ? 0 : picture.colors[0]) & ColorBits;
    if (auto kept = KeepFileIndices(picture, order, settings, oneBank, transparent)) {
        return std::move(*kept);
    }
    if (settings.bitsPerPixel == 8) {
        return Index8bpp(picture, order, settings, transparent);
    }
    return Index4bpp(picture, order, settings, oneBank, transparent);
}

} // namespace lumaq
