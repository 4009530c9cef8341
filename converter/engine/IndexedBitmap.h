// A Mode 4 bitmap's pixels as palette indices: the file's own palette, or one made of the colours.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumaq {

/// One palette index a pixel, and the palette as GBA colours.
struct IndexedBitmap {
    std::vector<std::uint8_t> indices;
    std::vector<std::uint16_t> palette;
};

/// `colors` (15-bit GBA colours, at most 256 distinct) indexed into a palette of their distinct
/// colours in ascending order, so that pictures drawn with the same colours get the same palette
/// wherever the colours appear. Throws `Exception` for more than 256 colours.
IndexedBitmap IndexByColorOrder(std::span<const std::uint16_t> colors);

/// Why the file's `indices` into its `palette` (GBA colours) cannot stand for `colors`, pixel for
/// pixel: a plain sentence naming the first pixel (x, y) that breaks it, counted in rows of
/// `width`; empty when they can.
std::string FilePaletteMisfit(std::span<const std::uint8_t> indices,
                              std::span<const std::uint16_t> palette,
                              std::span<const std::uint16_t> colors, int width);

} // namespace lumaq
