// Fewer distinct tiles: the most alike tiles of a picture drawn as one.
#include "MergeTiles.h"

#include "ShownColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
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

std::size_t HashOf(const TileColors& colors) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint16_t color : colors) {
        hash = (hash ^ color) * 1099511628211ull;
    }
    return std::size_t(hash);
}

// (a - b)^2 of the levels the console shows for two 5-bit channel values.
constexpr std::array<std::array<std::int32_t, 32>, 32> SquaredShownStep = [] {
    std::array<std::array<std::int32_t, 32>, 32> table{};
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            const int step = ShownLevel(a) - ShownLevel(b);
            table[std::size_t(a)][std::size_t(b)] = step * step;
        }
    }
    return table;
}();

// A distinct tile and the tiles merged into it. Its file indices are read from the picture at
// `firstTile`, which is never redrawn while the group lives: no copy of them is held.
struct Group {
    TileColors colors; ///< in the group's own orientation, that of `firstTile`
    long uses = 0;
    int firstTile = 0;
    int mergedInto = -1;
    int mergeFlip = 0;           ///< this group as drawn from the one it merged into
    std::vector<int> candidates; ///< groups it may merge with, each pair pushed once
};

// The mean shown colour of a tile's pixels, the same in every mirroring.
std::array<double, 3> MeanOf(const TileColors& colors) {
    std::array<double, 3> mean{};
    for (const std::uint16_t color : colors) {
        const Rgb shown = ShownColor(color);
        mean[0] += shown.r / double(TilePixels);
        mean[1] += shown.g / double(TilePixels);
        mean[2] += shown.b / double(TilePixels);
    }
    return mean;
}

