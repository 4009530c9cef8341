// Decoding the pixels of a Windows bitmap that the header check has accepted.
#pragma once

#include "picture/Picture.h"
#include "picture/readers/BitmapFileCheck.h"

#include <cstdint>
#include <span>

namespace lumaq {

/// The pixels of `format`, every one defined and opaque: pixels that RLE data skips are colour
/// table entry 0, indices past the colour table are black (with one warning that counts them),
/// and each channel of 16 and 32 bits a pixel is the top 8 bits of its mask's bits (narrower
/// channels moved up, low bits zero). The alpha of 32-bit pixels is ignored. A file of 1 to 8
/// bits a pixel also gives its indices and its colour table as the palette.
Picture DecodeBitmap(const BitmapFormat& format);

/// Reads a whole bitmap file: the header check, then the pixels unless the picture is larger than
/// `limits`. Throws `Exception` ("Bitmap image is not valid") for any file the check refuses.
Picture ReadBitmap(std::span<const std::uint8_t> file, const PictureLimits& limits);

} // namespace lumaq
