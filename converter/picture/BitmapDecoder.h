// Decoding the pixels of a Windows bitmap that the header check has accepted.
#pragma once

#include "BitmapFileCheck.h"

#include <QImage>

namespace lumaq {

/// The pixels of `format` as a `QImage::Format_RGB32` picture, row 0 at the top, every pixel
/// defined: pixels that RLE data skips are colour table entry 0, indices past the colour table
/// are black, and each channel of 16 and 32 bits a pixel is the top 8 bits of its mask's bits
/// (narrower channels moved up, low bits zero). The alpha of 32-bit pixels is ignored. Null only
/// when the picture cannot be allocated.
QImage DecodeBitmap(const BitmapFormat& format);

} // namespace lumaq
