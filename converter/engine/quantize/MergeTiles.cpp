// Fewer distinct tiles: the most alike tiles of a picture drawn as one.
#include "engine/quantize/MergeTiles.h"

#include "engine/quantize/ShownColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

namespace lumaq {
namespace {

using TileColors = std::array<std::uint16_t, TilePixels>;

/// Below this many distinct tiles every pair is a candidate, so each step merges the closest
/// pair of all; above it each tile is compared with its neighbours in the order of mean colours.
constexpr std::size_t EveryPairLimit = 512;
/// Tiles on either side of a tile in that order compared with it.
constexpr std::size_t CandidateWindow = 48;
/// The closest of them kept as the tile's merge candidates.
constexpr std::size_t CandidatesKept = 8;
/// A tile that takes over the candidates of those merged into it keeps at most this many.
constexpr std::size_t MostCandidates = 48;

// Pixel i of the tile mirrored as `flip` says (bit 0 horizontal, bit 1 vertical).
constexpr int Mirrored(int i, int flip) {
    int x = i % TileSide, y = i / TileSide;
    if ((flip & 1) != 0) {
        x = TileSide - 1 - x;
    }
    if ((flip & 2) != 0) {
        y = TileSide - 1 - y;
    }
    return y * TileSide + x;
}

constexpr std::array<std::array<std::uint8_t, TilePixels>, 4> MirrorTable = [] {
    std::array<std::array<std::uint8_t, TilePixels>, 4> table{};
    for (int flip = 0; flip < 4; ++flip) {
        for (int i = 0; i < TilePixels; ++i) {
            table[std::size_t(flip)][std::size_t(i)] = static_cast<std::uint8_t>(Mirrored(i, flip));
        }
    }
    return table;
}();

template <typename T>
std::array<T, TilePixels> Flip(const std::array<T, TilePixels>& tile, int flip) {
    std::array<T, TilePixels> out;
    for (std::size_t i = 0; i < TilePixels; ++i) {
        out[i] = tile[MirrorTable[std::size_t(flip)][i]];
    }
    return out;
}

// Where pixel i of tile t (row by row) lies in the picture.
std::size_t PixelOf(const GbaPicture& picture, int t, int i) {
    const int across = picture.width / TileSide;
    return std::size_t((t / across) * TileSide + i / TileSide) * std::size_t(picture.width) +
           std::size_t((t % across) * TileSide + i % TileSide);
}

// Tile t's colours, row by row, without bit 15.
TileColors ColorsOf(const GbaPicture& picture, int t) {
    TileColors colors;
    for (int i = 0; i < TilePixels; ++i) {
        colors[std::size_t(i)] = picture.colors[PixelOf(picture, t, i)] & 0x7FFF;
    }
    return colors;
}

std::size_t HashOf(const TileColors& colors) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint16_t color : colors) {
        hash = (hash ^ color) * 1099511628211ull;
    }
    return std::size_t(hash);
}

// A distinct tile and the tiles merged into it. Its colours and file indices are read from the
// picture at `firstTile`, which is never redrawn while the group lives: only the shown levels,
// which the distances compare, are held.
struct Group {
    std::array<std::uint8_t, 3 * TilePixels> shown; ///< red, green, blue of each pixel, in the
                                                    ///< orientation of `firstTile`
    long uses = 0;
    int firstTile = 0;
    int mergedInto = -1;
    int mergeFlip = 0;           ///< this group as drawn from the one it merged into
    std::vector<int> candidates; ///< groups it may merge with, each pair pushed once
};

// The mean shown colour of a group's pixels, the same in every mirroring.
std::array<double, 3> MeanOf(const Group& group) {
    std::array<double, 3> mean{};
    for (std::size_t i = 0; i < TilePixels; ++i) {
        mean[0] += group.shown[3 * i] / double(TilePixels);
        mean[1] += group.shown[3 * i + 1] / double(TilePixels);
        mean[2] += group.shown[3 * i + 2] / double(TilePixels);
    }
    return mean;
}

