// A plain picture's pixels into the engine's source grid.
#pragma once

#include "engine/GbaFormats.h"
#include "picture/Picture.h"

#include <array>
#include <cstdint>

namespace lumaq {

/// Fills all 240 x 160 cells, column by column, with the source colour 0x00BBGGRR of each pixel
/// (alpha dropped), and 0xFFFFFFFF outside the picture, as the window captures a bitmap.
void CapturePixels(const Picture& picture, std::array<std::uint32_t, GridCells>& cells);

/// True when some pixel of the picture is not fully opaque.
bool HasTranslucentPixels(const Picture& picture);

} // namespace lumaq
