// Tiled GBA graphics: the settings, the picture going in and the tiles, map and palette coming out.
#pragma once

#include "engine/GbaFormats.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaq {

inline constexpr int TileSide = 8;
inline constexpr int TilePixels = TileSide * TileSide;
inline constexpr int LargestTiledSide = 1024; ///< pixels, either way
/// Tiles without a map (sprite strips, font glyphs) and bitmaps, which no screen size bounds:
/// pixels either way, and in all.
inline constexpr int LargestStripSide = 8192;
inline constexpr std::int64_t LargestStripPixels = std::int64_t(1) << 24;
inline constexpr int ScreenblockSide = 32;    ///< entries a side of one 2 KiB screenblock
inline constexpr int RegularTileLimit = 1024; ///< a screen entry's 10-bit tile index
inline constexpr int AffineTileLimit = 256;   ///< an affine entry's 8-bit tile index
inline constexpr int BankEntries = 16;        ///< a 4bpp bank: index 0 and its colours
inline constexpr int PaletteBankCount = PaletteEntries / BankEntries; ///< 4bpp banks in 256
inline constexpr int BankColors = BankEntries - 1;       ///< a 4bpp bank's colours besides index 0
inline constexpr int IndexedColors = PaletteEntries - 1; ///< an 8bpp palette's colours besides 0
static_assert(BankEntries * PaletteBankCount == PaletteEntries, "the banks tile the palette");

/// The largest palette offset a tile of `bitsPerPixel` takes: at 4bpp the last bank, at 8bpp the
/// last index.
constexpr int LargestPaletteOffset(int bitsPerPixel) {
    return bitsPerPixel == 4 ? PaletteBankCount - 1 : IndexedColors;
}

struct ObjectSize {
    int width;
    int height;
};
/// The sprite sizes the object hardware has, in pixels.
inline constexpr std::array<ObjectSize, 12> ObjectSizes{{{8, 8},
                                                         {16, 16},
                                                         {32, 32},
                                                         {64, 64},
                                                         {16, 8},
                                                         {32, 8},
                                                         {32, 16},
                                                         {64, 32},
                                                         {8, 16},
                                                         {8, 32},
                                                         {16, 32},
                                                         {32, 64}}};
/// The sides of the square affine backgrounds, in pixels.
inline constexpr std::array<int, 4> AffineMapSides{128, 256, 512, 1024};

enum class TileMap {
    Regular, ///< 16-bit screen entries in 32x32 screenblocks; tiles deduplicated with flips
    Affine,  ///< 8-bit entries, row by row; 8bpp only; tiles deduplicated without flips
    None,    ///< tiles in reading order, no map, no deduplication
};

/// The tiles a map's entries can address: the affine entry's index is narrower; tiles without a
/// map are held to the regular entry's.
constexpr int TileLimitOf(TileMap map) {
    return map == TileMap::Affine ? AffineTileLimit : RegularTileLimit;
}

/// How a regular map's entries are laid out.
enum class MapArrangement {
    Screenblocks, ///< 32x32-entry blocks, as the hardware reads a background of several
    Flat,         ///< row by row, as wide as the picture: for code that reads the map itself
};

/// Which tiles a map shares.
enum class TileReduction {
    Flips, ///< tiles equal as they are or flipped share one (regular maps; affine ones cannot flip)
    Tiles, ///< only tiles equal as they are share one
    None,  ///< every tile is written, in reading order, each with its entry
};

/// How a picture's own palette (`GbaPicture::indices`) is taken when it has one.
enum class FilePalette {
    WhenItFits, ///< kept when it fits the tiles; otherwise the colours are indexed anew, warned
    Required,   ///< kept, or the picture is refused
};

