// Turning a picture's colours into palette indices tile by tile: 8bpp entries or 4bpp banks.
#pragma once

#include "engine/tiles/TileFormats.h"
#include "engine/tiles/TileLayouts.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumaq {

/// Indices before the palette offset is applied: 4bpp tiles hold 0..15 in their bank, 8bpp tiles
/// 0..255; 0 is always the transparent colour.
struct IndexedTiles {
    std::vector<TileIndices> tiles;     ///< in the order given
    std::vector<std::uint8_t> banks;    ///< each tile's bank from 0; all 0 at 8bpp
    std::vector<std::uint16_t> palette; ///< 16 entries a bank (4bpp) or 1 + colours (8bpp)
    int banksUsed = 0;                  ///< 0 at 8bpp
    /// With `TileSettings::foldBanks` and the file's 4bpp indices kept: each tile's file indices,
    /// which tell tiles alike but for their bank apart; `banks` are then all 0. Else empty.
    std::vector<TileIndices> fileTiles;
    /// Why the file's palette was not kept, or which of its tiles lie in two banks; or empty.
    std::string warning;
};

/// Indexes the tiles at `order` of a picture that passed `CheckTiledLayout`. With `oneBank`,
/// every 4bpp tile of a picture indexed anew shares bank 0 (for sheets, unmapped tiles and maps
/// of one forced bank, which carry no bank of their own).
/// The file's own indices are kept when the picture has them and they fit: every index's colour
/// matches the pixel's, entry 0 is the transparent colour, and at 8bpp the offset plus the highest
/// index used stays within 255. At 4bpp each pixel keeps its index & 15, as grit writes it: a
/// pixel on a bank's entry 0 is transparent, as drawn on purpose, and a tile's bank is that of
/// its first pixel past its bank's entry 0 (index >> 4); a tile whose pixels lie in two banks is
/// written so too, with one `warning` line for the picture. They fit unless the offset plus a
/// tile's bank passes 15, or a map of one forced bank (`mapBank` without `foldBanks`) meets
/// tiles of two banks. The file's palette is then written whole, as far as palette memory reaches
/// from the offset. When they do not fit, `warning` names the first reason (or, with
/// `FilePalette::Required`, `Exception` is thrown with it) and the colours get indices anew: at
/// 8bpp in ascending colour order, at 4bpp in each bank in order of first appearance.
/// Throws `Exception` naming the limit, the counts and the first tile (x, y) that breaks it.
IndexedTiles IndexTiles(const GbaPicture& picture, std::span<const TileOrigin> order,
                        const TileSettings& settings, bool oneBank);

} // namespace lumaq
