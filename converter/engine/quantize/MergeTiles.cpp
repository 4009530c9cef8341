// Fewer distinct tiles: the most alike tiles of a picture drawn as one.
#include "MergeTiles.h"

#include "ShownColor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace lumaq {
namespace {

using TileColors = std::array<std::uint16_t, TilePixels>;

// Pixel i of the tile mirrored as `flip` says (bit 0 horizontal, bit 1 vertical).
int Mirrored(int i, int flip) {
    int x = i % TileSide, y = i / TileSide;
    if ((flip & 1) != 0) {
        x = TileSide - 1 - x;
    }
    if ((flip & 2) != 0) {
        y = TileSide - 1 - y;
    }
    return y * TileSide + x;
}

template <typename T>
std::array<T, TilePixels> Flip(const std::array<T, TilePixels>& tile, int flip) {
    std::array<T, TilePixels> out;
    for (int i = 0; i < TilePixels; ++i) {
        out[std::size_t(i)] = tile[std::size_t(Mirrored(i, flip))];
    }
    return out;
}

struct Group {
    TileColors colors;                              ///< in the group's own orientation
    std::array<std::uint8_t, TilePixels> indices{}; ///< likewise, when the picture has indices
    std::array<Rgb, TilePixels> shown;
    std::array<double, 3> mean{}; ///< of `shown`, the same in every mirroring
    long uses = 0;
    int mergedInto = -1;
    int mergeFlip = 0; ///< this group as drawn from the one it merged into
    int nearest = -1;
    int nearestFlip = 0;
    double nearestCost = 0;
};

// What merging b into a (or a into b, whichever has fewer uses) costs; stops counting once the
// cost reaches `bound`, which is then returned.
// `a` is compared with `b` mirrored as `flip` says.
double Cost(const Group& a, const Group& b, int flip, double bound) {
    const double uses = double(std::min(a.uses, b.uses));
    long total = 0;
    for (std::size_t row = 0; row < TilePixels; row += TileSide) {
        for (std::size_t i = row; i < row + TileSide; ++i) {
            total += SquaredDistance(a.shown[i], b.shown[std::size_t(Mirrored(int(i), flip))]);
        }
        if (double(total) * uses >= bound) {
            return bound;
        }
    }
    return double(total) * uses;
}

void FindNearest(std::vector<Group>& groups, std::size_t g, bool withFlips) {
    Group& group = groups[g];
    group.nearest = -1;
    group.nearestCost = std::numeric_limits<double>::max();
    for (std::size_t other = 0; other < groups.size(); ++other) {
        if (other == g || groups[other].mergedInto >= 0) {
            continue;
        }
        // The squared distance of two tiles is at least 64 times that of their means, so most
        // pairs are ruled out without a look at their pixels.
        double apart = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const double d = group.mean[c] - groups[other].mean[c];
            apart += d * d;
        }
        if (apart * TilePixels * double(std::min(group.uses, groups[other].uses)) >=
            group.nearestCost) {
            continue;
        }
        for (int flip = 0; flip < (withFlips ? 4 : 1); ++flip) {
            const double cost = Cost(group, groups[other], flip, group.nearestCost);
            if (cost < group.nearestCost) {
                group.nearestCost = cost;
                group.nearest = static_cast<int>(other);
                group.nearestFlip = flip;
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
    std::vector<int> flipOfTile(groupOfTile.size(), 0);
    std::map<TileColors, int> known;
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            TileColors colors;
            std::array<std::uint8_t, TilePixels> indices{};
            for (int i = 0; i < TilePixels; ++i) {
                const std::size_t at =
                    std::size_t(ty * TileSide + i / TileSide) * std::size_t(picture.width) +
                    std::size_t(tx * TileSide + i % TileSide);
                colors[std::size_t(i)] = picture.colors[at] & 0x7FFF;
                indices[std::size_t(i)] = hasIndices ? picture.indices[at] : 0;
            }
            const std::size_t t = std::size_t(ty * across + tx);
            int found = -1;
            for (int flip = 0; flip < (withFlips ? 4 : 1) && found < 0; ++flip) {
                const auto it = known.find(Flip(colors, flip));
                if (it != known.end()) {
                    found = it->second;
                    flipOfTile[t] = flip; // a flip is its own inverse
                }
            }
            if (found < 0) {
                found = static_cast<int>(groups.size());
                Group group;
                group.colors = colors;
                group.indices = indices;
                for (std::size_t i = 0; i < TilePixels; ++i) {
                    group.shown[i] = ShownColor(colors[i]);
                    group.mean[0] += group.shown[i].r / double(TilePixels);
                    group.mean[1] += group.shown[i].g / double(TilePixels);
                    group.mean[2] += group.shown[i].b / double(TilePixels);
                }
                groups.push_back(group);
                known.emplace(colors, found);
            }
            ++groups[std::size_t(found)].uses;
            groupOfTile[t] = found;
        }
    }
    int alive = static_cast<int>(groups.size());
    if (alive <= maxTiles) {
        return 0;
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        FindNearest(groups, g, withFlips);
    }
    while (alive > maxTiles) {
        std::size_t best = 0;
        double bestCost = std::numeric_limits<double>::max();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].mergedInto < 0 && groups[g].nearest >= 0 &&
                groups[g].nearestCost < bestCost) {
                bestCost = groups[g].nearestCost;
                best = g;
            }
        }
        std::size_t keeper = best, gone = std::size_t(groups[best].nearest);
        if (groups[gone].uses > groups[keeper].uses ||
            (groups[gone].uses == groups[keeper].uses && gone < keeper)) {
            std::swap(keeper, gone);
        }
        groups[gone].mergedInto = static_cast<int>(keeper);
        groups[gone].mergeFlip = groups[best].nearestFlip; // a flip is its own inverse
        groups[keeper].uses += groups[gone].uses;
        --alive;
        // Costs grow with the keeper's uses, and the merged tile is no one's neighbour any more.
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].mergedInto < 0 && (g == keeper || groups[g].nearest == int(gone) ||
                                             groups[g].nearest == int(keeper))) {
                FindNearest(groups, g, withFlips);
            }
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
        const int tx = int(t) % across, ty = int(t) / across;
        const auto colors = Flip(groups[g].colors, flip);
        const auto indices = Flip(groups[g].indices, flip);
        for (int i = 0; i < TilePixels; ++i) {
            const std::size_t at =
                std::size_t(ty * TileSide + i / TileSide) * std::size_t(picture.width) +
                std::size_t(tx * TileSide + i % TileSide);
            picture.colors[at] = colors[std::size_t(i)];
            if (hasIndices) {
                picture.indices[at] = indices[std::size_t(i)];
            }
        }
    }
    return static_cast<int>(groups.size()) - alive;
}

} // namespace lumaq