// The squared distance of a's pixels to b's mirrored as `flip` says, in the console's shown
// colours; stops counting once it reaches `bound`, which is then returned.
std::int64_t Distance(const Group& a, const Group& b, int flip, std::int64_t bound) {
    const auto& mirror = MirrorTable[std::size_t(flip)];
    std::int64_t total = 0;
    for (std::size_t row = 0; row < TilePixels; row += TileSide) {
        for (std::size_t i = row; i < row + TileSide; ++i) {
            const unsigned x = a.colors[i], y = b.colors[mirror[i]];
            total += SquaredShownStep[x & 31][y & 31] +
                     SquaredShownStep[(x >> 5) & 31][(y >> 5) & 31] +
                     SquaredShownStep[(x >> 10) & 31][(y >> 10) & 31];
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
// pair's cost only grows: one popped at a stale cost is pushed again at its present one.
struct Pair {
    double cost;
    std::uint32_t distance; ///< at most 64 pixels of 3 * 255^2
    int a;
    int b;
    std::uint8_t flip; ///< b mirrored as this matches a
};

struct CostlierFirst {
    bool operator()(const Pair& x, const Pair& y) const {
        if (x.cost != y.cost) {
            return x.cost > y.cost;
        }
        if (x.a != y.a) {
            return x.a > y.a;
        }
        return x.b > y.b;
    }
};

using PairQueue = std::priority_queue<Pair, std::vector<Pair>, CostlierFirst>;

double CostOf(const std::vector<Group>& groups, int a, int b, std::int64_t distance) {
    return double(distance) *
           double(std::min(groups[std::size_t(a)].uses, groups[std::size_t(b)].uses));
}

void PushPair(std::vector<Group>& groups, PairQueue& queue, int a, int b, const Match& match) {
    groups[std::size_t(a)].candidates.push_back(b);
    groups[std::size_t(b)].candidates.push_back(a);
    queue.push({CostOf(groups, a, b, match.distance), std::uint32_t(match.distance), std::min(a, b),
                std::max(a, b), std::uint8_t(match.flip)});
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

// Each living group's closest few among its neighbours along the spread axis, as pairs to merge.
// Two tiles are at least 64 times their means' squared distance apart, and so at least 64 times
// the square of their distance along the axis: the scan stops where that rules out the rest.
void FindCandidates(std::vector<Group>& groups, PairQueue& queue, bool withFlips) {
    std::vector<int> alive;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].candidates.clear();
        if (groups[g].mergedInto < 0) {
            alive.push_back(int(g));
        }
    }
    const bool everyPair = alive.size() <= EveryPairLimit;
    const std::size_t window = everyPair ? alive.size() : CandidateWindow;
    const std::size_t kept = everyPair ? alive.size() : CandidatesKept;
    std::vector<std::array<double, 3>> means(groups.size());
    for (const int g : alive) {
        means[std::size_t(g)] = MeanOf(groups[std::size_t(g)].colors);
    }
    const std::array<double, 3> axis = SpreadAxis(means, alive);
    std::vector<double> along(groups.size(), 0);
    for (const int g : alive) {
        const auto& mean = means[std::size_t(g)];
        along[std::size_t(g)] = mean[0] * axis[0] + mean[1] * axis[1] + mean[2] * axis[2];
    }
    means = {};
    std::sort(alive.begin(), alive.end(), [&](int x, int y) {
        return along[std::size_t(x)] != along[std::size_t(y)]
                   ? along[std::size_t(x)] < along[std::size_t(y)]
                   : x < y;
    });
    // Each group's closest so far, the farthest of them first (a max-heap by distance).
    struct Near {
        std::int64_t distance;
        int other;
        int flip;
        bool operator<(const Near& n) const {
            return distance != n.distance ? distance < n.distance : other < n.other;
        }
    };
    std::vector<std::vector<Near>> nearest(groups.size());
    const auto worst = [&](int g) {
        const auto& list = nearest[std::size_t(g)];
        return list.size() < kept ? std::numeric_limits<std::int64_t>::max()
                                  : list.front().distance;
    };
    const auto offer = [&](int g, const Near& near) {
        auto& list = nearest[std::size_t(g)];
        if (list.size() < kept) {
            list.push_back(near);
            std::push_heap(list.begin(), list.end());
        } else if (near < list.front()) {
            std::pop_heap(list.begin(), list.end());
            list.back() = near;
            std::push_heap(list.begin(), list.end());
        }
    };
    for (std::size_t p = 0; p < alive.size(); ++p) {
        const int a = alive[p];
        for (std::size_t q = p + 1; q < alive.size() && q <= p + window; ++q) {
            const int b = alive[q];
            const double apart = along[std::size_t(b)] - along[std::size_t(a)];
            const std::int64_t bound = std::max(worst(a), worst(b));
            if (apart * apart * TilePixels >= double(bound)) {
                break;
            }
            const Match match =
                Closest(groups[std::size_t(a)], groups[std::size_t(b)], withFlips, bound);
            if (match.distance < bound) {
                offer(a, {match.distance, b, match.flip});
                offer(b, {match.distance, a, match.flip});
            }
        }
    }
    for (const int a : alive) {
        for (const Near& near : nearest[std::size_t(a)]) {
            // A pair both sides kept is pushed once, from its lower group.
            const auto& other = nearest[std::size_t(near.other)];
            const bool both = std::any_of(other.begin(), other.end(),
                                          [&](const Near& n) { return n.other == a; });
            if (!both || a < near.other) {
                PushPair(groups, queue, a, near.other, {near.distance, near.flip});
            }
        }
    }
}

} // namespace

int MergeClosestTiles(GbaPicture& picture, int maxTiles, bool withFlips) {
    const int across = picture.width / TileSide;
    const int down = picture.height / TileSide;
    const bool hasIndices = picture.indices.size() == picture.colors.size();
    // Each tile's group and the flip that turns the group's orientation into the tile.
    std::vector<Group> groups;
    std::vector<int> groupOfTile(std::size_t(across) * std::size_t(down));
    std::vector<std::uint8_t> flipOfTile(groupOfTile.size(), 0);
    groups.reserve(groupOfTile.size());
    std::unordered_multimap<std::size_t, int> known;
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            TileColors colors;
            for (int i = 0; i < TilePixels; ++i) {
                const std::size_t at =
                    std::size_t(ty * TileSide + i / TileSide) * std::size_t(picture.width) +
                    std::size_t(tx * TileSide + i % TileSide);
                colors[std::size_t(i)] = picture.colors[at] & 0x7FFF;
            }
            const std::size_t t = std::size_t(ty * across + tx);
            int found = -1;
            for (int flip = 0; flip < (withFlips ? 4 : 1) && found < 0; ++flip) {
                const TileColors flipped = Flip(colors, flip);
                const auto [first, last] = known.equal_range(HashOf(flipped));
                for (auto it = first; it != last && found < 0; ++it) {
                    if (groups[std::size_t(it->second)].colors == flipped) {
                        found = it->second;
                        flipOfTile[t] = std::uint8_t(flip); // a flip is its own inverse
                    }
                }
            }
            if (found < 0) {
                found = static_cast<int>(groups.size());
                Group group;
                group.colors = colors;
                group.firstTile = int(t);
                groups.push_back(std::move(group));
                known.emplace(HashOf(colors), found);
            }
            ++groups[std::size_t(found)].uses;
            groupOfTile[t] = found;
        }
    }
    known = {};
    int alive = static_cast<int>(groups.size());
    if (alive <= maxTiles) {
        return 0;
    }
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
        if (groups[std::size_t(pair.a)].mergedInto >= 0 ||
            groups[std::size_t(pair.b)].mergedInto >= 0) {
            continue;
        }
        const double cost = CostOf(groups, pair.a, pair.b, pair.distance);
        if (cost > pair.cost) {
            Pair again = pair;
            again.cost = cost;
            queue.push(again);
            continue;
        }
        std::size_t keeper = std::size_t(pair.a), gone = std::size_t(pair.b);
        if (groups[gone].uses > groups[keeper].uses ||
            (groups[gone].uses == groups[keeper].uses && gone < keeper)) {
            std::swap(keeper, gone);
        }
        groups[gone].mergedInto = static_cast<int>(keeper);
        groups[gone].mergeFlip = pair.flip; // a flip is its own inverse
        groups[keeper].uses += groups[gone].uses;
        --alive;
        // The keeper takes over the candidates of the one that gave way.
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
    for (std::size_t t = 0; t < groupOfTile.size(); ++t) {
        std::size_t g = std::size_t(groupOfTile[t]);
        if (groups[g].mergedInto < 0) {
            continue;
        }
        // Mirrorings commute, so the chain's flips add up bit by bit.
        int flip = flipOfTile[t];
        while (groups[g].mergedInto >= 0) {
            flip ^= groups[g].mergeFlip;
            g = std::size_t(groups[g].mergedInto);
        }
        const auto colors = Flip(groups[g].colors, flip);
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
    return static_cast<int>(groups.size()) - alive;
}

} // namespace lumaq
