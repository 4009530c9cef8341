// Reading PNG files through libspng.
#pragma once

#include "picture/Picture.h"

#include <cstdint>
#include <span>

namespace lumaq {

/// The picture of a PNG file, colours as the file stores them (no gamma, no colour space),
/// 16-bit samples rounded to 8 bits, transparency applied to alpha; a palette file also gives its
/// indices and palette. Damaged ancillary chunks are dropped; damage to the image's own chunks is
/// refused. Throws `Exception`: "the file ends early" or libspng's reason.
Picture ReadPng(std::span<const std::uint8_t> file, const PictureLimits& limits);

} // namespace lumaq
