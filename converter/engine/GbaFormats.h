// The GBA's 15-bit colour, the three bitmap modes and the preview colour of a converted pixel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace lumaq {

/// The GBA's three bitmap modes.
enum class GbaMode { Mode3, Mode4, Mode5 };
inline constexpr std::array<GbaMode, 3> GbaModes{GbaMode::Mode3, GbaMode::Mode4, GbaMode::Mode5};

/// The random noise that Modes 3 and 5 add before quantising.
enum class NoiseDithering { None, Smooth, Rough };

/// The number the hardware and the developer call a mode by: 3, 4 or 5.
constexpr int ModeNumber(GbaMode mode) {
    return mode == GbaMode::Mode5 ? 5 : mode == GbaMode::Mode4 ? 4 : 3;
}

/// The mode called `number`; none for any number but 3, 4 and 5.
constexpr std::optional<GbaMode> ModeOfNumber(int number) {
    for (const GbaMode mode : GbaModes) {
        if (ModeNumber(mode) == number) {
            return mode;
        }
    }
    return std::nullopt;
}

/// The noise's span: a pixel gains r + 1 - amplitude / 2 for r drawn from [0..amplitude - 1].
constexpr int DitherAmplitude(NoiseDithering dithering) {
    return dithering == NoiseDithering::Rough ? 16 : dithering == NoiseDithering::Smooth ? 8 : 0;
}

/// Every grid of pixels has this many cells, column by column: pixel (x, y) is cell x * 160 + y.
inline constexpr int GridWidth = 240;
inline constexpr int GridHeight = 160;
inline constexpr int GridCells = GridWidth * GridHeight;

inline constexpr int GbaColorCount = 32768; ///< 15-bit colours, 0x0000..0x7FFF
inline constexpr int GbaColorBytes = 2;     ///< a BGR555 colour in memory, low byte first
inline constexpr int PaletteEntries = 256;
inline constexpr int PaletteBytes = PaletteEntries * GbaColorBytes;

struct ModeGeometry {
    int width;
    int height;
    int dataSize; ///< bytes of pixel data, without the Mode 4 palette
};

/// Mode 3: the whole screen, one colour a pixel.
inline constexpr ModeGeometry Mode3Geometry{GridWidth, GridHeight, int{GbaColorBytes * GridCells}};
/// Mode 4: the whole screen, one palette index (a byte) a pixel.
inline constexpr ModeGeometry Mode4Geometry{GridWidth, GridHeight, GridCells};
/// Mode 5: a smaller frame, one colour a pixel.
inline constexpr ModeGeometry Mode5Geometry{160, 128, 160 * 128 * GbaColorBytes};
inline constexpr int LargestDataSize = Mode3Geometry.dataSize; ///< Mode 3, the largest mode
static_assert(Mode3Geometry.dataSize == 76800 && Mode4Geometry.dataSize == 38400 &&
              Mode5Geometry.dataSize == 40960);

constexpr ModeGeometry GeometryOf(GbaMode mode) {
    return mode == GbaMode::Mode5   ? Mode5Geometry
           : mode == GbaMode::Mode4 ? Mode4Geometry
                                    : Mode3Geometry;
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
