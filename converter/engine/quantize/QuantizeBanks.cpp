// 4bpp palette banks chosen for a picture's tiles, and each tile's bank.
#include "engine/quantize/QuantizeBanks.h"

#include "engine/quantize/NearestColorSearch.h"
#include "engine/quantize/ReducePalette.h"

#include <algorithm>
#include <array>
#include <limits>

namespace lumaq {
namespace {

// The three RGB means of a tile's dark half, then the three of its light half.
constexpr int Dimensions = 6;
constexpr int GroupingRounds = 8;
constexpr int RefinementRounds = 5;

using Feature = std::array<double, Dimensions>;

// A tile's colours as its dark half's mean and its light half's mean: tiles whose extremes differ
// need different banks even when their means agree.
Feature FeatureOf(const std::vector<HistogramEntry>& tile, double& weight) {
    // weight ends as the tile's pixel count. luma sums the per-entry colour sums weighted
    // 0.3/0.59/0.11, so luma / weight is the tile's mean luma.
    weight = 0;
    double luma = 0;
    for (const HistogramEntry& e : tile) {
        weight += e.count;
        luma += double(e.sumR) * 0.3 + double(e.sumG) * 0.59 + double(e.sumB) * 0.11;
    }
    Feature feature{};
    // A tile with no opaque pixel gets weight 0 and an all-zero feature. Seeding never picks it,
    // and it never pulls a centre.
    if (weight == 0) {
        return feature;
    }
    const double middle = luma / weight;
    std::array<double, 2> halfWeight{};
    for (const HistogramEntry& e : tile) {
        const double count = e.count;
        const double entryLuma =
            (double(e.sumR) * 0.3 + double(e.sumG) * 0.59 + double(e.sumB) * 0.11) / count;
        // An entry whose luma equals the mean exactly counts as dark. For a one-colour tile, every
        // entry lands in half 0.
        const std::size_t half = entryLuma > middle ? 1 : 0;
        halfWeight[half] += count;
        feature[half * 3 + 0] += double(e.sumR);
        feature[half * 3 + 1] += double(e.sumG);
        feature[half * 3 + 2] += double(e.sumB);
    }
    for (std::size_t half = 0; half < 2; ++half) {
        // A flat tile has no light half: both halves are its one colour.
        const std::size_t from = halfWeight[half] > 0 ? half : 1 - half;
        for (std::size_t c = 0; c < 3; ++c) {
            feature[half * 3 + c] = feature[from * 3 + c] / halfWeight[from];
        }
    }
    return feature;
}

// Squared Euclidean distance; only comparisons use it, so no square root is needed.
double Distance(const Feature& a, const Feature& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        d += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return d;
}

// Groups the features by farthest-point seeding from the heaviest tile, then k-means.
std::vector<std::uint8_t> GroupTiles(const std::vector<Feature>& features,
                                     const std::vector<double>& weights, int groups) {
    const std::size_t n = features.size();
    std::vector<Feature> centres;
    // The first centre is the heaviest tile; on equal weights, max_element keeps the first one.
    std::size_t first =
        std::size_t(std::max_element(weights.begin(), weights.end()) - weights.begin());
    centres.push_back(features[first]);
    std::vector<double> nearest(n, std::numeric_limits<double>::max());
    // nearest[t] is only compared against the newest centre, which keeps it the minimum over all
    // centres chosen so far. Multiplying by weight favours large tiles far from every centre.
    while (static_cast<int>(centres.size()) < groups) {
        double farthest = 0;
        std::size_t pick = 0;
        for (std::size_t t = 0; t < n; ++t) {
            nearest[t] = std::min(nearest[t], Distance(features[t], centres.back()));
            if (weights[t] > 0 && nearest[t] * weights[t] > farthest) {
                farthest = nearest[t] * weights[t];
                pick = t;
            }
        }
        // No tile with weight lies apart from the centres, so fewer groups than asked are used.
        if (farthest <= 0) {
            break;
        }
        centres.push_back(features[pick]);
    }
    std::vector<std::uint8_t> group(n, 0);
    for (int round = 0; round < GroupingRounds; ++round) {
        for (std::size_t t = 0; t < n; ++t) {
            double best = std::numeric_limits<double>::max();
            for (std::size_t c = 0; c < centres.size(); ++c) {
                const double d = Distance(features[t], centres[c]);
                // Strict < sends a tile that is equally far from two centres to the lower-numbered
                // one.
                if (d < best) {
                    best = d;
                    group[t] = static_cast<std::uint8_t>(c);
                }
            }
        }
        std::vector<Feature> sums(centres.size(), Feature{});
        std::vector<double> totals(centres.size(), 0);
        for (std::size_t t = 0; t < n; ++t) {
            totals[group[t]] += weights[t];
            for (std::size_t i = 0; i < Dimensions; ++i) {
                sums[group[t]][i] += features[t][i] * weights[t];
            }
        }
        for (std::size_t c = 0; c < centres.size(); ++c) {
            // A centre with no tiles keeps its place for the next round instead of dividing by
            // zero.
            if (totals[c] > 0) {
                for (std::size_t i = 0; i < Dimensions; ++i) {
                    centres[c][i] = sums[c][i] / totals[c];
                }
            }
        }
    }
    return group;
}

// Each entry's mean colour is matched to its nearest bank colour, and the squared error is
// weighted by the entry's count. An empty bank yields the largest double, so callers skip empty
// banks.
double TileError(const std::vector<HistogramEntry>& tile, const std::vector<Rgb>& bank) {
    double total = 0;
    for (const HistogramEntry& e : tile) {
        const double count = e.count;
        const double r = double(e.sumR) / count, g = double(e.sumG) / count,
                     b = double(e.sumB) / count;
        double best = std::numeric_limits<double>::max();
        for (const Rgb& c : bank) {
            const double d = (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
            best = std::min(best, d);
        }
        total += best * count;
    }
    return total;
}

// Each bank's colours reduced from the union of its tiles' histograms; `polish` adds the grid
// polish. `union_` is the histogram reused from bank to bank.
void ReduceBanks(std::span<const std::vector<HistogramEntry>> tiles,
                 const std::vector<std::uint8_t>& bankOfTile, int capacity,
                 std::optional<std::uint16_t> excluded, bool polish,
                 std::vector<std::vector<std::uint16_t>>& banks, ColorHistogram& union_) {
    for (std::size_t b = 0; b < banks.size(); ++b) {
        // The shared histogram is cleared for each bank, so a bank sees only its own tiles'
        // colours. A bank with no tiles is reduced from an empty list.
        union_.Clear();
        for (std::size_t t = 0; t < tiles.size(); ++t) {
            if (bankOfTile[t] == b) {
                for (const HistogramEntry& e : tiles[t]) {
                    union_.Add(e);
                }
            }
        }
        const std::vector<HistogramEntry> entries = union_.Entries();
        banks[b] = ReducePalette(entries, capacity, excluded, polish);
    }
}

// Every tile moved to the bank that shows it best; an emptied bank then starts again from the
// tile that the others show worst.
void MoveTilesToBestBanks(std::span<const std::vector<HistogramEntry>> tiles,
                          const std::vector<std::vector<std::uint16_t>>& banks,
                          std::vector<std::uint8_t>& bankOfTile) {
    std::vector<std::vector<Rgb>> shown(banks.size());
    for (std::size_t b = 0; b < banks.size(); ++b) {
        for (const std::uint16_t color : banks[b]) {
            // Errors are measured against the Rgb that ShownColor gives for each 16-bit colour,
            // not against the 16-bit value itself.
            shown[b].push_back(ShownColor(color));
        }
    }
    std::vector<int> members(banks.size(), 0);
    std::size_t worst = 0;
    double worstError = -1;
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        double best = std::numeric_limits<double>::max();
        for (std::size_t b = 0; b < banks.size(); ++b) {
            // If every bank is empty, the tile keeps its earlier bank.
            if (shown[b].empty()) {
                continue;
            }
            const double error = TileError(tiles[t], shown[b]);
            if (error < best) {
                best = error;
                bankOfTile[t] = static_cast<std::uint8_t>(b);
            }
        }
        ++members[bankOfTile[t]];
        // The worst tile is sought only among tiles with pixels; strict > keeps the first of equal
        // errors.
        if (best > worstError && !tiles[t].empty()) {
            worstError = best;
            worst = t;
        }
    }
    for (std::size_t b = 0; b < banks.size(); ++b) {
        // The worstError reset lets at most one empty bank be refilled per call. The members > 1
        // check keeps the donor bank from being emptied. Example: bank 2 has no tiles and the
        // worst tile sits in bank 0 with 5 members; the tile moves to bank 2, leaving bank 0 with
        // 4.
        if (members[b] == 0 && worstError > 0 && members[bankOfTile[worst]] > 1) {
            --members[bankOfTile[worst]];
            bankOfTile[worst] = static_cast<std::uint8_t>(b);
            members[b] = 1;
            worstError = 0;
        }
    }
}

// The banks that kept tiles, numbered in the order of their first tile; the rest dropped.
BankChoice NumberKeptBanks(const std::vector<std::vector<std::uint16_t>>& banks,
                           const std::vector<std::uint8_t>& bankOfTile) {
    BankChoice out;
    const std::size_t n = bankOfTile.size();
    std::vector<int> renumber(banks.size(), -1);
    for (std::size_t t = 0; t < n; ++t) {
        // Banks are numbered in the order of their first tile. For bankOfTile {2, 2, 0}, bank 2
        // becomes 0 and bank 0 becomes 1. A bank whose colour list is empty is dropped even if it
        // has tiles.
        if (renumber[bankOfTile[t]] < 0 && !banks[bankOfTile[t]].empty()) {
            renumber[bankOfTile[t]] = static_cast<int>(out.banks.size());
            out.banks.push_back(banks[bankOfTile[t]]);
        }
    }
    if (out.banks.empty()) {
        // One empty bank is kept so that tile index 0 still names a bank.
        out.banks.emplace_back();
    }
    out.bankOfTile.resize(n);
    for (std::size_t t = 0; t < n; ++t) {
        // Tiles of a dropped bank map to bank 0 through max(-1, 0).
        out.bankOfTile[t] = static_cast<std::uint8_t>(std::max(renumber[bankOfTile[t]], 0));
    }
    return out;
}

} // namespace

BankChoice QuantizeBanks(std::span<const std::vector<HistogramEntry>> tiles, int bankCount,
                         int capacity, std::optional<std::uint16_t> excluded) {
    const std::size_t n = tiles.size();
    std::vector<Feature> features(n);
    std::vector<double> weights(n);
    for (std::size_t t = 0; t < n; ++t) {
        features[t] = FeatureOf(tiles[t], weights[t]);
    }
    // A bankCount below 1 is raised to 1, both for grouping and for the bank list.
    std::vector<std::uint8_t> bankOfTile = GroupTiles(features, weights, std::max(bankCount, 1));
    std::vector<std::vector<std::uint16_t>> banks(std::size_t(std::max(bankCount, 1)));
    ColorHistogram union_;
    // Each round reduces the banks and then moves the tiles. The last round only reduces, with
    // polish, and stops, so the banks returned match the final assignment. Five rounds give four
    // moves.
    for (int round = 0; round < RefinementRounds; ++round) {
        // The grid polish only once the tiles have settled in their banks.
        const bool last = round + 1 == RefinementRounds;
        ReduceBanks(tiles, bankOfTile, capacity, excluded, last, banks, union_);
        if (last) {
            break;
        }
        MoveTilesToBestBanks(tiles, banks, bankOfTile);
    }
    return NumberKeptBanks(banks, bankOfTile);
}

} // namespace lumaq
