// The check of a GIF file's block structure, before its reader fills a cut-off picture with
// background.
#pragma once

#include <cstdint>
#include <span>

namespace lumaq {

/// True when `file` is a GIF whose blocks, up to and including the whole data of its first image,
/// lie inside the file. A reader could otherwise show a picture whose data stops short as if it
/// were whole.
bool IsCompleteGifFile(std::span<const std::uint8_t> file);

} // namespace lumaq
