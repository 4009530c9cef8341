// Loading a picture file by its extension, and capturing its pixels into the workspace.
#pragma once

#include "engine/GbaFormats.h"
#include "picture/Picture.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

namespace lumaq {

/// A picture as the image control holds it: only a bitmap carries pixels that can be read.
struct LoadedPicture {
    enum class Kind { Bitmap, Icon, Metafile };
    Kind kind = Kind::Bitmap;
    /// The pixels of a bitmap or an icon; null for a metafile, and for a bitmap wider than 240
    /// or taller than 160 pixels, which no mode takes and whose pixels are never decoded.
    QImage image;
    int width = 0;
    int height = 0;
    /// A bitmap's decoded pixels, from which they are captured; empty for the other kinds.
    Picture plain;
};

/// Reads the whole file, choosing the reader by the extension regardless of case (bmp, ico, wmf,
/// emf). Throws `Exception` with "Cannot open file <path>", "Unknown picture file extension
/// (.<ext>)", "Bitmap image is not valid", "Icon image is not valid" or "Metafile is not valid".
LoadedPicture LoadPicture(const QString& path);

/// Reads a file's whole content as `LoadPicture` reads a file whose extension is `extension`
/// (without its dot), with the same messages but the one on opening.
LoadedPicture LoadPictureData(const QByteArray& bytes, const QString& extension);

/// Colour of pixel (x, y) as 0x00BBGGRR, and 0xFFFFFFFF outside the picture's decoded pixels.
/// Throws `EInvalidOperation` ("Can only modify an image if it contains a bitmap") unless a bitmap.
std::uint32_t PixelAt(const LoadedPicture& picture, int x, int y);

/// Fills all 240 x 160 cells, column by column, with what `PixelAt` reads; throws as it does,
/// before writing any cell, when the picture is no bitmap.
void CapturePixels(const LoadedPicture& picture, std::array<std::uint32_t, GridCells>& cells);

} // namespace lumaq
