// What the console shows for tiles, a map and a palette: the preview rebuilt from the outputs.
#pragma once

#include "engine/tiles/TiledGraphics.h"

#include <cstdint>
#include <vector>

namespace lumaq {

/// The `width` x `height` GBA colours, row by row, that the console shows for `graphics` laid out
/// as `settings` says, the background scrolled to the origin, the palette loaded at the offset:
/// a sheet's frames, or unmapped tiles, back in their places in reading order. Index 0 shows the
/// palette's entry 0, the transparent colour, as the backdrop does when it lies beneath. Reads
/// only the written tiles, map and palette; anything they lack (a tile or entry beyond the data)
/// shows as colour 0. With `indexZero`, that gets 1 for each pixel drawn with index 0 (or
/// nothing) and 0 for the others.
std::vector<std::uint16_t> RenderTiledGraphics(const TiledGraphics& graphics,
                                               const TileSettings& settings, int width, int height,
                                               std::vector<std::uint8_t>* indexZero = nullptr);

} // namespace lumaq
