// The nearest colour of a palette, found without comparing with every entry.
#include "engine/quantize/NearestColorSearch.h"

#include <algorithm>
#include <cmath>

namespace lumaq {

// For every entry, lists all the other entries sorted by their Euclidean distance from it, with
// ties going to the lower index. A palette of n colours stores n(n-1) neighbours.
NearestColorSearch::NearestColorSearch(std::span<const Rgb> palette)
    : palette_(palette.begin(), palette.end()), neighbours_(palette.size()) {
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        auto& list = neighbours_[i];
        list.reserve(palette_.size() - 1);
        for (std::size_t j = 0; j < palette_.size(); ++j) {
            if (j != i) {
                // The pruning in Nearest relies on the triangle inequality. That holds for plain
                // distances but not for squared ones, so the square root is taken here.
                list.push_back({std::sqrt(double(SquaredDistance(palette_[i], palette_[j]))),
                                static_cast<int>(j)});
            }
        }
        std::sort(list.begin(), list.end(), [](const Neighbour& a, const Neighbour& b) {
            return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
        });
    }
}

int NearestColorSearch::Nearest(const Rgb& color, int hint) const {
    int best = hint;
    int bestSquared = SquaredDistance(color, palette_[static_cast<std::size_t>(hint)]);
    // An exact match cannot be beaten, so the neighbour list is not walked.
    if (bestSquared == 0) {
        return best;
    }
    const double toHint = std::sqrt(double(bestSquared));
    double bestDistance = toHint;
    // An entry j can only be nearer than the best so far when d(hint, j) < d(color, hint) + best.
    for (const Neighbour& next : neighbours_[static_cast<std::size_t>(hint)]) {
        // The list is sorted, so once d(hint, j) >= d(color, hint) + best, every later entry is at
        // least best away from color. For example, with toHint 10 and best 4, entries 14 or more
        // from the hint are never measured.
        if (next.distance >= toHint + bestDistance) {
            break;
        }
        const int squared = SquaredDistance(color, palette_[static_cast<std::size_t>(next.index)]);
        // An entry at the same squared distance wins only if it has a lower index, so among the
        // entries examined, ties go to the lower index.
        if (squared < bestSquared || (squared == bestSquared && next.index < best)) {
            best = next.index;
            bestSquared = squared;
            bestDistance = std::sqrt(double(squared));
        }
    }
    return best;
}

} // namespace lumaq
