// Loading a picture file by its extension, and capturing its pixels into the workspace.
#pragma once

#include "GbaFormats.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

namespace lumaq {

/// A picture as the image control holds it: only a bitmap carries pixels that can be read.
struct LoadedPicture {
    enum class Kind { Bitmap, Icon, Metafile };
    Kind kind = Kind::Bitmap;
    QImage image; ///< the pixels of a bitmap or an icon; null for a metafile
    int width = 0;
    int height = 0;
};

/// Reads the whole file, choosing the reader by the extension regardless of case (bmp, ico, wmf,
/// emf). Throws `Exception` with "Cannot open file <path>", "Unknown picture file extension
/// (.<ext>)", "Bitmap image is not valid", "Icon image is not valid" or "Metafile is not valid".
LoadedPicture LoadPicture(const QString& path);

/// The bitmap path of `LoadPicture` on a file already read: the header check, then the reader.
/// Throws `Exception` ("Bitmap image is not valid").
LoadedPicture LoadBitmapBytes(const QByteArray& bytes);

/// Colour of pixel (x, y) as 0x00BBGGRR, and 0xFFFFFFFF outside the picture.
/// Throws `EInvalidOperation` ("Can only modify an image if it contains a bitmap") unless a bitmap.
std::uint32_t PixelAt(const LoadedPicture& picture, int x, int y);

/// Fills all 240 x 160 cells, column by column, through `PixelAt`; throws before writing any cell
/// when the picture is no bitmap.
void CapturePixels(const LoadedPicture& picture, std::array<std::uint32_t, GridCells>& cells);

} // namespace lumaq
