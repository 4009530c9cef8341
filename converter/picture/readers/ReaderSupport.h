// What every format reader shares: the size check, the decoded picture's memory, 16-bit samples.
#pragma once

#include "engine/Exception.h"
#include "picture/Picture.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace lumaq {

/// The reason of a file whose data stops before the picture is whole.
inline constexpr const char* EndsEarly = "the file ends early";

/// A picture of the size a header declares, with no pixels yet. Throws `Exception` for a size of
/// zero or below, which no header may declare.
inline Picture SizedPicture(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max())
        throw Exception("the picture's size is not valid (" + std::to_string(width) + " x " +
                        std::to_string(height) + ")");
    Picture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    return picture;
}

/// True when the picture is small enough to be decoded under `limits`.
inline bool Fits(const Picture& picture, const PictureLimits& limits) {
    return WithinLimits(picture.width, picture.height, limits);
}

/// The number of pixels of the picture, for sizing its buffers.
inline std::size_t PixelCount(const Picture& picture) {
    return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

/// Pixel `x` of a row of `depth`-bit indices (1, 2, 4 or 8), the leftmost pixel in the high bits
/// of a byte, as PNG and BMP both pack them.
inline std::uint8_t PackedIndex(const std::uint8_t* row, std::size_t x, int depth) {
    const std::size_t bit = x * static_cast<std::size_t>(depth);
    const int shift = 8 - depth - static_cast<int>(bit % 8);
    return static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1u << depth) - 1));
}

/// A sample of [0..`largest`] as 8 bits, rounded to the nearest: v * 257 of 16 bits becomes v.
inline std::uint8_t ScaleSample(std::uint32_t sample, std::uint32_t largest) {
    if (largest == 255)
        return static_cast<std::uint8_t>(sample);
    return static_cast<std::uint8_t>((std::uint64_t{sample} * 255 + largest / 2) / largest);
}

/// A palette entry 0xAABBGGRR.
inline std::uint32_t PaletteEntry(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                  std::uint8_t alpha = 255) {
    return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
           static_cast<std::uint32_t>(blue) << 16 | static_cast<std::uint32_t>(alpha) << 24;
}

/// Writes a palette entry into 4 bytes of `rgba`.
inline void PutEntry(std::uint8_t* rgba, std::uint32_t entry) {
    rgba[0] = static_cast<std::uint8_t>(entry);
    rgba[1] = static_cast<std::uint8_t>(entry >> 8);
    rgba[2] = static_cast<std::uint8_t>(entry >> 16);
    rgba[3] = static_cast<std::uint8_t>(entry >> 24);
}

} // namespace lumaq
