// The distinct tiles of a picture, found again when they come back as they are or flipped.
#pragma once

#include "engine/tiles/TileFormats.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace lumaq {

/// Where a tile was found: the stored tile, and the flips that turn it into the tile asked for.
struct TileMatch {
    int tile = 0;
    bool flipHorizontal = false;
    bool flipVertical = false;
    bool added = false; ///< the tile was new and is now stored last
};

class TileDictionary {
public:
    /// With `withFlips`, a tile that is a stored one mirrored either way or both is found as that
    /// one; the unflipped match wins, then horizontal, vertical, both, or with `gritFlipOrder`
    /// horizontal, both, vertical (a tile symmetric one way matches two of them).
    explicit TileDictionary(bool withFlips, bool gritFlipOrder = false)
        : withFlips_(withFlips), gritFlipOrder_(gritFlipOrder) {}

    /// The stored tile that `tile` equals, or `tile` stored as a new one.
    TileMatch Add(const TileIndices& tile);
    /// The distinct tiles in the order they were first added.
    const std::vector<TileIndices>& Tiles() const { return tiles_; }

private:
    struct Hash {
        std::size_t operator()(const TileIndices& tile) const;
    };
    bool withFlips_;
    bool gritFlipOrder_;
    std::vector<TileIndices> tiles_;
    std::unordered_map<TileIndices, int, Hash> index_;
};

} // namespace lumaq
