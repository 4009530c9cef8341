// One palette for several pictures of a run: made from all their colours before any converts.
#include "cli/conversions/SharedPalette.h"

#include "cli/Failure.h"
#include "cli/conversions/ColorLevels.h"
#include "cli/conversions/InputPicture.h"
#include "engine/GbaFormats.h"
#include "engine/RandomSource.h"
#include "engine/tiles/PaletteBanks.h"
#include "engine/tiles/TiledGraphics.h"

#include <algorithm>
#include <map>
#include <set>

namespace lumaqc {
namespace {

// A 4bpp bank: the transparent entry and its colours.
constexpr std::size_t BankEntries = lumaq::BankColors + 1;

// File palette entries get the same rounding or truncation as the pixels, so a file's entry and
// the pixels drawn with it give equal GBA colours.
std::vector<std::uint16_t> FilePalette(const lumaq::Picture& picture, bool rounded) {
    std::vector<std::uint16_t> palette;
    for (const std::uint32_t entry : picture.palette)
        palette.push_back(GbaColorOf(rounded, lumaq::RgbOfBgrWord(entry)));
    return palette;
}

// The index of every GBA colour in `palette`; -1 for colours it lacks.
std::vector<std::int16_t> EntriesOf(const std::vector<std::uint16_t>& palette) {
    // Walking backwards lets the lowest index win for repeated colours: the palette {5, 9, 5}
    // leaves colour 5 at entry 0.
    std::vector<std::int16_t> entries(lumaq::GbaColorCount, -1);
    for (std::size_t i = palette.size(); i-- > 0;)
        entries[palette[i] & 0x7FFF] = std::int16_t(i);
    return entries;
}

} // namespace

bool IndexIntoShared(const SharedPalette& shared, int bitsPerPixel,
                     const std::vector<std::uint16_t>& colors, const std::vector<bool>& clear,
                     int width, int height, std::vector<std::uint8_t>& indices,
                     std::string& failure) {
    // The failure text is set before any check, so every false return below carries it unless a
    // more precise one replaces it; a true result leaves it in place.
    failure = "the picture has colours that the shared palette lacks";
    // Clear pixels, and in 4bpp pixels of the transparent colour, are never written below, so they
    // keep index 0.
    indices.assign(colors.size(), 0);
    const auto at = [width](int x, int y) { return std::size_t(y) * std::size_t(width) + x; };
    // Outside 4bpp each opaque colour is looked up directly in the whole palette. The first colour
    // the palette lacks fails the picture.
    if (bitsPerPixel != 4) {
        const std::vector<std::int16_t> entries = EntriesOf(shared.colors);
        for (std::size_t i = 0; i < colors.size(); ++i) {
            if (clear[i])
                continue;
            if (entries[colors[i] & 0x7FFF] < 0)
                return false;
            indices[i] = std::uint8_t(entries[colors[i] & 0x7FFF]);
        }
        return true;
    }
    // In 4bpp the palette's first entry serves as the transparent colour, and every bank's first
    // entry is skipped in the searches below.
    const std::uint16_t transparent = shared.colors.empty() ? 0 : shared.colors.front();
    // The division ignores a trailing partial bank: three whole banks and two more entries give 3.
    const std::size_t banks = shared.colors.size() / BankEntries;
    // Each 8x8 tile chooses its bank separately, so neighbouring tiles may use different banks.
    for (int top = 0; top < height; top += lumaq::TileSide)
        for (int left = 0; left < width; left += lumaq::TileSide) {
            // The first bank that holds every colour of the tile.
            std::size_t bank = 0;
            // Banks are tried in order and the first one holding every opaque colour of the tile
            // wins. A tile that fits both bank 1 and bank 3 takes bank 1.
            for (; bank < banks; ++bank) {
                const auto first = shared.colors.begin() + std::ptrdiff_t(bank * BankEntries);
                bool holds = true;
                for (int y = top; holds && y < top + lumaq::TileSide; ++y)
                    for (int x = left; holds && x < left + lumaq::TileSide; ++x) {
                        const std::uint16_t color = colors[at(x, y)] & 0x7FFF;
                        holds =
                            clear[at(x, y)] || color == transparent ||
                            std::find(first + 1, first + BankEntries, color) != first + BankEntries;
                    }
                if (holds)
                    break;
            }
            if (bank == banks) {
                std::set<std::uint16_t> own;
                for (int y = top; y < top + lumaq::TileSide; ++y)
                    for (int x = left; x < left + lumaq::TileSide; ++x)
                        if (!clear[at(x, y)] && (colors[at(x, y)] & 0x7FFF) != transparent)
                            own.insert(colors[at(x, y)] & 0x7FFF);
                // The text is made precise only when the tile alone has more colours than a bank
                // holds; otherwise the general message stands.
                if (own.size() > std::size_t(lumaq::BankColors))
                    failure = "the tile at " + std::to_string(left) + "," + std::to_string(top) +
                              " has " + std::to_string(own.size()) +
                              " colours besides the transparent one; a 4bpp tile takes " +
                              std::to_string(lumaq::BankColors);
                return false;
            }
            // A pixel's index is the bank's start plus its position in the bank: the third colour
            // after the transparent entry of bank 2 gets 2 * BankEntries + 3.
            const auto first = shared.colors.begin() + std::ptrdiff_t(bank * BankEntries);
            for (int y = top; y < top + lumaq::TileSide; ++y)
                for (int x = left; x < left + lumaq::TileSide; ++x) {
                    const std::uint16_t color = colors[at(x, y)] & 0x7FFF;
                    if (!clear[at(x, y)] && color != transparent)
                        indices[at(x, y)] = std::uint8_t(
                            bank * BankEntries +
                            std::size_t(std::find(first + 1, first + BankEntries, color) - first));
                }
        }
    return true;
}

namespace {

// The colours of each 8x8 tile of `picture` with any transparent pixels left out, ascending; a
// set past one bank and the transparent colour is cut there, as no choice makes it fit.
void AddTileColors(const lumaq::Picture& picture, const std::vector<std::uint16_t>& colors,
                   std::vector<lumaq::ColorSet>& tiles) {
    // Tiles are visited row by row, in the same order the tiled conversion walks them.
    for (int top = 0; top < picture.height; top += lumaq::TileSide)
        for (int left = 0; left < picture.width; left += lumaq::TileSide) {
            std::set<std::uint16_t> set;
            for (int y = top; y < top + lumaq::TileSide; ++y)
                for (int x = left; x < left + lumaq::TileSide; ++x) {
                    const std::size_t i = std::size_t(y) * std::size_t(picture.width) + x;
                    // Pixels with alpha 0 are skipped. Collecting stops once the set passes
                    // BankEntries, since such a tile cannot fit a bank even without the
                    // transparent colour, so its exact count is never needed.
                    if (picture.rgba[4 * i + 3] != 0 && set.size() <= BankEntries)
                        set.insert(colors[i] & 0x7FFF);
                }
            // Built from a std::set, each tile's colours are ascending and distinct, which the
            // binary_search below relies on.
            tiles.emplace_back(set.begin(), set.end());
        }
}

// Index 0 when --transparent does not name it: among the colours each picture would start from
// (its file's entry 0 or its top-left pixel), the one that leaves the fewest tiles with more than
// a bank's colours, then the one most pictures start from, then the lowest, so that the order of
// the inputs changes nothing.
std::uint16_t TransparentOfAll(const std::map<std::uint16_t, int>& candidates,
                               const std::vector<lumaq::ColorSet>& tiles, bool banked) {
    // bestCost starts at the largest count, so the first candidate, the lowest colour, always
    // replaces it.
    std::uint16_t best = candidates.begin()->first;
    std::pair<std::size_t, int> bestCost{std::size_t(-1), 0};
    for (const auto& [color, pictures] : candidates) {
        std::size_t overfull = 0;
        // A tile counts as overfull when its colours, less this candidate if present, exceed one
        // bank. Without banks every count is 0, so the number of pictures decides.
        for (const lumaq::ColorSet& tile : tiles)
            overfull += banked && tile.size() - std::size_t(std::binary_search(tile.begin(),
                                                                               tile.end(), color)) >
                                      std::size_t(lumaq::BankColors);
        // Negating the picture count lets the pair comparison prefer fewer overfull tiles, then
        // more pictures. Of {0, -3} and {0, -5}, the second wins; on a full tie the strict < keeps
        // the lower colour, as the map ascends.
        const std::pair<std::size_t, int> cost{overfull, -pictures};
        if (cost < bestCost) {
            best = color;
            bestCost = cost;
        }
    }
    return best;
}

// 4bpp: the tiles' colour sets packed into banks, each bank opening with the transparent colour.
std::vector<std::uint16_t> BankedPalette(const std::set<lumaq::ColorSet>& tileSets,
                                         std::optional<std::uint16_t> transparent) {
    // The std::set has already merged equal colour sets and ordered them, so the packing does not
    // depend on the order of the inputs.
    const std::vector<lumaq::ColorSet> sets(tileSets.begin(), tileSets.end());
    const lumaq::BankPacking packing = lumaq::PackColorSets(sets, lumaq::BankColors);
    // Needing more banks than PaletteBankCount fails the whole run with a Failure.
    if (packing.banks.size() > std::size_t(lumaq::PaletteBankCount))
        throw Failure("the pictures' tiles need " + std::to_string(packing.banks.size()) +
                      " palette banks together; a shared palette holds " +
                      std::to_string(lumaq::PaletteBankCount));
    std::vector<std::uint16_t> colors;
    // Each bank opens with the transparent colour and is padded with zeros to BankEntries entries,
    // so bank b starts at b * BankEntries, the layout IndexIntoShared searches.
    for (const lumaq::ColorSet& bank : packing.banks) {
        colors.push_back(*transparent);
        colors.insert(colors.end(), bank.begin(), bank.end());
        colors.resize(colors.size() + lumaq::BankColors - bank.size(), 0);
    }
    // With no tile sets at all, the palette still gets one entry: the transparent colour, else 0.
    if (colors.empty())
        colors.push_back(transparent.value_or(0));
    return colors;
}

// Every colour shown, ascending, after the transparent one where there is one.
std::vector<std::uint16_t> ShownPalette(std::vector<bool> shown,
                                        std::optional<std::uint16_t> transparent) {
    // `shown` is taken by value, so clearing the transparent colour below leaves the caller's copy
    // as it was.
    std::vector<std::uint16_t> colors;
    // The transparent colour leads and is cleared from `shown` so it is not listed a second time.
    if (transparent) {
        colors.push_back(*transparent);
        shown[*transparent] = false;
    }
    // Counting up through every 15-bit colour gives ascending order without a sort.
    for (int color = 0; color < lumaq::GbaColorCount; ++color)
        if (shown[std::size_t(color)])
            colors.push_back(std::uint16_t(color));
    // More than PaletteEntries colours in total, the transparent one included, fails the whole
    // run.
    if (colors.size() > std::size_t(lumaq::PaletteEntries))
        throw Failure("the pictures have " + std::to_string(colors.size()) +
                      " colours together; a shared palette holds at most " +
                      std::to_string(lumaq::PaletteEntries));
    return colors;
}

} // namespace

SharedPalette MakeSharedPalette(const Options& options, const std::vector<std::string>& inputs) {
    // Noise counts only for tiled output, since Mode 4 conversions take none.
    const bool unchanged = !options.AdjustsColors() &&
                           (!options.tiles || options.dither == lumaq::NoiseDithering::None);
    const bool tiled = options.tiles.has_value();
    // The colours as each picture's conversion makes them; Mode 4 takes no noise.
    const bool noise = tiled && options.dither != lumaq::NoiseDithering::None;
    const bool rounded = RoundsColors(options, noise);
    std::vector<bool> shown(lumaq::GbaColorCount, false);
    std::optional<std::uint16_t> transparent;
    // An explicit --transparent colour is converted exactly like the pixels, so it compares equal
    // to them.
    if (tiled && options.tiles->transparentRgb) {
        transparent = GbaColorOf(rounded, lumaq::RgbOfHex(*options.tiles->transparentRgb));
    }
    const bool banked = tiled && options.tiles->bitsPerPixel == 4;
    std::map<std::uint16_t, int> candidates; // the colours pictures start from, and how many do
    std::vector<lumaq::ColorSet> tiles;
    std::optional<std::vector<std::uint16_t>> commonFilePalette;
    // The files' own palette can be used only when the colours are unchanged and the palette
    // choice is not Used. Any picture without indices, or with a palette unlike the last one,
    // clears this below.
    bool sameFilePalettes = unchanged && options.palette != PaletteChoice::Used;
    lumaq::LinearCongruentialRandom random;
    for (const std::string& input : inputs) {
        // The size limit depends on whether an area will be cut from the picture.
        const int largest = options.area ? LargestPictureToCut : lumaq::LargestTiledSide;
        const ReadPicture read = ReadInput(input, {largest, largest});
        lumaq::Picture part;
        std::string failure;
        const lumaq::Picture* taken = PictureToConvert(read, options.area, part, failure);
        // A picture that cannot be read, cut or decoded adds no colours to the shared palette.
        if (!taken || !taken->Decoded())
            continue;
        const lumaq::Picture& picture = *taken;
        const std::vector<std::uint16_t> filePalette = FilePalette(picture, rounded);
        if (picture.indices.empty() || (commonFilePalette && *commonFilePalette != filePalette))
            sameFilePalettes = false;
        // Each picture is compared with the one before it, so when nothing clears the flag every
        // palette equals the first.
        commonFilePalette = filePalette;

        const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
        // The same noise as the conversion: each input starts it afresh.
        random.Seed(options.seed);
        // The generator is reseeded with the same seed for each input. Each picture's noise thus
        // matches its own conversion, and the palette holds exactly the colours those conversions
        // make.
        const std::vector<std::uint16_t> colors = PictureGbaColors(picture, options, noise, random);
        // Without --transparent each picture votes for its file's entry 0 when it has indices and
        // a palette, else for its top-left pixel's colour.
        if (tiled && !options.tiles->transparentRgb)
            ++candidates[picture.indices.empty() || filePalette.empty() ? colors.front()
                                                                        : filePalette.front()];
        // In tiled output, pixels with alpha 0 add no colour; outside tiles every pixel counts.
        for (std::size_t i = 0; i < pixels; ++i)
            if (!tiled || picture.rgba[4 * i + 3] != 0)
                shown[colors[i] & 0x7FFF] = true;
        // Tile colour sets are gathered only from pictures made of whole 8x8 tiles.
        if (banked && picture.width % lumaq::TileSide == 0 && picture.height % lumaq::TileSide == 0)
            AddTileColors(picture, colors, tiles);
    }
    // The vote replaces `transparent` only when candidates were collected: tiled runs without
    // --transparent that read at least one picture.
    if (!candidates.empty())
        transparent = TransparentOfAll(candidates, tiles, banked);
    std::set<lumaq::ColorSet> tileSets;
    // The transparent colour is removed from each tile. A tile still left with more than
    // BankColors colours cannot share any bank and is kept out of the packing.
    for (lumaq::ColorSet& tile : tiles) {
        std::erase(tile, *transparent);
        if (tile.size() <= std::size_t(lumaq::BankColors))
            tileSets.insert(std::move(tile));
    }
    SharedPalette shared;
    // When every picture carried the same file palette, that palette is used as it stands, in the
    // files' order, rather than one built from the colours.
    if (sameFilePalettes && commonFilePalette) {
        shared.colors = *commonFilePalette;
        shared.fromFiles = true;
        return shared;
    }
    shared.colors =
        banked ? BankedPalette(tileSets, transparent) : ShownPalette(shown, transparent);
    return shared;
}

} // namespace lumaqc
