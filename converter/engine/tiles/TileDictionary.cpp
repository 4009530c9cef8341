// The distinct tiles of a picture, found again when they come back as they are or flipped.
#include "TileDictionary.h"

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
        if (const auto found = index_.find(horizontal); found != index_.end()) {
            return {found->second, true, false, false};
        }
        const TileIndices vertical = FlippedVertically(tile);
        if (const auto found = index_.find(vertical); found != index_.end()) {
            return {found->second, false, true, false};
        }
        if (const auto found = index_.find(FlippedVertically(horizontal)); found != index_.end()) {
            return {found->second, true, true, false};
        }
    }
    const int index = static_cast<int>(tiles_.size());
    tiles_.push_back(tile);
    index_.emplace(tile, index);
    return {index, false, false, true};
}

} // namespace lumaq
