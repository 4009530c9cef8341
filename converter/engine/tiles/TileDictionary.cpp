// The distinct tiles of a picture, found again when they come back as they are or flipped.
#include "engine/tiles/TileDictionary.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace lumaq {

std::size_t TileDictionary::Hash::operator()(const TileIndices& tile) const {
    // Eight 64-bit words, each folded in with a multiply so neighbouring rows do not cancel.
    std::uint64_t hash = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < tile.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, tile.data() + i, sizeof word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 32;
    }
    return static_cast<std::size_t>(hash);
}

TileMatch TileDictionary::Add(const TileIndices& tile) {
    // A stored S with tile == flip(S) is S == flip(tile): flips undo themselves.
    if (const auto found = index_.find(tile); found != index_.end()) {
        return {found->second, false, false, false};
    }
    if (withFlips_) {
        const TileIndices horizontal = FlippedHorizontally(tile);
        const TileIndices vertical = FlippedVertically(tile);
        const TileIndices both = FlippedVertically(horizontal);
        struct Try {
            const TileIndices* flipped;
            bool horizontal;
            bool vertical;
        };
        const std::array<Try, 3> tries =
            gritFlipOrder_
                ? std::array<Try, 3>{{{&horizontal, true, false},
                                      {&both, true, true},
                                      {&vertical, false, true}}}
                : std::array<Try, 3>{
                      {{&horizontal, true, false}, {&vertical, false, true}, {&both, true, true}}};
        for (const Try& attempt : tries) {
            if (const auto found = index_.find(*attempt.flipped); found != index_.end()) {
                return {found->second, attempt.horizontal, attempt.vertical, false};
            }
        }
    }
    const int index = static_cast<int>(tiles_.size());
    tiles_.push_back(tile);
    index_.emplace(tile, index);
    return {index, false, false, true};
}

} // namespace lumaq
