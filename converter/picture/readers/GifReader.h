// Reading the first frame of a GIF file through giflib.
#pragma once

#include "picture/Picture.h"

#include <cstdint>
#include <span>

namespace lumaq {

/// The first frame of a GIF file at the size of its logical screen, the first image drawn at its
/// position; around it the screen is transparent when the image has a transparent colour, else the
/// background colour of the global colour table, else black. A transparent index has alpha 0.
/// The indices and the image's colour table (local or global) come with it whenever every pixel
/// has an index. Throws `Exception`: "GIF image is not complete" when the blocks or the image data
/// stop before the image is whole, or giflib's reason.
Picture ReadGif(std::span<const std::uint8_t> file, const PictureLimits& limits);

} // namespace lumaq
