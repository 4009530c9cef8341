// Fewer distinct tiles: the most alike tiles of a picture drawn as one.
#pragma once

#include "engine/tiles/TiledGraphics.h"

namespace lumaq {

/// Redraws tiles of `picture` (sides multiples of 8) until it holds at most `maxTiles` distinct
/// 8x8 tiles, counting a tile mirrored either way as the same when `withFlips`. Each step merges
/// the two distinct tiles whose merge shows least (squared error of the console's colours over
/// the 64 pixels, times the uses of the tile that gives way); every use of the one that gives way
/// is redrawn as the other, mirrored as it was, colours and file indices alike. A picture within
/// the count is left as it is. Answers how many distinct tiles were merged away. Deterministic.
int MergeClosestTiles(GbaPicture& picture, int maxTiles, bool withFlips);

} // namespace lumaq
