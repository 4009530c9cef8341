// Reading a picture file of any format the kit knows, told by its content, into a plain picture.
#pragma once

#include "picture/Picture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumaq {

/// No file larger than this is read: far more than any picture of the largest size the kit takes
/// can need in any format, and small enough that a device or a huge file never fills the memory.
inline constexpr std::uint64_t LargestPictureFile = 64u * 1024 * 1024;

/// Reads the picture in `path`. Anything but a regular file is refused before it is opened for
/// reading, and so is a file larger than `LargestPictureFile`. The format comes from the first
/// bytes (BMP, PNG, JPEG, GIF, PPM/PGM/PBM); the extension decides only for a file that no reader
/// recognises, so a damaged ".bmp" gets the bitmap check's "Bitmap image is not valid". A picture
/// larger than `limits` is sized from its header and not decoded. Throws `Exception` with a
/// one-line reason: the system's ("No such file or directory"), "not a regular file", "empty
/// file", "the file ends early", "Unknown picture format", "Bitmap image is not valid", "GIF
/// image is not complete", or the reader's own.
Picture ReadPictureFile(const std::string& path, const PictureLimits& limits);

/// The same for a file's whole content; `name` is the file's name, for its extension only.
Picture ReadPictureData(std::span<const std::uint8_t> bytes, const std::string& name,
                        const PictureLimits& limits);

/// The bitmap reader alone, for a caller that knows the file must be a Windows bitmap: any other
/// content is "Bitmap image is not valid".
Picture ReadBitmapData(std::span<const std::uint8_t> bytes, const PictureLimits& limits);

/// The formats the readers take, lower case, as the help text lists them ("bmp", "png", ...).
std::vector<std::string> PictureFormats();

} // namespace lumaq
