// The nearest colour of a palette, found without comparing with every entry.
#pragma once

#include "engine/quantize/ShownColor.h"

#include <span>
#include <vector>

namespace lumaq {

class NearestColorSearch {
public:
    explicit NearestColorSearch(std::span<const Rgb> palette);

    /// The index of the entry nearest `color` (squared distance in 8-bit RGB; ties to the lower
    /// index only when met first). `hint` is any entry, ideally a near one: the search starts
    /// there and skips every entry that the triangle inequality rules out. The palette must not
    /// be empty.
    int Nearest(const Rgb& color, int hint = 0) const;

private:
    struct Neighbour {
        double distance;
        int index;
    };
    std::vector<Rgb> palette_;
    std::vector<std::vector<Neighbour>> neighbours_; ///< each entry's others, nearest first
};

} // namespace lumaq
