// The conversion of the captured picture into GBA data, palette and preview colours.
#pragma once

#include "engine/ConversionWorkspace.h"
#include "engine/RandomSource.h"

namespace lumaq {

enum class ConvertResult {
    Success,
    Mode4Overflow, ///< more than 256 distinct GBA colours met in Mode 4; outputs are partial
};

/// Rebuilds every output of `ws` from `SourcePixels`, `Brightness`, `Contrast` and `Saturation`;
/// an adjustment outside [AdjustmentMin..AdjustmentMax] counts as the nearest end of that range.
/// `random` is asked once per pixel in scan order with the dither amplitude as bound, and never
/// when the amplitude is 0 (Mode 4 or no dithering). Allocates nothing.
ConvertResult ConvertPixels(ConversionWorkspace& ws, GbaMode mode, NoiseDithering dithering,
                            RandomSource& random);

} // namespace lumaq
