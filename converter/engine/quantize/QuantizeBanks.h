// 4bpp palette banks chosen for a picture's tiles, and each tile's bank.
#pragma once

#include "engine/quantize/ColorHistogram.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumaq {

struct BankChoice {
    std::vector<std::vector<std::uint16_t>> banks; ///< each bank's colours, at most the capacity
    std::vector<std::uint8_t> bankOfTile;          ///< in the order of the tiles given
};

/// Up to `bankCount` banks of at most `capacity` colours each for tiles given as histograms of
/// their opaque pixels, and each tile's bank, for the least summed squared error when every pixel
/// shows as the nearest colour of its tile's bank. Tiles are first grouped by their colours
/// (their light and dark halves), then banks and assignment are refined in turns: each bank
/// reduced for its tiles (`ReducePalette`), each tile moved to the bank that shows it best. A
/// bank that loses all its tiles restarts with the tile shown worst. Banks without tiles are left
/// out, so every bank returned is used. `excluded` never appears in a bank. Deterministic.
BankChoice QuantizeBanks(std::span<const std::vector<HistogramEntry>> tiles, int bankCount,
                         int capacity, std::optional<std::uint16_t> excluded);

} // namespace lumaq
