// Reading the portable anymaps PBM, PGM and PPM (P1 to P6), plain text or binary.
#pragma once

#include "picture/Picture.h"

#include <cstdint>
#include <span>

namespace lumaq {

/// The picture of a PBM, PGM or PPM file: grey repeated in red, green and blue, a set PBM bit
/// black, samples of up to 16 bits scaled to 8 as a PNG's are. Throws `Exception`: "the file ends
/// early", or a plain reason for a header that is not valid or a sample above the file's largest
/// value.
Picture ReadPortableAnymap(std::span<const std::uint8_t> file, const PictureLimits& limits);

} // namespace lumaq
