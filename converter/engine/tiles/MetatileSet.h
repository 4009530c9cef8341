// A picture cut into metatiles: each distinct one kept once, and the map of which one goes where.
#pragma once

#include "engine/tiles/TiledGraphics.h"

#include <cstdint>
#include <vector>

namespace lumaq {

/// The distinct metatiles of a picture and where each one goes, as grit's metatile maps have it.
struct MetatileSet {
    /// The distinct metatiles in order of first appearance (reading order), each below the one
    /// before: `across` * 8 pixels wide. Its tiles in reading order are the metatiles' tiles, one
    /// metatile after another, each row by row; its palette and indices are the picture's.
    GbaPicture strip;
    std::vector<std::uint16_t> metaMap; ///< each metatile of the picture, row by row: its index
    int mapWidth = 0;                   ///< metatiles across the picture
    int mapHeight = 0;                  ///< metatiles down
};

/// Cuts `picture` into metatiles of `across` x `down` tiles and keeps each distinct one once
/// (equal colours and, when the picture has them, equal indices). With `blankFirst`, metatile 0
/// is blank (every pixel `blank`, index 0), as grit's reduction keeps one. Throws `Exception`
/// when the picture is not whole metatiles.
MetatileSet CutIntoMetatiles(const GbaPicture& picture, int across, int down, bool blankFirst,
                             std::uint16_t blank);

} // namespace lumaq
