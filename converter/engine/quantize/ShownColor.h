// Colours as the console shows them: each 5-bit channel c lights as (c << 3 | c >> 2).
#pragma once

#include "engine/Rgb.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumaq {

/// The 8-bit level the console shows for a 5-bit channel value [0..31].
constexpr int ShownLevel(int level5) {
    return level5 << 3 | level5 >> 2;
}

/// The 5-bit value whose shown level lies nearest `value` [0..255]; ties go down.
constexpr int NearestLevel(int value) {
    // The shown levels are not evenly spaced, so compare with both neighbours of the truncation.
    const int low = value >> 3;
    if (low < 31 && ShownLevel(low + 1) - value < value - ShownLevel(low)) {
        return low + 1;
    }
    if (low > 0 && value - ShownLevel(low - 1) <= ShownLevel(low) - value) {
        return low - 1;
    }
    return low;
}

/// `NearestLevel` of every 8-bit value: a pixel's rounding is three look-ups.
inline constexpr std::array<std::uint8_t, 256> NearestLevels = [] {
    std::array<std::uint8_t, 256> levels{};
    for (int value = 0; value < 256; ++value) {
        levels[std::size_t(value)] = static_cast<std::uint8_t>(NearestLevel(value));
    }
    return levels;
}();

/// BGR555 with every channel [0..255] rounded to the nearest shown level (not truncated).
constexpr std::uint16_t NearestGbaColor(const Rgb& color) {
    return static_cast<std::uint16_t>(NearestLevels[std::size_t(color.b & 0xFF)] << 10 |
                                      NearestLevels[std::size_t(color.g & 0xFF)] << 5 |
                                      NearestLevels[std::size_t(color.r & 0xFF)]);
}

constexpr Rgb ShownColor(std::uint16_t gba) {
    return {ShownLevel(gba & 31), ShownLevel((gba >> 5) & 31), ShownLevel((gba >> 10) & 31)};
}

constexpr int SquaredDistance(const Rgb& a, const Rgb& b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

/// One pixel's channels in 3 bytes (a picture of `Rgb` would take 12 a pixel), read and written
/// as an `Rgb`; a channel beyond [0..255] is held at the nearer end.
struct PixelRgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    constexpr PixelRgb() = default;
    constexpr PixelRgb(int red, int green, int blue)
        : r(Channel(red)), g(Channel(green)), b(Channel(blue)) {}
    constexpr PixelRgb(const Rgb& color) : PixelRgb(color.r, color.g, color.b) {}
    constexpr operator Rgb() const { return {r, g, b}; }

private:
    static constexpr std::uint8_t Channel(int value) {
        return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
};

/// A picture of 8-bit colours, row by row, and which pixels are opaque (empty: all of them).
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<PixelRgb> pixels;
    std::vector<std::uint8_t> opaque; ///< 1 opaque, 0 transparent; empty when all are opaque
    bool IsOpaque(std::size_t i) const { return opaque.empty() || opaque[i] != 0; }
};

} // namespace lumaq
