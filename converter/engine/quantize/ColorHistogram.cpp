// How often each console colour occurs in some pixels, with the exact colours summed for means.
#include "engine/quantize/ColorHistogram.h"

#include "engine/GbaFormats.h"

namespace lumaq {

ColorHistogram::ColorHistogram() : table_(GbaColorCount) {}

void ColorHistogram::Add(const Rgb& color) {
    HistogramEntry& entry = table_[NearestGbaColor(color)];
    // The first pixel of a colour lists it in met_, so Entries and Clear visit only colours met.
    if (entry.count == 0) {
        entry.color = NearestGbaColor(color);
        met_.push_back(entry.color);
    }
    ++entry.count;
    // Exact 8-bit channels are summed, 64 bits wide, so that sum / count gives the mean of the
    // pixels rounding to this colour.
    entry.sumR += static_cast<std::uint64_t>(color.r);
    entry.sumG += static_cast<std::uint64_t>(color.g);
    entry.sumB += static_cast<std::uint64_t>(color.b);
}

void ColorHistogram::Add(const HistogramEntry& added) {
    // An empty entry is skipped, so it never lists a colour as met.
    if (added.count == 0) {
        return;
    }
    // The colour is masked to 15 bits to fit the table, dropping bit 15.
    HistogramEntry& entry = table_[added.color & 0x7FFF];
    if (entry.count == 0) {
        entry.color = added.color & 0x7FFF;
        met_.push_back(entry.color);
    }
    entry.count += added.count;
    entry.sumR += added.sumR;
    entry.sumG += added.sumG;
    entry.sumB += added.sumB;
}

std::vector<HistogramEntry> ColorHistogram::Entries() const {
    std::vector<HistogramEntry> out;
    out.reserve(met_.size());
    for (const std::uint16_t color : met_) {
        out.push_back(table_[color]);
    }
    return out;
}

void ColorHistogram::Clear() {
    for (const std::uint16_t color : met_) {
        // Only the rows that were met are reset, leaving the table all zero for the next use.
        table_[color] = {};
    }
    met_.clear();
}

} // namespace lumaq