struct TileSettings {
    int bitsPerPixel = 4; ///< 4 or 8
    /// Ignored for a sprite sheet, which never has a map.
    TileMap map = TileMap::Regular;
    /// Both 0: no sprite sheet. Otherwise one of `ObjectSizes`: the picture holds frames of this
    /// size, read left to right, top to bottom, each frame's tiles in 1D object mapping order.
    int spriteWidth = 0;
    int spriteHeight = 0;
    /// The frames are metatiles of any whole number of tiles either way, not only the sizes the
    /// hardware draws: the same order, for code that arranges its own blocks (grit's -Mw/-Mh).
    bool metatiles = false;
    /// A map's tile 0 is a blank tile (every pixel index 0) whether or not the picture has one,
    /// as grit's reduction keeps it, so that a map cleared to 0 shows nothing.
    bool blankFirstTile = false;
    /// GBA colour of index 0; unset: the file's entry 0 when the picture has a palette, else the
    /// colour of the top-left pixel.
    std::optional<std::uint16_t> transparent;
    FilePalette filePalette = FilePalette::WhenItFits;
    MapArrangement arrangement = MapArrangement::Screenblocks; ///< regular maps; affine are flat
    TileReduction reduction = TileReduction::Flips;            ///< mapped tiles only
    /// Added to every map entry's tile index: the tiles are loaded after this many others.
    int tileOffset = 0;
    /// Every regular map entry's palette bank [0..PaletteBankCount - 1], whatever the tile's own;
    /// unset: its own. The tiles must then show in one bank: colours indexed anew go into one,
    /// and a file's indices over several banks are indexed anew (unless `foldBanks`).
    std::optional<int> mapBank;
    /// A file's own indices at 4bpp leave the bank to the program, as grit writes them without
    /// its palette reduction (no p in -mR, or -mp): every regular map entry takes `mapBank` (or
    /// bank 0) whatever the tile's bank, tiles alike but for their bank stay different tiles, and
    /// no tile banks are given. Pictures indexed anew are unaffected.
    bool foldBanks = false;
    /// A regular map's tiles reduced in grit's order: new tiles numbered in the map's own order
    /// (screenblock after screenblock, the padding's blank tiles included) and flips tried as
    /// grit tries them: as they are, horizontally, both ways, vertically.
    bool gritOrder = false;
    /// 4bpp: the first palette bank; 8bpp: the first palette index; [0..LargestPaletteOffset].
    int paletteOffset = 0;
};

/// A picture as 15-bit GBA colours (bit 15 is ignored), row 0 at the top, and optionally the
/// file's own palette order.
struct GbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> colors;  ///< width * height, row by row
    std::vector<std::uint8_t> indices;  ///< empty, or the file's palette index of every pixel
    std::vector<std::uint16_t> palette; ///< the file's palette as GBA colours, with `indices`
};

/// Indices and banks as the console reads them: with a palette offset N, 4bpp map entries name
/// banks N, N+1, ... and 8bpp pixels hold N + k for the k-th entry of `palette` (k >= 1), while
/// index 0 stays 0, the transparent colour.
struct TiledGraphics {
    /// 32 bytes a tile at 4bpp (rows top down, the left pixel of a pair in the low nibble), 64 at
    /// 8bpp (one byte a pixel).
    std::vector<std::uint8_t> tiles;
    /// Regular: 2 bytes an entry, little-endian, screenblock after screenblock (entries beyond the
    /// picture, which fill the last blocks, point at tile 0 unflipped), or flat: row by row, as
    /// wide as the picture. Affine: 1 byte an entry, row by row. Each entry's tile index includes
    /// the tile offset. Empty for TileMap::None and sprite sheets.
    std::vector<std::uint8_t> map;
    /// What to load into palette memory at bank N (4bpp, 16 entries a used bank, entry 0 of each
    /// the transparent colour, unused entries 0) or at index N (8bpp, entry 0 the transparent
    /// colour, the others in ascending colour order). A kept file palette is the file's, whole
    /// as far as palette memory reaches from the offset.
    std::vector<std::uint16_t> palette;
    int tilesBeforeDedup = 0;
    int tilesAfterDedup = 0;
    int banksUsed = 0; ///< 4bpp banks; 0 at 8bpp
    /// Unmapped tiles and sheets at 4bpp: each written tile's bank counted from the offset (a
    /// map's entries hold the banks otherwise); empty when there is no map to hold them.
    std::vector<std::uint8_t> tileBanks;
    /// What the conversion noticed without refusing the picture, each a plain sentence.
    std::vector<std::string> warnings;
    int mapWidth = 0;  ///< entries; a regular map is whole screenblocks wide
    int mapHeight = 0; ///< entries
};

} // namespace lumaq
