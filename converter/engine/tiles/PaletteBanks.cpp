// Packing the tiles' colour sets into as few 4bpp palette banks as a greedy heuristic finds.
#include "engine/tiles/PaletteBanks.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace lumaq {
namespace {

// Colours of `set` missing from `bank`; both sorted.
int Growth(const ColorSet& bank, const ColorSet& set) {
    int missing = 0;
    auto b = bank.begin();
    for (const std::uint16_t color : set) {
        while (b != bank.end() && *b < color) {
            ++b;
        }
        if (b == bank.end() || *b != color) {
            ++missing;
        }
    }
    return missing;
}

} // namespace

BankPacking PackColorSets(std::span<const ColorSet> sets, int capacity, int mostBanks) {
    std::vector<int> order(sets.size());
    std::iota(order.begin(), order.end(), 0);
    // Large sets first: a small set placed early could take room that only a large one can use,
    // while a small set placed late usually lands in a bank that already holds its colours.
    std::ranges::stable_sort(order, [&](int a, int b) { return sets[a].size() > sets[b].size(); });

    BankPacking packing;
    packing.bankOfSet.assign(sets.size(), 0);
    for (const int s : order) {
        const ColorSet& set = sets[static_cast<std::size_t>(s)];
        int best = -1;
        int bestGrowth = capacity + 1;
        for (std::size_t b = 0; b < packing.banks.size(); ++b) {
            const ColorSet& bank = packing.banks[b];
            const int growth = Growth(bank, set);
            if (static_cast<int>(bank.size()) + growth <= capacity && growth < bestGrowth) {
                best = static_cast<int>(b);
                bestGrowth = growth;
            }
        }
        if (best < 0) {
            best = static_cast<int>(packing.banks.size());
            packing.banks.emplace_back();
            packing.setOpeningBank.push_back(s);
            // Each set placed asks every bank: the rest of a picture that cannot fit is not worth
            // that time.
            if (best == mostBanks) {
                packing.banks.back() = set;
                packing.bankOfSet[static_cast<std::size_t>(s)] = best;
                return packing;
            }
        }
        ColorSet& bank = packing.banks[static_cast<std::size_t>(best)];
        if (bestGrowth != 0) {
            ColorSet merged;
            merged.reserve(bank.size() + set.size());
            std::ranges::set_union(bank, set, std::back_inserter(merged));
            bank = std::move(merged);
        }
        packing.bankOfSet[static_cast<std::size_t>(s)] = best;
    }
    return packing;
}

} // namespace lumaq
