// One palette of at most N console colours for a histogram: median cut, then k-means on the grid.
#pragma once

#include "engine/quantize/ColorHistogram.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumaq {

/// At most `maxColors` (>= 1) distinct 15-bit colours that show `entries` with the least squared
/// error in 8-bit RGB, the measure the console's picture is scored by. When the entries hold no
/// more colours than that, they are the answer as they are. Otherwise the colours are cut into
/// boxes where each split saves the most error, then refined by k-means with every centre kept on
/// the 15-bit grid, so no two entries show alike. Black and white, where the entries hold them
/// exactly, stay in the palette. `excluded` (the transparent colour) never appears. The order is
/// that of the boxes; the same entries always give the same palette. With `polish`, a small
/// problem (entries times colours up to 4096) also tries each colour's neighbours on the grid.
std::vector<std::uint16_t> ReducePalette(std::span<const HistogramEntry> entries, int maxColors,
                                         std::optional<std::uint16_t> excluded = std::nullopt,
                                         bool polish = true);

/// The summed squared error of showing each entry's exact pixels as its nearest palette colour.
double PaletteError(std::span<const HistogramEntry> entries,
                    std::span<const std::uint16_t> palette);

} // namespace lumaq
