// Each pixel of a picture given the nearest colour of its palette, plainly or dithered.
#pragma once

#include "engine/quantize/ShownColor.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lumaq {

enum class Dithering {
    None,
    /// A 4x4 Bayer matrix spanning one step of the 15-bit grid: the same pixel gets the same
    /// offset in every frame, and tiles of one flat colour stay alike, so they still deduplicate.
    Ordered,
    /// Floyd-Steinberg error diffusion in serpentine order, in the 8-bit RGB the palette is
    /// chosen in, the carried error bounded, and no pixel shown by an entry much farther from its
    /// own colour than its nearest one, nor one that looks like another colour (CIEDE2000 over
    /// `FarOffDifference`) unless the nearest already does (no specks of another hue).
    Diffuse,
};

/// For every pixel, the index in its own palette (`palettes[paletteOfPixel[i]]`, or
/// `palettes[0]` for all when `paletteOfPixel` is empty) of the colour that shows it best,
/// with `dithering`. Transparent pixels get 0 and take no part in the diffusion. Every palette
/// must hold at least one colour. The same input always gives the same indices.
std::vector<std::uint8_t> MapToPalettes(const RgbPicture& picture,
                                        std::span<const std::vector<std::uint16_t>> palettes,
                                        std::span<const std::uint8_t> paletteOfPixel,
                                        Dithering dithering);

/// The peak signal-to-noise ratio, in dB, of `shown` (15-bit colours as the console shows them)
/// against the opaque pixels of `picture`: 10 log10(255^2 / mean squared channel error). An exact
/// picture scores 99.
double Psnr(const RgbPicture& picture, std::span<const std::uint16_t> shown);

} // namespace lumaq