// The squared distance of a's pixels to b's mirrored as `flip` says; stops counting once it
// reaches `bound`, which is then returned.
std::int64_t Distance(const Group& a, const Group& b, int flip, std::int64_t bound) {
    const auto& mirror = MirrorTable[std::size_t(flip)];
    std::int64_t total = 0;
    for (std::size_t row = 0; row < TilePixels; row += TileSide) {
        for (std::size_t i = row; i < row + TileSide; ++i) {
            const std::size_t j = mirror[i];
            const int dr = a.shown[3 * i] - b.shown[3 * j];
            const int dg = a.shown[3 * i + 1] - b.shown[3 * j + 1];
            const int db = a.shown[3 * i + 2] - b.shown[3 * j + 2];
            total += dr * dr + dg * dg + db * db;
        }
        if (total >= bound) {
            return bound;
        }
    }
    return total;
}

struct Match {
    std::int64_t distance = std::numeric_limits<std::int64_t>::max();
    int flip = 0;
};

Match Closest(const Group& a, const Group& b, bool withFlips, std::int64_t bound) {
    Match best{bound, 0};
    for (int flip = 0; flip < (withFlips ? 4 : 1); ++flip) {
        const std::int64_t distance = Distance(a, b, flip, best.distance);
        if (distance < best.distance) {
            best = {distance, flip};
        }
    }
    return best;
}

// A pair of groups and what merging them costs: their squared distance times the uses of the
// one that gives way (the fewer), as it stood when the pair was pushed. Uses only grow, so a
// pair's cost only grows: one popped at a stale cost is pushed again at its present one. 16
// bytes: the distance is counted again when the pair comes up, from the flip kept with b.
struct Pair {
    std::uint64_t cost; ///< exact: at most 64 pixels of 3 * 255^2, times the tiles
    std::uint32_t a;
    std::uint32_t bAndFlip; ///< b, and in the top two bits b mirrored as it matches a

    static constexpr int FlipShift = 30;
    int B() const { return int(bAndFlip & ((1u << FlipShift) - 1)); }
    int Flip() const { return int(bAndFlip >> FlipShift); }
};

struct CostlierFirst {
    bool operator()(const Pair& x, const Pair& y) const {
        if (x.cost != y.cost) {
            return x.cost > y.cost;
        }
        if (x.a != y.a) {
            return x.a > y.a;
        }
        return x.B() > y.B();
    }
};

// The pairs, cheapest on top; room is reserved for all that one search for candidates finds.
class PairQueue {
public:
    bool empty() const { return heap_.empty(); }
    const Pair& top() const { return heap_.front(); }
    void push(const Pair& pair) {
        heap_.push_back(pair);
        std::push_heap(heap_.begin(), heap_.end(), CostlierFirst{});
    }
    void pop() {
        std::pop_heap(heap_.begin(), heap_.end(), CostlierFirst{});
        heap_.pop_back();
    }
    void reserve(std::size_t more) { heap_.reserve(heap_.size() + more); }

private:
    std::vector<Pair> heap_;
};

std::uint64_t CostOf(const std::vector<Group>& groups, int a, int b, std::int64_t distance) {
    return std::uint64_t(distance) *
           std::uint64_t(std::min(groups[std::size_t(a)].uses, groups[std::size_t(b)].uses));
}

void PushPair(std::vector<Group>& groups, PairQueue& queue, int a, int b, const Match& match) {
    groups[std::size_t(a)].candidates.push_back(b);
    groups[std::size_t(b)].candidates.push_back(a);
    queue.push({CostOf(groups, a, b, match.distance), std::uint32_t(std::min(a, b)),
                std::uint32_t(std::max(a, b)) | std::uint32_t(match.flip) << Pair::FlipShift});
}

// The direction along which the groups' mean colours spread most (power iteration on their
// covariance), so that the order along it keeps alike tiles near each other.
std::array<double, 3> SpreadAxis(const std::vector<std::array<double, 3>>& means,
                                 const std::vector<int>& alive) {
    std::array<double, 3> centre{};
    for (const int g : alive) {
        for (std::size_t c = 0; c < 3; ++c) {
            centre[c] += means[std::size_t(g)][c] / double(alive.size());
        }
    }
    std::array<std::array<double, 3>, 3> covariance{};
    for (const int g : alive) {
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                covariance[r][c] +=
                    (means[std::size_t(g)][r] - centre[r]) * (means[std::size_t(g)][c] - centre[c]);
            }
        }
    }
    std::array<double, 3> axis{0.577, 0.577, 0.577};
    for (int round = 0; round < 32; ++round) {
        std::array<double, 3> next{};
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                next[r] += covariance[r][c] * axis[c];
            }
        }
        const double length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        if (length < 1e-9) {
            break;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            axis[c] = next[c] / length;
        }
    }
    return axis;
}

