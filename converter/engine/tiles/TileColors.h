// Turning a picture's colours into palette indices tile by tile: 8bpp entries or 4bpp banks.
#pragma once

#include "TileFormats.h"
#include "TileLayouts.h"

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
    std::string warning;                ///< why the file's palette was not kept; or empty
};

/// Indexes the tiles at `order` of a picture that passed `CheckTiledLayout`. With `oneBank`,
/// every 4bpp tile of a picture indexed anew shares bank 0 (for sheets and unmapped tiles, which
/// carry no bank of their own).
/// The file's own indices are kept when the picture has them and they fit: every index's colour
/// matches the pixel's, entry 0 is the transparent colour, and at 8bpp the offset plus the highest
/// index used stays within 255, at 4bpp each tile's indices other than 0 lie in one 16-entry bank
/// (never on a bank's entry 0) and the offset plus the highest bank stays within 15. The file's
/// palette is then written whole, as far as palette memory reaches from the offset. When they do
/// not fit, `warning` names the first reason (or, with `FilePalette::Required`, `Exception` is
/// thrown with it) and the colours get indices anew: at 8bpp in ascending colour order, at 4bpp
/// in each bank in order of first appearance.
/// Throws `Exception` naming the limit, the counts and the first tile (x, y) that breaks it.
IndexedTiles IndexTiles(const GbaPicture& picture, std::span<const TileOrigin> order,
                        const TileSettings& settings, bool oneBank);

} // namespace lumaq
