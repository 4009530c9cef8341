// One palette of at most N console colours for a histogram: median cut, then k-means on the grid.
#include "engine/quantize/ReducePalette.h"

#include "engine/quantize/NearestColorSearch.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace lumaq {
namespace {

// Black and white in BGR555, with red in the low five bits; ReducePalette keeps them as locked
// entries when an entry holds one of them exactly.
constexpr std::uint16_t Black = 0x0000;
constexpr std::uint16_t White = 0x7FFF;
// A cap on k-means rounds; RefineOnGrid also stops as soon as a round moves no centre.
constexpr int RefinementRounds = 12;
// PolishOnTheGrid and Relocate each test every move with a full TotalError, so they run only while
// entries times palette size stays within this; for example, 256 entries with 16 colours gives
// exactly 4096 and still runs, while 257 entries do not.
constexpr std::size_t PolishLimit = 4096; ///< entries times colours
constexpr int PolishPasses = 8;
constexpr int RelocationAttempts = 16;

// An entry as its mean 8-bit colour, weighted by its pixel count, so a colour met 50 times pulls
// 50 times as hard.
struct Point {
    std::array<double, 3> mean;
    double weight;
};

// For example, sums (300, 0, 600) over a count of 3 give the mean (100, 0, 200) with weight 3.
Point PointOf(const HistogramEntry& entry) {
    const double count = entry.count;
    return {{double(entry.sumR) / count, double(entry.sumG) / count, double(entry.sumB) / count},
            count};
}

// The error that showing every pixel of the entry as `shown` adds: count * |mean - shown|^2 plus
// the spread within the entry, which no palette changes and so is left out.
double EntryError(const Point& point, const Rgb& shown) {
    const double dr = point.mean[0] - shown.r;
    const double dg = point.mean[1] - shown.g;
    const double db = point.mean[2] - shown.b;
    return point.weight * (dr * dr + dg * dg + db * db);
}

// A run [begin, end) of `order`; `error` is the box's summed spread over all three axes, and
// `axis` is the axis with the largest spread.
struct Box {
    std::size_t begin;
    std::size_t end;
    double error = 0;
    int axis = 0;
};

// The weight of a box's points, and their weighted sums and sums of squares along each axis.
struct BoxSums {
    std::array<double, 3> sum{};
    std::array<double, 3> squares{};
    double weight = 0;
};

BoxSums SumBox(const std::vector<Point>& points, const std::vector<std::size_t>& order,
               const Box& box) {
    BoxSums sums;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        const Point& p = points[order[i]];
        sums.weight += p.weight;
        for (int a = 0; a < 3; ++a) {
            sums.sum[a] += p.weight * p.mean[a];
            sums.squares[a] += p.weight * p.mean[a] * p.mean[a];
        }
    }
    return sums;
}

// Sum of weighted squared deviations from the weighted mean along each axis.
void Measure(const std::vector<Point>& points, const std::vector<std::size_t>& order, Box& box) {
    // Each axis's spread is sum(w x^2) - (sum(w x))^2 / W. For example, two weight-1 points at 0
    // and 10 give 100 - 100 / 2 = 50, which is 25 + 25 about their mean of 5.
    const auto [sum, squares, weight] = SumBox(points, order, box);
    box.error = 0;
    double widest = -1;
    for (int a = 0; a < 3; ++a) {
        const double spread = squares[a] - sum[a] * sum[a] / weight;
        box.error += spread;
        if (spread > widest) {
            widest = spread;
            box.axis = a;
        }
    }
    // A single entry has nothing to split, so its error is zeroed; the median cut never picks it,
    // and rounding cannot leave a tiny positive value behind.
    if (box.end - box.begin < 2) {
        box.error = 0;
    }
}

