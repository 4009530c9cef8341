// One palette for several pictures of a run: made from all their colours before any converts.
#pragma once

#include "cli/options/Options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumaqc {

/// The palette every picture of a `--shared-palette` run is indexed into.
struct SharedPalette {
    /// GBA colours; for tiles entry 0 the transparent one, at 4bpp banks of 16 entries, each
    /// bank's entry 0 the transparent colour and its others ascending.
    std::vector<std::uint16_t> colors;
    /// Every picture is indexed with this same palette in its file: each keeps its own indices.
    bool fromFiles = false;
};

/// The shared palette of `inputs` as `options` convert them: the pictures' own palette when every
/// one has the same and the options keep it, else every colour they show in ascending order (for
/// tiles after index 0, the `--transparent` colour or else the colour pictures start from that
/// fits their tiles best, whatever the inputs' order), at
/// 4bpp the colours of all their tiles packed into as few banks as the packing finds. Inputs that
/// cannot be read, and tiles of more than 15 colours, are left out (their conversion reports
/// them). Throws `Failure` with a one-line reason when the colours pass 256 or the
/// banks 16.
SharedPalette MakeSharedPalette(const Options& options, const std::vector<std::string>& inputs);

/// Each pixel of the `width` x `height` GBA colours `colors` (row by row; `clear` marks pixels
/// that are index 0 whatever their colour) as its entry in `shared`: at 4bpp in the first bank
/// that holds all of its tile's colours. False, with the reason in `failure`, when a colour (or a
/// tile's set) is missing.
bool IndexIntoShared(const SharedPalette& shared, int bitsPerPixel,
                     const std::vector<std::uint16_t>& colors, const std::vector<bool>& clear,
                     int width, int height, std::vector<std::uint8_t>& indices,
                     std::string& failure);

} // namespace lumaqc
