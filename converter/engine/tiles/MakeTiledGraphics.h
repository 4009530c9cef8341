// The conversion of a picture of GBA colours into tiles, a map and a palette.
#pragma once

#include "engine/tiles/TiledGraphics.h"

namespace lumaq {

/// Tiles, map and palette of `picture` laid out as `settings` asks (see `TileSettings` and
/// `TiledGraphics`). A regular map deduplicates tiles with flips, comparing them after bank
/// assignment: tiles drawn alike in colours of different banks share one tile. An affine map
/// deduplicates without flips. A sprite sheet, or `TileMap::None`, keeps every tile in its order
/// and at 4bpp puts the whole picture in one bank, since no map entry carries a tile's bank.
/// Throws `Exception` with a one-line message naming the limit, the counts and the first tile
/// (x, y in pixels) that breaks it, or the picture's size when the layout cannot take it.
TiledGraphics MakeTiledGraphics(const GbaPicture& picture, const TileSettings& settings);

} // namespace lumaq