// The living groups in the order of their mean colours along the axis they spread most on, each
// with its place along it; every group's candidates are cleared for a new search.
struct SpreadOrder {
    std::vector<int> alive;
    std::vector<double> along; ///< by group
};

SpreadOrder OrderAlongSpread(std::vector<Group>& groups) {
    SpreadOrder order;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].candidates.clear();
        if (groups[g].mergedInto < 0) {
            order.alive.push_back(int(g));
        }
    }
    std::vector<std::array<double, 3>> means(groups.size());
    for (const int g : order.alive) {
        means[std::size_t(g)] = MeanOf(groups[std::size_t(g)]);
    }
    const std::array<double, 3> axis = SpreadAxis(means, order.alive);
    order.along.assign(groups.size(), 0);
    for (const int g : order.alive) {
        const auto& mean = means[std::size_t(g)];
        order.along[std::size_t(g)] = mean[0] * axis[0] + mean[1] * axis[1] + mean[2] * axis[2];
    }
    const std::vector<double>& along = order.along;
    std::sort(order.alive.begin(), order.alive.end(), [&](int x, int y) {
        return along[std::size_t(x)] != along[std::size_t(y)]
                   ? along[std::size_t(x)] < along[std::size_t(y)]
                   : x < y;
    });
    return order;
}

// A group met in the search, as another group's candidate.
struct Near {
    std::uint32_t distance;     ///< at most 64 pixels of 3 * 255^2
    std::uint32_t otherAndFlip; ///< the other group, and the flip in the top two bits
    int Other() const { return int(otherAndFlip & ((1u << Pair::FlipShift) - 1)); }
    int Flip() const { return int(otherAndFlip >> Pair::FlipShift); }
    bool operator<(const Near& n) const {
        return distance != n.distance ? distance < n.distance : Other() < n.Other();
    }
};

// Each living group's closest `kept` so far, the farthest of them first (a max-heap by distance),
// all in one array, a group's list at its place in the search order.
class NearestLists {
public:
    NearestLists(const std::vector<int>& alive, std::size_t groups, std::size_t kept)
        : kept_(kept), place_(groups, -1), nearest_(alive.size() * kept), count_(alive.size(), 0) {
        for (std::size_t p = 0; p < alive.size(); ++p) {
            place_[std::size_t(alive[p])] = int(p);
        }
    }

    std::span<const Near> ListOf(int g) const {
        const std::size_t p = PlaceOf(g);
        return {nearest_.data() + p * kept_, count_[p]};
    }

    /// The distance a group must beat to enter `g`'s list.
    std::int64_t Worst(int g) const {
        const auto list = ListOf(g);
        return list.size() < kept_ ? std::numeric_limits<std::int64_t>::max()
                                   : std::int64_t(list.front().distance);
    }

    void Offer(int g, const Near& near) {
        const std::size_t p = PlaceOf(g);
        Near* const list = nearest_.data() + p * kept_;
        std::uint32_t& count = count_[p];
        if (count < kept_) {
            list[count++] = near;
            std::push_heap(list, list + count);
        } else if (near < list[0]) {
            std::pop_heap(list, list + count);
            list[count - 1] = near;
            std::push_heap(list, list + count);
        }
    }

    /// Whether `near`, in `a`'s list, is the copy of its pair to push: a pair both sides kept is
    /// pushed once, from its lower group.
    bool PushedFrom(int a, const Near& near) const {
        const auto other = ListOf(near.Other());
        const bool both =
            std::any_of(other.begin(), other.end(), [&](const Near& n) { return n.Other() == a; });
        return !both || a < near.Other();
    }

private:
    std::size_t PlaceOf(int g) const { return std::size_t(place_[std::size_t(g)]); }

    std::size_t kept_;
    std::vector<int> place_;
    std::vector<Near> nearest_;
    std::vector<std::uint32_t> count_;
};

