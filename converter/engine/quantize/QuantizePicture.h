// A full-colour picture reduced to what a GBA format can hold: one palette, or 4bpp banks by tile.
#pragma once

#include "engine/quantize/MapToPalette.h"
#include "engine/quantize/ShownColor.h"
#include "engine/tiles/TiledGraphics.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumaq {

/// What the reduced picture may use.
struct ReduceLimits {
    /// Colours the opaque pixels may show in a palette or bank: besides index 0, or counting it
    /// when a backdrop colour is given.
    int colors = 255;
    /// 4bpp banks to spread the tiles over; 1 keeps the whole picture in one bank.
    int banks = 1;
    Dithering dithering = Dithering::None;
    /// What one bank serves at 4bpp: a tile, or a sprite's frame of whole tiles that divides the
    /// picture.
    int frameWidth = 8;
    int frameHeight = 8;
};

/// What index 0, the transparent entry, stands for in a reduced picture.
struct IndexZero {
    std::uint16_t color = 0; ///< every palette's (and bank's) entry 0
    /// `color` is the backdrop the console shows where no layer draws, and the opaque pixels may
    /// show it through index 0 too: a colour more for the bottom layer, wrong for any layer
    /// drawn over another. Otherwise index 0 is the transparent pixels' alone.
    bool backdrop = false;
    /// No opaque pixel shows `color` at all: a key colour the artist named.
    bool colorAvoided = false;
};

/// A bitmap's palette and each pixel's index in it, row by row.
struct ReducedBitmap {
    std::vector<std::uint16_t> palette; ///< entry 0 `IndexZero::color`, then distinct colours
    std::vector<std::uint8_t> indices;
};

/// One palette for every pixel of `picture` (transparency is ignored: a bitmap has none): entry
/// 0 `zero.color` and up to `limits.colors` colours after it, at most 256 entries. No pixel takes
/// index 0 unless `zero.backdrop`.
ReducedBitmap ReduceBitmap(const RgbPicture& picture, const ReduceLimits& limits,
                           const IndexZero& zero = {});

/// `picture` (sides multiples of 8) as a `GbaPicture` whose indices and palette the tile indexer
/// keeps: at 8bpp entry 0 `zero.color` and up to `limits.colors` (at most 255) colours after it;
/// at 4bpp up to `limits.banks` banks of 16 entries, each entry 0 `zero.color` and up to
/// `limits.colors` (at most 15) colours after it, every frame (`limits.frameWidth` x
/// `limits.frameHeight`, by default an 8x8 tile) within one bank. Transparent pixels of `picture`
/// get index 0, and opaque ones never do unless `zero.backdrop`.
GbaPicture ReduceTiledPicture(const RgbPicture& picture, int bitsPerPixel,
                              const ReduceLimits& limits, const IndexZero& zero);

} // namespace lumaq
