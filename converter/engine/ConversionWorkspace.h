// The one set of fixed-size buffers, tables and adjustments that a bitmap conversion works in.
#pragma once

#include "engine/GbaFormats.h"

#include <array>
#include <cstdint>

namespace lumaq {

/// Brightness, contrast and saturation each lie in [AdjustmentMin..AdjustmentMax].
inline constexpr std::int32_t AdjustmentMin = -16;
inline constexpr std::int32_t AdjustmentMax = 16;

/// Allocated once for its owner's life (value-initialised: every member starts zero)
/// and never resized; at about 300 KiB it belongs on the heap, e.g. std::make_unique.
/// Grids are column by column: pixel (x, y) at cell x * 160 + y, in every mode.
struct ConversionWorkspace {
    /// Pixel data of the current mode, row order; zero beyond `BitmapDataSize`.
    std::array<std::uint8_t, LargestDataSize> BitmapData{};
    /// Mode 4 palette, low byte first; all zero in Modes 3 and 5.
    std::array<std::uint8_t, PaletteBytes> PaletteData{};
    std::int32_t BitmapDataSize = 0; ///< valid bytes at the start of BitmapData
    std::int32_t ColorCount = 0;     ///< distinct GBA colours met by the conversion
    /// Pixels per GBA colour in the current conversion; 38400, the most, fits.
    std::array<std::uint16_t, GbaColorCount> ColorHistogram{};
    /// Mode 4 entry of each GBA colour met; entries of colours not met are stale.
    std::array<std::uint8_t, GbaColorCount> PaletteMap{};
    /// The loaded picture, 0x00BBGGRR.
    std::array<std::uint32_t, GridCells> SourcePixels{};
    /// Preview colour of each converted pixel.
    std::array<std::uint32_t, GridCells> PreviewPixels{};
    std::int32_t GBAHeight = 0;  ///< 160 or 128; 0 until the first mode change or conversion
    std::int32_t GBAWidth = 0;   ///< 240 or 160; likewise
    std::int32_t Brightness = 0; ///< [-16..16]
    std::int32_t Contrast = 0;   ///< [-16..16]
    std::int32_t Saturation = 0; ///< [-16..16]
};

} // namespace lumaq
