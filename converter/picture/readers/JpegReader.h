// Reading JPEG files through libjpeg (libjpeg-turbo).
#pragma once

#include "picture/Picture.h"

#include <cstdint>
#include <span>

namespace lumaq {

/// The picture of a JPEG file with libjpeg's default decompression, so its colours are those
/// djpeg gives; a grey file comes out grey in RGB. Nothing is printed: every warning libjpeg raises
/// refuses the file. Throws `Exception`: "the file ends early", "damaged picture data (<libjpeg's
/// message>)", or a plain reason for a colour space the kit does not take (CMYK).
Picture ReadJpeg(std::span<const std::uint8_t> file, const PictureLimits& limits);

} // namespace lumaq
