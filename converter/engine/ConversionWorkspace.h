// The one set of fixed-size buffers, tables, flags and adjustments that the converter window owns.
#pragma once

#include "GbaFormats.h"

#include <array>
#include <cstdint>

namespace lumaq {

/// Allocated once for the window's life (value-initialised: every member starts zero or false)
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
    std::int32_t GBAHeight = 0; ///< 160 or 128; 0 until the first mode change or conversion
    std::int32_t GBAWidth = 0;  ///< 240 or 160; likewise
    bool ImageLoaded = false;
    bool AboutPending = false;
    std::int32_t Brightness = 0; ///< [-16..16]
    std::int32_t Contrast = 0;   ///< [-16..16]
    std::int32_t Saturation = 0; ///< [-16..16]
    /// Values for which the adjustment edits last asked for a repaint.
    std::int32_t LastBrightness = 0;
    std::int32_t LastContrast = 0;
    std::int32_t LastSaturation = 0;
};

} // namespace lumaq