// Splits the box along its widest axis where the two halves' errors along it sum least.
std::size_t BestSplit(const std::vector<Point>& points, std::vector<std::size_t>& order,
                      const Box& box) {
    // Ties are broken by entry index, so the sort, and with it the palette, is the same on every
    // run.
    const int axis = box.axis;
    std::sort(order.begin() + std::ptrdiff_t(box.begin), order.begin() + std::ptrdiff_t(box.end),
              [&](std::size_t a, std::size_t b) {
                  return points[a].mean[axis] < points[b].mean[axis] ||
                         (points[a].mean[axis] == points[b].mean[axis] && a < b);
              });
    double totalW = 0, totalS = 0, totalQ = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        const Point& p = points[order[i]];
        totalW += p.weight;
        totalS += p.weight * p.mean[axis];
        totalQ += p.weight * p.mean[axis] * p.mean[axis];
    }
    double w = 0, s = 0, q = 0;
    double best = -1;
    // Only boxes with more than one entry reach here, so the loop below runs at least once and
    // replaces this default.
    std::size_t split = box.begin + 1;
    // Prefix sums make each candidate split O(1). The split i + 1 always leaves at least one entry
    // on each side.
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
        const Point& p = points[order[i]];
        w += p.weight;
        s += p.weight * p.mean[axis];
        q += p.weight * p.mean[axis] * p.mean[axis];
        const double left = q - s * s / w;
        const double rightW = totalW - w;
        const double rightS = totalS - s;
        const double right = (totalQ - q) - rightS * rightS / rightW;
        const double error = left + right;
        if (best < 0 || error < best) {
            best = error;
            split = i + 1;
        }
    }
    return split;
}

// Rounds the weighted mean half up, then snaps each channel to its nearest shown level. For
// example, 100.4 rounds to 100; levels 12 and 13 show as 99 and 107, so 100 becomes 12.
std::uint16_t RoundedMean(const std::array<double, 3>& sum, double weight) {
    return NearestGbaColor(
        {int(sum[0] / weight + 0.5), int(sum[1] / weight + 0.5), int(sum[2] / weight + 0.5)});
}

// The nearest colour to `color` on the grid that is neither excluded nor taken.
std::uint16_t FreeNeighbour(std::uint16_t color, std::optional<std::uint16_t> excluded,
                            const std::unordered_set<std::uint16_t>& taken) {
    // Searches cubes of growing radius around `color` in 5-bit space. It stops at the first radius
    // that holds any free colour, and within that radius it picks the colour nearest in shown
    // 8-bit space, with ties going to the lower code.
    const Rgb shown = ShownColor(color);
    int best = -1;
    int bestDistance = 0;
    for (int radius = 1; radius < 32 && best < 0; ++radius) {
        for (int dr = -radius; dr <= radius; ++dr) {
            for (int dg = -radius; dg <= radius; ++dg) {
                for (int db = -radius; db <= radius; ++db) {
                    const int r = (color & 31) + dr, g = ((color >> 5) & 31) + dg,
                              b = ((color >> 10) & 31) + db;
                    if (r < 0 || r > 31 || g < 0 || g > 31 || b < 0 || b > 31) {
                        continue;
                    }
                    const auto candidate = static_cast<std::uint16_t>(b << 10 | g << 5 | r);
                    // A comparison with an empty optional is always false, so with nothing
                    // excluded only `taken` rules a candidate out.
                    if (candidate == excluded || taken.contains(candidate)) {
                        continue;
                    }
                    const int distance = SquaredDistance(shown, ShownColor(candidate));
                    if (best < 0 || distance < bestDistance ||
                        (distance == bestDistance && candidate < best)) {
                        best = candidate;
                        bestDistance = distance;
                    }
                }
            }
        }
    }
    return static_cast<std::uint16_t>(best);
}

std::vector<Rgb> Shown(const std::vector<std::uint16_t>& palette) {
    std::vector<Rgb> shown;
    shown.reserve(palette.size());
    for (const std::uint16_t color : palette) {
        shown.push_back(ShownColor(color));
    }
    return shown;
}

// A brute-force scan of every entry against every colour; this cost is why PolishLimit bounds the
// callers that use it.
double TotalError(const std::vector<Point>& points, const std::vector<Rgb>& shown) {
    double total = 0;
    for (const Point& point : points) {
        double best = std::numeric_limits<double>::max();
        for (const Rgb& color : shown) {
            best = std::min(best, EntryError(point, color));
        }
        total += best;
    }
    return total;
}

