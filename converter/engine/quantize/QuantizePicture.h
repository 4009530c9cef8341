// A full-colour picture reduced to what a GBA format can hold: one palette, or 4bpp banks by tile.
#pragma once

#include "MapToPalette.h"
#include "ShownColor.h"
#include "TiledGraphics.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumaq {

/// What the reduced picture may use.
struct ReduceLimits {
    /// Palette colours (Mode 4: all entries; tiles: besides index 0).
    int colors = 256;
    /// 4bpp banks to spread the tiles over; 1 keeps the whole picture in one bank.
    int banks = 1;
    Dithering dithering = Dithering::None;
};

/// A bitmap's palette and each pixel's index in it, row by row.
struct ReducedBitmap {
    std::vector<std::uint16_t> palette; ///< distinct colours
    std::vector<std::uint8_t> indices;
};

/// One palette of at most `limits.colors` [1..256] colours for every pixel of `picture`
/// (transparency is ignored: a bitmap has none).
ReducedBitmap ReduceBitmap(const RgbPicture& picture, const ReduceLimits& limits);

/// What index 0, the transparent entry, stands for in a reduced tiled picture.
struct IndexZero {
    std::uint16_t color = 0; ///< every palette's (and bank's) entry 0
    /// Only the picture's transparent pixels take index 0. Otherwise opaque pixels reduced to
    /// `color` take it too, which shows them alike (a picture with no transparency of its own).
    bool reserved = false;
    /// No opaque pixel shows `color` at all: a key colour the artist named.
    bool colorAvoided = false;
};

/// `picture` (sides multiples of 8) as a `GbaPicture` whose indices and palette the tile indexer
/// keeps: at 8bpp entry 0 `zero.color` and up to `limits.colors` (at most 255) colours after it;
/// at 4bpp up to `limits.banks` banks of 16 entries, each entry 0 `zero.color` and up to
/// `limits.colors` (at most 15) colours after it, every 8x8 tile (in reading order) within one
/// bank. Transparent pixels of `picture` get index 0.
GbaPicture ReduceTiledPicture(const RgbPicture& picture, int bitsPerPixel,
                              const ReduceLimits& limits, const IndexZero& zero);

} // namespace lumaq
