// lumaqc's own conversion of 8-bit colours to the console's 32 levels a channel.
#pragma once

#include "cli/options/Options.h"
#include "engine/RandomSource.h"
#include "engine/quantize/ShownColor.h"
#include "picture/Picture.h"

#include <cstdint>
#include <vector>

namespace lumaqc {

/// Whether a conversion rounds each channel to the nearest level the console shows. Not for
/// --window or --color-levels truncate, nor with adjustments or `noise` (the conversion dithers
/// with noise), which keep the window's arithmetic: each channel truncated.
bool RoundsColors(const Options& options, bool noise);

/// The GBA colour of 8-bit channels [0..255]: rounded when `rounded`, else truncated.
std::uint16_t GbaColorOf(bool rounded, const lumaq::Rgb& color);

/// Every pixel of `picture`, row by row, as its GBA colour: rounded when `RoundsColors`, else with
/// the window's adjustments and, with `noise`, its noise drawn from `random` (seeded by the
/// caller). Rounded, a file of indices (as many as pixels, with a palette) is read through its
/// palette alone: its RGBA pixels may already be gone.
std::vector<std::uint16_t> PictureGbaColors(const lumaq::Picture& picture, const Options& options,
                                            bool noise, lumaq::RandomSource& random);

} // namespace lumaqc
