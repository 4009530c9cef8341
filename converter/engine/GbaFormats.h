// The GBA's 15-bit colour, the three bitmap modes and the preview colour of a converted pixel.
#pragma once

#include <cstdint>

namespace lumaq {

/// Item indexes of the mode radio group; any index other than `Mode5Index` is 240 x 160.
inline constexpr int Mode3Index = 0;
inline constexpr int Mode4Index = 1;
inline constexpr int Mode5Index = 2;

/// Item indexes of the dithering radio group.
inline constexpr int DitherNone = 0;
inline constexpr int DitherSmooth = 1;
inline constexpr int DitherRough = 2;

/// Every grid of pixels has this many cells, column by column: pixel (x, y) is cell x * 160 + y.
inline constexpr int GridWidth = 240;
inline constexpr int GridHeight = 160;
inline constexpr int GridCells = GridWidth * GridHeight;

inline constexpr int GbaColorCount = 32768; ///< 15-bit colours, 0x0000..0x7FFF
inline constexpr int PaletteEntries = 256;
inline constexpr int PaletteBytes = 512;
inline constexpr int LargestDataSize = 76800; ///< Mode 3, the largest mode

struct ModeGeometry {
    int width;
    int height;
    int dataSize; ///< bytes of pixel data, without the Mode 4 palette
};

inline constexpr ModeGeometry Mode3Geometry{240, 160, 76800};
inline constexpr ModeGeometry Mode4Geometry{240, 160, 38400};
inline constexpr ModeGeometry Mode5Geometry{160, 128, 40960};

/// Geometry of a mode item index; unknown indexes fall back to Mode 3 the way the converter reads
/// them.
constexpr ModeGeometry GeometryOf(int mode) {
    return mode == Mode5Index ? Mode5Geometry : mode == Mode4Index ? Mode4Geometry : Mode3Geometry;
}

/// Cell of pixel (x, y) in a column-by-column grid.
constexpr int CellIndex(int x, int y) {
    return x * GridHeight + y;
}

/// BGR555 from 8-bit channels [0..255]: the top five bits of each.
constexpr std::uint16_t GbaColor(int red, int green, int blue) {
    return static_cast<std::uint16_t>((blue >> 3) << 10 | (green >> 3) << 5 | (red >> 3));
}

/// Source colour 0x00BBGGRR that shows a GBA colour: each 5-bit channel c as c * 8 + 4.
constexpr std::uint32_t PreviewColor(std::uint16_t gba) {
    const std::uint32_t r = gba & 31u, g = (gba >> 5) & 31u, b = (gba >> 10) & 31u;
    return (r * 8 + 4) | (g * 8 + 4) << 8 | (b * 8 + 4) << 16;
}

} // namespace lumaq
