// Reading a picture file of any format that Qt's image readers know into the engine's source grid.
#pragma once

#include "GbaFormats.h"
#include "PictureLoader.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace lumaq {

/// Reads a picture recognised by its content; the extension decides only for a file that no
/// reader recognises. A Windows bitmap takes the window's way (`LoadPictureData`), header check
/// included. The result is a bitmap with 8-bit channels, alpha kept beside the colour. Throws
/// `Exception` with the system's reason when the file cannot be read ("No such file or
/// directory"), "Bitmap image is not valid", "GIF image is not complete", "Unknown picture
/// format" or the image reader's own reason.
LoadedPicture LoadAnyPicture(const QString& path);

/// The formats `LoadAnyPicture` reads, as Qt's readers name them ("bmp", "png", ...).
QStringList AnyPictureFormats();

/// True when some pixel of the picture is not fully opaque.
bool HasTranslucentPixels(const LoadedPicture& picture);

} // namespace lumaq
