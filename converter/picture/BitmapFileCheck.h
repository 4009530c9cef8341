// The check of a Windows bitmap file against its own header, before any reader trusts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumaq {

/// True when `file` is a Windows bitmap whose headers are consistent and whose pixel data lies
/// wholly inside the file: uncompressed rows all present, RLE data decoding inside the picture
/// without running off its end. Readers fill what a file lacks with whatever memory held, so a
/// file that fails here must never be shown or converted.
bool IsCompleteBitmapFile(std::span<const std::uint8_t> file);

} // namespace lumaq