// A rounded mean is not always the best point of the grid for its members, once the members may
// change sides: each free entry tries the six neighbouring grid colours and keeps a move that
// lowers the whole error, until none does. Only for small problems, where this is cheap.
void PolishOnTheGrid(const std::vector<Point>& points, std::vector<std::uint16_t>& palette,
                     std::size_t locked, std::optional<std::uint16_t> excluded) {
    if (points.size() * palette.size() > PolishLimit) {
        return;
    }
    std::vector<Rgb> shown = Shown(palette);
    double error = TotalError(points, shown);
    for (int pass = 0; pass < PolishPasses; ++pass) {
        bool improved = false;
        // Entries before `locked` (black and white) are never moved.
        for (std::size_t c = locked; c < palette.size(); ++c) {
            for (const int shift : {0, 5, 10}) {
                for (const int step : {-1, 1}) {
                    // The shift picks a channel: 0 for red, 5 for green, 10 for blue. Each channel
                    // is tried one step down and one step up.
                    const int level = (palette[c] >> shift & 31) + step;
                    if (level < 0 || level > 31) {
                        continue;
                    }
                    const auto moved =
                        static_cast<std::uint16_t>((palette[c] & ~(31 << shift)) | level << shift);
                    // A move onto another entry's colour or onto the excluded colour is skipped,
                    // so the palette stays distinct.
                    if (moved == excluded ||
                        std::find(palette.begin(), palette.end(), moved) != palette.end()) {
                        continue;
                    }
                    // A rejected move restores `shown[c]`, so `shown` keeps matching `palette` for
                    // the next TotalError.
                    const Rgb before = shown[c];
                    shown[c] = ShownColor(moved);
                    const double tried = TotalError(points, shown);
                    if (tried < error) {
                        error = tried;
                        palette[c] = moved;
                        improved = true;
                    } else {
                        shown[c] = before;
                    }
                }
            }
        }
        if (!improved) {
            break;
        }
    }
}

// k-means with the centres on the grid: each round moves a centre to its members' rounded mean; a
// centre left without members, or landing on another's colour, restarts at the entry that the
// palette shows worst. The first `locked` colours stay.
void RefineOnGrid(const std::vector<Point>& points, const std::vector<std::uint16_t>& entryColor,
                  std::vector<std::uint16_t>& palette, std::size_t lockedCount,
                  std::optional<std::uint16_t> excluded) {
    // Each entry's previous nearest index. It is passed to Nearest as its second argument, clamped
    // into the palette's range, and then overwritten with this round's choice.
    std::vector<int> member(points.size(), 0);
    std::unordered_set<std::uint16_t> taken;
    for (int round = 0; round < RefinementRounds; ++round) {
        const std::vector<Rgb> shown = Shown(palette);
        const NearestColorSearch search(shown);
        std::vector<std::array<double, 3>> sums(palette.size(), std::array<double, 3>{});
        std::vector<double> weights(palette.size(), 0);
        std::size_t worst = 0;
        double worstError = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The lookup uses the rounded mean. The sums and the error below use the exact mean.
            const Rgb at{int(points[i].mean[0] + 0.5), int(points[i].mean[1] + 0.5),
                         int(points[i].mean[2] + 0.5)};
            const int nearest =
                search.Nearest(at, std::min<int>(member[i], int(palette.size()) - 1));
            member[i] = nearest;
            weights[std::size_t(nearest)] += points[i].weight;
            for (int a = 0; a < 3; ++a) {
                sums[std::size_t(nearest)][std::size_t(a)] += points[i].weight * points[i].mean[a];
            }
            // The strict comparison keeps the first entry among equally bad ones, so the restart
            // target does not depend on anything but the entry order.
            const double error = EntryError(points[i], shown[std::size_t(nearest)]);
            if (error > worstError) {
                worstError = error;
                worst = i;
            }
        }
        bool moved = false;
        taken.clear();
        std::vector<std::uint16_t> next(palette.size());
        // Locked colours go into `taken` first, so no free centre can land on black or white.
        for (std::size_t c = 0; c < lockedCount; ++c) {
            next[c] = palette[c];
            taken.insert(palette[c]);
        }
        for (std::size_t c = lockedCount; c < palette.size(); ++c) {
            // A centre with no members keeps its old colour for now; the test below then restarts
            // it.
            std::uint16_t color = weights[c] > 0 ? RoundedMean(sums[c], weights[c]) : palette[c];
            if (weights[c] == 0 || taken.contains(color) || color == excluded) {
                color = entryColor[worst];
                if (taken.contains(color) || color == excluded) {
                    color = FreeNeighbour(color, excluded, taken);
                }
                worstError = -1; // one restart per round
            }
            // Each chosen colour is reserved before the next centre is placed, so two centres
            // never end on the same colour.
            taken.insert(color);
            moved = moved || color != palette[c];
            next[c] = color;
        }
        palette = std::move(next);
        if (!moved) {
            break;
        }
    }
}