// Each living group's closest few among its neighbours along the spread axis, as pairs to merge.
// Two tiles are at least 64 times their means' squared distance apart, and so at least 64 times
// the square of their distance along the axis: the scan stops where that rules out the rest.
void FindCandidates(std::vector<Group>& groups, PairQueue& queue, bool withFlips) {
    const SpreadOrder order = OrderAlongSpread(groups);
    const std::vector<int>& alive = order.alive;
    const bool everyPair = alive.size() <= EveryPairLimit;
    const std::size_t window = everyPair ? alive.size() : CandidateWindow;
    NearestLists lists(alive, groups.size(), everyPair ? alive.size() : CandidatesKept);
    for (std::size_t p = 0; p < alive.size(); ++p) {
        const int a = alive[p];
        for (std::size_t q = p + 1; q < alive.size() && q <= p + window; ++q) {
            const int b = alive[q];
            const double apart = order.along[std::size_t(b)] - order.along[std::size_t(a)];
            const std::int64_t bound = std::max(lists.Worst(a), lists.Worst(b));
            if (apart * apart * TilePixels >= double(bound)) {
                break;
            }
            const Match match =
                Closest(groups[std::size_t(a)], groups[std::size_t(b)], withFlips, bound);
            if (match.distance < bound) {
                const auto flip = std::uint32_t(match.flip) << Pair::FlipShift;
                lists.Offer(a, {std::uint32_t(match.distance), std::uint32_t(b) | flip});
                lists.Offer(b, {std::uint32_t(match.distance), std::uint32_t(a) | flip});
            }
        }
    }
    std::size_t count = 0;
    for (const int a : alive) {
        for (const Near& near : lists.ListOf(a)) {
            count += lists.PushedFrom(a, near) ? 1 : 0;
        }
    }
    queue.reserve(count);
    for (const int a : alive) {
        for (const Near& near : lists.ListOf(a)) {
            if (lists.PushedFrom(a, near)) {
                PushPair(groups, queue, a, near.Other(), {near.distance, near.Flip()});
            }
        }
    }
}

// The distinct tiles of a picture as groups, and which group (in which flip) draws each tile.
struct Grouping {
    std::vector<Group> groups;
    std::vector<int> groupOfTile;
    std::vector<std::uint8_t> flipOfTile; ///< turns the group's orientation into the tile's
};

Grouping GroupDistinctTiles(const GbaPicture& picture, bool withFlips) {
    const int tiles = (picture.width / TileSide) * (picture.height / TileSide);
    Grouping grouping;
    std::vector<Group>& groups = grouping.groups;
    grouping.groupOfTile.resize(std::size_t(tiles));
    grouping.flipOfTile.assign(std::size_t(tiles), 0);
    groups.reserve(std::size_t(tiles));
    std::unordered_multimap<std::size_t, int> known;
    for (int t = 0; t < tiles; ++t) {
        const TileColors colors = ColorsOf(picture, t);
        int found = -1;
        for (int flip = 0; flip < (withFlips ? 4 : 1) && found < 0; ++flip) {
            const TileColors flipped = Flip(colors, flip);
            const auto [first, last] = known.equal_range(HashOf(flipped));
            for (auto it = first; it != last && found < 0; ++it) {
                if (ColorsOf(picture, groups[std::size_t(it->second)].firstTile) == flipped) {
                    found = it->second;
                    grouping.flipOfTile[std::size_t(t)] = std::uint8_t(flip); // its own inverse
                }
            }
        }
        if (found < 0) {
            found = static_cast<int>(groups.size());
            Group group;
            group.firstTile = t;
            for (std::size_t i = 0; i < TilePixels; ++i) {
                const Rgb shown = ShownColor(colors[i]);
                group.shown[3 * i] = std::uint8_t(shown.r);
                group.shown[3 * i + 1] = std::uint8_t(shown.g);
                group.shown[3 * i + 2] = std::uint8_t(shown.b);
            }
            groups.push_back(std::move(group));
            known.emplace(HashOf(colors), found);
        }
        ++groups[std::size_t(found)].uses;
        grouping.groupOfTile[std::size_t(t)] = found;
    }
    return grouping;
}

// The keeper of a merge takes over the candidates of the group that gave way, each pair new to it
// pushed once, up to `MostCandidates`.
void TakeOverCandidates(std::vector<Group>& groups, PairQueue& queue, std::size_t keeper,
                        std::size_t gone, bool withFlips) {
    std::vector<int> inherited = std::move(groups[gone].candidates);
    groups[gone].candidates = {};
    auto& kept = groups[keeper].candidates;
    std::erase_if(kept, [&](int g) { return groups[std::size_t(g)].mergedInto >= 0; });
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::sort(inherited.begin(), inherited.end());
    inherited.erase(std::unique(inherited.begin(), inherited.end()), inherited.end());
    std::vector<int> fresh;
    for (const int g : inherited) {
        if (groups[std::size_t(g)].mergedInto < 0 && g != int(keeper) &&
            !std::binary_search(kept.begin(), kept.end(), g)) {
            fresh.push_back(g);
        }
    }
    for (const int g : fresh) {
        if (groups[keeper].candidates.size() >= MostCandidates) {
            break;
        }
        const Match match = Closest(groups[keeper], groups[std::size_t(g)], withFlips,
                                    std::numeric_limits<std::int64_t>::max());
        PushPair(groups, queue, int(keeper), g, match);
    }
}

