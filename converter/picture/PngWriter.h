// Pictures the kit writes as PNG, such as the preview of what the console shows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lumaq {

/// The PNG file of a `width` x `height` picture given as 8-bit red, green, blue bytes, row 0 at
/// the top (3 * width * height bytes), or red, green, blue, alpha (4 * width * height bytes).
/// Throws `Exception` when the encoder fails.
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgb);

} // namespace lumaq
