// One palette for several pictures of a run: made from all their colours before any converts.
#pragma once

#include "Options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumaqc {

/// The palette every picture of a `--shared-palette` run is indexed into.
struct SharedPalette {
    std::vector<std::uint16_t> colors; ///< GBA colours; at 8bpp entry 0 the transparent one
    /// Every picture is indexed with this same palette in its file: each keeps its own indices.
    bool fromFiles = false;
};

/// The shared palette of `inputs` as `options` convert them (Mode 4 or 8bpp tiles): the pictures'
/// own palette when every one has the same and the options keep it, else every colour they show
/// in ascending order (for tiles after index 0, the `--transparent` colour or the first picture's
/// top-left pixel's). Inputs that cannot be read are left out (their conversion reports them).
/// Throws `std::runtime_error` with a one-line reason when the colours pass 256.
SharedPalette MakeSharedPalette(const Options& options, const std::vector<std::string>& inputs);

/// The index of every GBA colour in `palette`; -1 for colours it lacks.
std::vector<std::int16_t> EntriesOf(const std::vector<std::uint16_t>& palette);

} // namespace lumaqc
