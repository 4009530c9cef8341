// Source colours (0x00BBGGRR) as Qt's colours and back, and the converted preview as a Qt picture.
#pragma once

#include "engine/ConversionWorkspace.h"
#include "engine/Rgb.h"

#include <QImage>
#include <QRgb>

#include <cstdint>

namespace lumaq {

/// The source colour of a Qt pixel; its alpha is dropped.
inline std::uint32_t SourceColor(QRgb rgb) {
    return static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
           static_cast<std::uint32_t>(qBlue(rgb)) << 16;
}

/// The opaque Qt colour of a source colour; its top byte is ignored.
inline QRgb ToQRgb(std::uint32_t sourceColor) {
    const Rgb color = RgbOfBgrWord(sourceColor);
    return qRgb(color.r, color.g, color.b);
}

/// `PreviewPixels` of the last conversion as a `GBAWidth` x `GBAHeight` RGB32 picture.
QImage PreviewImage(const ConversionWorkspace& ws);

} // namespace lumaq
