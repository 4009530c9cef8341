// How often each console colour occurs in some pixels, with the exact colours summed for means.
#pragma once

#include "engine/quantize/ShownColor.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lumaq {

/// The pixels that round to one 15-bit colour: how many, and their 8-bit channels summed.
struct HistogramEntry {
    std::uint16_t color = 0;
    std::uint32_t count = 0;
    std::uint64_t sumR = 0;
    std::uint64_t sumG = 0;
    std::uint64_t sumB = 0;
};

/// A histogram over all 32768 colours that remembers which it met, so that it is cleared and read
/// in the time of the colours met, not of the whole table.
class ColorHistogram {
public:
    ColorHistogram();
    void Add(const Rgb& color);
    void Add(const HistogramEntry& entry);
    /// The colours met, in the order first met.
    std::vector<HistogramEntry> Entries() const;
    void Clear();

private:
    std::vector<HistogramEntry> table_;
    std::vector<std::uint16_t> met_;
};

} // namespace lumaq
