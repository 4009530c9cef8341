// Reading a picture file of any format that Qt's image readers know into the engine's source grid.
#include "PictureFile.h"

#include "Exception.h"
#include "GifFileCheck.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <span>

namespace lumaq {
namespace {

std::span<const std::uint8_t> AsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()),
            static_cast<std::size_t>(bytes.size())};
}

bool IsDirectFormat(const QImage& image) {
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

// The formats that Qt reads with handlers of its own, told by their first bytes. Naming them spares
// loading every image plugin of the machine only to ask each whether it knows the file, which
// costs more than converting a picture.
QByteArray BuiltInFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("BM"))
        return "bmp";
    const bool portable = bytes.size() > 2 && bytes[0] == 'P' && bytes[1] >= '1' &&
                          bytes[1] <= '6' && QChar::isSpace(bytes[2]);
    if (portable) {
        constexpr const char* Kinds[] = {"pbm", "pgm", "ppm"};
        return Kinds[(bytes[1] - '1') % 3];
    }
    return {};
}

} // namespace

LoadedPicture LoadAnyPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(file.errorString().toStdString());
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QByteArray format = BuiltInFormat(bytes);
    if (format.isEmpty())
        format = QImageReader::imageFormat(&buffer);
    // A damaged bitmap often fools the content test, so the extension still sends it to the
    // bitmap check, which gives the reason the window gives.
    const bool bitmapByName = QFileInfo(path).suffix().toLower() == QStringLiteral("bmp");
    if (format == "bmp" || (format.isEmpty() && bitmapByName))
        return LoadPictureData(bytes, QStringLiteral("bmp"));
    if (format.isEmpty())
        throw Exception("Unknown picture format");
    if (format == "gif" && !IsCompleteGifFile(AsBytes(bytes)))
        throw Exception("GIF image is not complete");
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // Colours are taken as the file holds them, as for a bitmap; no colour space is applied.
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw Exception(reader.errorString().toStdString());
    // 8-bit channels as a bitmap has them; a 16-bit channel v * 257 becomes v again. Alpha stays
    // beside the colour, not multiplied into it.
    const QImage::Format pixels =
        image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return {LoadedPicture::Kind::Bitmap, image.convertToFormat(pixels), image.width(),
            image.height()};
}

QStringList AnyPictureFormats() {
    QStringList formats;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        formats.append(QString::fromLatin1(format));
    return formats;
}

bool HasTranslucentPixels(const LoadedPicture& picture) {
    const QImage& image = picture.image;
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb =
        IsDirectFormat(image) ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        if (std::any_of(line, line + argb.width(), [](QRgb rgb) { return qAlpha(rgb) != 255; }))
            return true;
    }
    return false;
}

} // namespace lumaq