// Merges the cheapest pair, again and again, until at most `maxTiles` groups live or no candidate
// is left; answers how many live.
int MergeCheapestPairs(std::vector<Group>& groups, int maxTiles, bool withFlips) {
    int alive = static_cast<int>(groups.size());
    PairQueue queue;
    FindCandidates(groups, queue, withFlips);
    while (alive > maxTiles) {
        if (queue.empty()) {
            // Every candidate pair is spent: look again among the groups left.
            FindCandidates(groups, queue, withFlips);
            if (queue.empty()) {
                break;
            }
        }
        const Pair pair = queue.top();
        queue.pop();
        const int b = pair.B();
        if (groups[pair.a].mergedInto >= 0 || groups[std::size_t(b)].mergedInto >= 0) {
            continue;
        }
        // A pair's cost grows as its groups take in more tiles: a stale one goes back in line.
        const std::uint64_t cost =
            CostOf(groups, int(pair.a), b,
                   Distance(groups[pair.a], groups[std::size_t(b)], pair.Flip(),
                            std::numeric_limits<std::int64_t>::max()));
        if (cost > pair.cost) {
            Pair again = pair;
            again.cost = cost;
            queue.push(again);
            continue;
        }
        std::size_t keeper = std::size_t(pair.a), gone = std::size_t(b);
        if (groups[gone].uses > groups[keeper].uses ||
            (groups[gone].uses == groups[keeper].uses && gone < keeper)) {
            std::swap(keeper, gone);
        }
        groups[gone].mergedInto = static_cast<int>(keeper);
        groups[gone].mergeFlip = pair.Flip(); // a flip is its own inverse
        groups[keeper].uses += groups[gone].uses;
        --alive;
        TakeOverCandidates(groups, queue, keeper, gone, withFlips);
    }
    return alive;
}

// Every tile of a group that merged into another drawn as the group that lives, in its flip.
void RedrawMergedTiles(GbaPicture& picture, const Grouping& grouping) {
    const std::vector<Group>& groups = grouping.groups;
    const bool hasIndices = picture.indices.size() == picture.colors.size();
    for (std::size_t t = 0; t < grouping.groupOfTile.size(); ++t) {
        std::size_t g = std::size_t(grouping.groupOfTile[t]);
        if (groups[g].mergedInto < 0) {
            continue;
        }
        // Mirrorings commute, so the chain's flips add up bit by bit.
        int flip = grouping.flipOfTile[t];
        while (groups[g].mergedInto >= 0) {
            flip ^= groups[g].mergeFlip;
            g = std::size_t(groups[g].mergedInto);
        }
        const auto colors = Flip(ColorsOf(picture, groups[g].firstTile), flip);
        std::array<std::uint8_t, TilePixels> indices{};
        if (hasIndices) {
            for (int i = 0; i < TilePixels; ++i) {
                indices[std::size_t(i)] = picture.indices[PixelOf(picture, groups[g].firstTile, i)];
            }
            indices = Flip(indices, flip);
        }
        for (int i = 0; i < TilePixels; ++i) {
            const std::size_t at = PixelOf(picture, int(t), i);
            picture.colors[at] = colors[std::size_t(i)];
            if (hasIndices) {
                picture.indices[at] = indices[std::size_t(i)];
            }
        }
    }
}

} // namespace

int MergeClosestTiles(GbaPicture& picture, int maxTiles, bool withFlips) {
    Grouping grouping = GroupDistinctTiles(picture, withFlips);
    const int distinct = static_cast<int>(grouping.groups.size());
    if (distinct <= maxTiles) {
        return 0;
    }
    const int alive = MergeCheapestPairs(grouping.groups, maxTiles, withFlips);
    RedrawMergedTiles(picture, grouping);
    return distinct - alive;
}

} // namespace lumaq
