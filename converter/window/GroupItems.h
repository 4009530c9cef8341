// What the items of the mode and dithering radio groups stand for in the engine.
#pragma once

#include "engine/GbaFormats.h"

#include <array>

namespace lumaq {

/// The items of `GBAModeGroup` and `DitherGroup`, in the order the window lists them.
inline constexpr std::array<GbaMode, 3> ModeItems{GbaMode::Mode3, GbaMode::Mode4, GbaMode::Mode5};
inline constexpr std::array<NoiseDithering, 3> DitherItems{
    NoiseDithering::None, NoiseDithering::Smooth, NoiseDithering::Rough};

/// The mode of item `index`; with no item selected (-1) the window converts as Mode 3.
constexpr GbaMode ModeOfItem(int index) {
    return index >= 0 && index < int(ModeItems.size()) ? ModeItems[index] : GbaMode::Mode3;
}

/// The dithering of item `index`; with no item selected (-1) nothing is dithered.
constexpr NoiseDithering DitheringOfItem(int index) {
    return index >= 0 && index < int(DitherItems.size()) ? DitherItems[index]
                                                         : NoiseDithering::None;
}

template <typename Value, std::size_t Count>
constexpr int ItemIndexIn(const std::array<Value, Count>& items, Value value) {
    for (std::size_t i = 0; i < Count; ++i) {
        if (items[i] == value) {
            return int(i);
        }
    }
    return -1;
}

/// The item that stands for `mode` or `dithering`.
constexpr int ItemOf(GbaMode mode) {
    return ItemIndexIn(ModeItems, mode);
}
constexpr int ItemOf(NoiseDithering dithering) {
    return ItemIndexIn(DitherItems, dithering);
}

} // namespace lumaq