// For a small problem k-means' local optimum is worth leaving: the colour whose loss costs least
// moves to the entry shown worst, k-means and the grid polish run again, and the move stays when
// the whole error drops.
void Relocate(const std::vector<Point>& points, const std::vector<std::uint16_t>& entryColor,
              std::vector<std::uint16_t>& palette, std::size_t lockedCount,
              std::optional<std::uint16_t> excluded) {
    // With at most one free colour there is nothing to trade against, so Relocate returns.
    if (points.size() * palette.size() > PolishLimit || palette.size() <= lockedCount + 1) {
        return;
    }
    double error = TotalError(points, Shown(palette));
    for (int attempt = 0; attempt < RelocationAttempts; ++attempt) {
        const std::vector<Rgb> shown = Shown(palette);
        std::vector<double> lossIfRemoved(palette.size(), 0);
        std::size_t worst = 0;
        double worstError = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // `first` and `second` are the entry's smallest and second-smallest errors. The gap
            // between them is what the entry would lose if its nearest colour went away. For
            // example, errors 10, 40 and 90 add 30 to the nearest colour.
            double first = std::numeric_limits<double>::max(), second = first;
            std::size_t nearest = 0;
            for (std::size_t c = 0; c < shown.size(); ++c) {
                const double e = EntryError(points[i], shown[c]);
                if (e < first) {
                    second = first;
                    first = e;
                    nearest = c;
                } else if (e < second) {
                    second = e;
                }
            }
            lossIfRemoved[nearest] += second - first;
            if (first > worstError) {
                worstError = first;
                worst = i;
            }
        }
        // Only free colours compete; the search starts at the first free index.
        std::size_t leastUseful = lockedCount;
        for (std::size_t c = lockedCount; c < palette.size(); ++c) {
            if (lossIfRemoved[c] < lossIfRemoved[leastUseful]) {
                leastUseful = c;
            }
        }
        std::vector<std::uint16_t> tried = palette;
        const std::unordered_set<std::uint16_t> taken(palette.begin(), palette.end());
        // The least useful colour jumps to the worst-shown entry's exact colour, or to that
        // colour's free neighbour when the colour is taken or excluded.
        tried[leastUseful] = taken.contains(entryColor[worst]) || entryColor[worst] == excluded
                                 ? FreeNeighbour(entryColor[worst], excluded, taken)
                                 : entryColor[worst];
        RefineOnGrid(points, entryColor, tried, lockedCount, excluded);
        PolishOnTheGrid(points, tried, lockedCount, excluded);
        const double triedError = TotalError(points, Shown(tried));
        // The first attempt that fails to lower the error ends the search, and `palette` keeps the
        // last improvement.
        if (triedError >= error) {
            return;
        }
        palette = std::move(tried);
        error = triedError;
    }
}

} // namespace

