// The comment block grit opens its sources and headers with: what each array holds and the
// total size, the lines butano's asset tool reads to size its assets.
#pragma once

#include "engine/compress/BiosCompression.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumaqc {

/// One array of the summary: its bytes as written (a compressed stream with its padding).
struct GritSummaryArray {
    lumaq::Compression compression = lumaq::Compression::None;
    std::size_t bytes = 0;
};

struct GritSummaryMap {
    enum class Layout { Flat, Screenblocks, Affine } layout = Layout::Flat;
    GritSummaryArray array;
    int across = 0; ///< map entries (metatiles for a metatile map)
    int down = 0;
    int metatileAcross = 1; ///< tiles of a metatile; 1x1 for none
    int metatileDown = 1;
    std::size_t metatileBytes = 0; ///< the map of metatiles beside their entries; 0 for none
};

/// What one conversion wrote, as grit describes it.
struct GritSummary {
    std::string name; ///< the arrays' base name
    int width = 0;    ///< the part converted, in pixels
    int height = 0;
    int bitsPerPixel = 0;
    std::optional<GritSummaryArray> palette;
    std::optional<GritSummaryArray> graphics;
    bool bitmap = false; ///< `graphics` is a bitmap, not tiles
    int tiles = 0;       ///< the 8x8 tiles written, a blank first tile included
    /// grit's "(t|f reduced)" for a map's tiles; empty when not reduced.
    std::string reduction;
    int metatileAcross = 1; ///< without a map: the tiles of grit's metatile (a sprite's frame)
    int metatileDown = 1;
    std::optional<GritSummaryMap> map;

    GritSummary(std::string name, int width, int height, int bitsPerPixel)
        : name(std::move(name)), width(width), height(height), bitsPerPixel(bitsPerPixel) {}
};

/// grit's words for each array and "Total size: a + b + c = n", between grit's rulers, each line
/// opened by `comment` ("//" or "@"), without grit's time stamp and with lumaqc's name for
/// grit's.
std::string GritSummaryText(const GritSummary& summary, std::string_view comment);

} // namespace lumaqc
