// Packing the tiles' colour sets into as few 4bpp palette banks as a greedy heuristic finds.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace lumaq {

/// The colours of one tile besides index 0, sorted ascending, no repeats.
using ColorSet = std::vector<std::uint16_t>;

struct BankPacking {
    std::vector<ColorSet> banks;     ///< each bank's colours, sorted ascending
    std::vector<int> bankOfSet;      ///< the bank of each input set
    std::vector<int> setOpeningBank; ///< for each bank, the input set that made it
};

/// Assigns every set to a bank holding at most `capacity` colours, each set whole in one bank.
/// Finding the fewest banks is NP-hard (bin packing with shared items), so this is greedy: the
/// sets go largest first (ties in input order), each into the bank that it grows least among those
/// it fits, else into a new bank. The same input always gives the same banks. Every set must hold
/// at most `capacity` colours. Stops as soon as a bank past `mostBanks` opens: then `banks` holds
/// `mostBanks` + 1 banks and the sets not yet placed stay in bank 0.
BankPacking PackColorSets(std::span<const ColorSet> sets, int capacity,
                          int mostBanks = std::numeric_limits<int>::max());

} // namespace lumaq