std::vector<std::uint16_t> ReducePalette(std::span<const HistogramEntry> entries, int maxColors,
                                         std::optional<std::uint16_t> excluded, bool polish) {
    std::vector<std::uint16_t> palette;
    // An empty histogram, or no room for any colour, gives an empty palette.
    if (entries.empty() || maxColors < 1) {
        return palette;
    }
    std::unordered_set<std::uint16_t> taken;
    bool holdsExcluded = false;
    for (const HistogramEntry& entry : entries) {
        holdsExcluded = holdsExcluded || entry.color == excluded;
    }
    // This fast path returns the entries' own colours in entry order, with no locking and no
    // refinement.
    if (static_cast<int>(entries.size()) <= maxColors && !holdsExcluded) {
        for (const HistogramEntry& entry : entries) {
            palette.push_back(entry.color);
        }
        return palette;
    }

    std::vector<Point> points;
    points.reserve(entries.size());
    for (const HistogramEntry& entry : entries) {
        points.push_back(PointOf(entry));
    }
    // Black and white are what a viewer notices first when they drift; they stay when met exactly.
    std::vector<std::uint16_t> locked;
    for (const std::uint16_t extreme : {Black, White}) {
        const bool met = std::any_of(entries.begin(), entries.end(),
                                     [&](const HistogramEntry& e) { return e.color == extreme; });
        // The "+ 1 <" test leaves at least one colour for the median cut. For example, with
        // maxColors 2 and both extremes present, black is locked (0 + 1 < 2) but white is not (1 +
        // 1 < 2 fails).
        if (met && extreme != excluded && static_cast<int>(locked.size()) + 1 < maxColors) {
            locked.push_back(extreme);
        }
    }

    // Median cut: always split the box whose split lowers the error the most (approximated by the
    // box with the largest error).
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<Box> boxes{{0, points.size()}};
    Measure(points, order, boxes[0]);
    // This is always at least 1, because of the locking rule above.
    const int wanted = maxColors - static_cast<int>(locked.size());
    while (static_cast<int>(boxes.size()) < wanted) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.error < b.error;
        });
        // Once every box has zero error, further splits gain nothing, and the palette ends with
        // fewer than maxColors colours.
        if (widest->error <= 0) {
            break;
        }
        const std::size_t split = BestSplit(points, order, *widest);
        // The right half is appended, so the boxes, and the palette colours made from them, follow
        // the order in which the splits happened.
        Box right{split, widest->end};
        widest->end = split;
        Measure(points, order, *widest);
        Measure(points, order, right);
        boxes.push_back(right);
    }
    palette = locked;
    for (const std::uint16_t color : locked) {
        taken.insert(color);
    }
    for (const Box& box : boxes) {
        const BoxSums sums = SumBox(points, order, box);
        std::uint16_t color = RoundedMean(sums.sum, sums.weight);
        // Two boxes can round to the same grid colour, or onto black, white or the excluded
        // colour; a later box then moves to the nearest free neighbour.
        if (color == excluded || taken.contains(color)) {
            color = FreeNeighbour(color, excluded, taken);
        }
        taken.insert(color);
        palette.push_back(color);
    }

    // The exact colour of each entry, used by RefineOnGrid and Relocate when they restart a colour
    // at the worst-shown entry.
    std::vector<std::uint16_t> entryColor(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        entryColor[i] = entries[i].color;
    }
    RefineOnGrid(points, entryColor, palette, locked.size(), excluded);
    // Without `polish`, the result is the median cut refined by k-means only.
    if (polish) {
        PolishOnTheGrid(points, palette, locked.size(), excluded);
        Relocate(points, entryColor, palette, locked.size(), excluded);
    }
    return palette;
}

double PaletteError(std::span<const HistogramEntry> entries,
                    std::span<const std::uint16_t> palette) {
    // The span is copied into a vector because Shown takes a vector.
    const std::vector<Rgb> shown = Shown({palette.begin(), palette.end()});
    const NearestColorSearch search(shown);
    double total = 0;
    for (const HistogramEntry& entry : entries) {
        const Point point = PointOf(entry);
        const Rgb at{int(point.mean[0] + 0.5), int(point.mean[1] + 0.5), int(point.mean[2] + 0.5)};
        // The colour is picked by nearness to the rounded mean. The error added is measured from
        // the exact mean.
        total += EntryError(point, shown[std::size_t(search.Nearest(at))]);
    }
    return total;
}

} // namespace lumaq
