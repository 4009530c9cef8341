// The bitmap modes' adjustments and dithering on a picture of any size, down to GBA colours.
#pragma once

#include "engine/GbaFormats.h"
#include "engine/RandomSource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lumaq {

/// Each pixel of the `width` x `height` picture `source` (0x00BBGGRR, row by row) as the 15-bit
/// colour that a Mode 3 conversion with these adjustments and dither level gives it. The picture
/// goes through `ConvertPixels` in 240x160 pieces, left to right, top to bottom (the last ones
/// filled out with black), so the noise comes from `random` piece by piece in each piece's scan
/// order: the same seed gives the same colours. Throws `Exception` when `source` does not hold
/// width * height pixels or a side lies outside 1..1024.
std::vector<std::uint16_t> AdjustedGbaColors(std::span<const std::uint32_t> source, int width,
                                             int height, std::int32_t brightness,
                                             std::int32_t contrast, std::int32_t saturation,
                                             NoiseDithering dithering, RandomSource& random);

} // namespace lumaq
