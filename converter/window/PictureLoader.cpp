// Loading a picture file by its extension, and capturing its pixels into the workspace.
#include "window/PictureLoader.h"

#include "engine/Exception.h"
#include "engine/LittleEndian.h"
#include "engine/PathNames.h"
#include "picture/PictureCapture.h"
#include "picture/PictureFile.h"
#include "window/PictureColors.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

namespace lumaq {
namespace {

/// Windows' MulDiv: a * b / c rounded to the nearest, halves away from zero.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    const std::int64_t product = a * b;
    const std::int64_t half = std::llabs(c) / 2;
    return (product < 0) != (c < 0) ? (product - half) / c : (product + half) / c;
}

constexpr int ScreenPixelsPerInch = 96;
constexpr int HundredthMillimetresPerInch = 2540;

// The little-endian field at `at` of `b`.
std::uint32_t U16(const QByteArray& b, qsizetype at) {
    return LoadHalfword(reinterpret_cast<const std::uint8_t*>(b.constData()) + at);
}

std::uint32_t U32(const QByteArray& b, qsizetype at) {
    return LoadWord(reinterpret_cast<const std::uint8_t*>(b.constData()) + at);
}

std::int32_t I32(const QByteArray& b, qsizetype at) {
    return static_cast<std::int32_t>(U32(b, at));
}

std::int16_t I16(const QByteArray& b, qsizetype at) {
    return static_cast<std::int16_t>(U16(b, at));
}

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Cannot open file " + path.toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception("Cannot open file " + path.toStdString());
    return bytes;
}

/// Reads with the named reader only: a file is what its extension says or it is not valid.
QImage ReadForcedFormat(const QByteArray& bytes, const char* format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The plain picture's opaque pixels, as the control draws them.
QImage DisplayImage(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    if (image.isNull())
        throw Exception("Bitmap image is not valid");
    const std::uint8_t* pixel = picture.rgba.data();
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x, pixel += 4)
            line[x] = qRgb(pixel[0], pixel[1], pixel[2]);
    }
    return image;
}

LoadedPicture LoadBitmap(const QByteArray& bytes) {
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             static_cast<std::size_t>(bytes.size()));
    // No mode takes a picture larger than the grid: such a picture keeps its size, undecoded.
    const Picture picture = ReadBitmapData(file, PictureLimits{GridWidth, GridHeight});
    LoadedPicture loaded{LoadedPicture::Kind::Bitmap, QImage(), picture.width, picture.height, {}};
    if (picture.Decoded())
        loaded.image = DisplayImage(picture);
    loaded.plain = picture;
    return loaded;
}

LoadedPicture LoadIcon(const QByteArray& bytes) {
    QImage image = ReadForcedFormat(bytes, "ico");
    if (image.isNull())
        throw Exception("Icon image is not valid");
    return {LoadedPicture::Kind::Icon, image, image.width(), image.height(), {}};
}

/// An enhanced metafile's size comes from its frame, in hundredths of a millimetre.
bool ReadEnhancedMetafileSize(const QByteArray& b, LoadedPicture& picture) {
    constexpr std::uint32_t HeaderRecord = 1;
    constexpr std::uint32_t Signature = 0x464D4520; // " EMF"
    constexpr qsizetype MinimumHeader = 88;
    if (b.size() < MinimumHeader || U32(b, 0) != HeaderRecord || U32(b, 40) != Signature)
        return false;
    const std::int64_t frameWidth = std::int64_t{I32(b, 32)} - I32(b, 24);
    const std::int64_t frameHeight = std::int64_t{I32(b, 36)} - I32(b, 28);
    picture.width =
        static_cast<int>(MulDiv(frameWidth, ScreenPixelsPerInch, HundredthMillimetresPerInch));
    picture.height =
        static_cast<int>(MulDiv(frameHeight, ScreenPixelsPerInch, HundredthMillimetresPerInch));
    return true;
}

/// A Windows metafile is read only with its placeable header, which alone gives it a size.
bool ReadPlaceableMetafileSize(const QByteArray& b, LoadedPicture& picture) {
    constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
    constexpr qsizetype PlaceableHeader = 22;
    constexpr qsizetype MetaHeader = 18;
    if (b.size() < PlaceableHeader + MetaHeader || U32(b, 0) != PlaceableKey)
        return false;
    std::uint32_t checksum = 0;
    for (qsizetype at = 0; at < 20; at += 2)
        checksum ^= U16(b, at);
    const std::uint32_t inch = U16(b, 14);
    const std::uint32_t type = U16(b, PlaceableHeader);
    const std::uint32_t headerWords = U16(b, PlaceableHeader + 2);
    if (checksum != U16(b, 20) || inch == 0 || (type != 1 && type != 2) || headerWords != 9)
        return false;
    const std::int64_t width = std::int64_t{I16(b, 10)} - I16(b, 6);
    const std::int64_t height = std::int64_t{I16(b, 12)} - I16(b, 8);
    const auto toPixels = [inch](std::int64_t units) {
        return static_cast<int>(MulDiv(MulDiv(units, HundredthMillimetresPerInch, inch),
                                       ScreenPixelsPerInch, HundredthMillimetresPerInch));
    };
    picture.width = toPixels(width);
    picture.height = toPixels(height);
    return true;
}

LoadedPicture LoadMetafile(const QByteArray& bytes) {
    LoadedPicture picture{LoadedPicture::Kind::Metafile, QImage(), 0, 0, {}};
    if (!ReadEnhancedMetafileSize(bytes, picture) && !ReadPlaceableMetafileSize(bytes, picture))
        throw Exception("Metafile is not valid");
    return picture;
}

LoadedPicture::Kind KindOfExtension(const std::string& extension) {
    const QString lower = QString::fromStdString(extension).toLower();
    if (lower == "bmp")
        return LoadedPicture::Kind::Bitmap;
    if (lower == "ico")
        return LoadedPicture::Kind::Icon;
    if (lower == "wmf" || lower == "emf")
        return LoadedPicture::Kind::Metafile;
    throw Exception("Unknown picture file extension (." + extension + ")");
}

LoadedPicture ReadPictureOfKind(const QByteArray& bytes, LoadedPicture::Kind kind) {
    switch (kind) {
    case LoadedPicture::Kind::Bitmap:
        return LoadBitmap(bytes);
    case LoadedPicture::Kind::Icon:
        return LoadIcon(bytes);
    default:
        return LoadMetafile(bytes);
    }
}

// Only a bitmap's pixels can be read, as with the platform's image control.
void RequireBitmap(const LoadedPicture& picture) {
    if (picture.kind != LoadedPicture::Kind::Bitmap)
        throw EInvalidOperation("Can only modify an image if it contains a bitmap");
}

} // namespace

LoadedPicture LoadPicture(const QString& path) {
    const LoadedPicture::Kind kind = KindOfExtension(FileExtension(path.toStdString()));
    return ReadPictureOfKind(ReadWholeFile(path), kind);
}

LoadedPicture LoadPictureData(const QByteArray& bytes, const QString& extension) {
    return ReadPictureOfKind(bytes, KindOfExtension(extension.toStdString()));
}

std::uint32_t PixelAt(const LoadedPicture& picture, int x, int y) {
    RequireBitmap(picture);
    if (x < 0 || y < 0 || x >= picture.image.width() || y >= picture.image.height())
        return 0xFFFFFFFFu;
    return SourceColor(picture.image.pixel(x, y));
}

void CapturePixels(const LoadedPicture& picture, std::array<std::uint32_t, GridCells>& cells) {
    RequireBitmap(picture);
    // The shown image is drawn from these same opaque pixels, so `PixelAt` reads what they hold.
    CapturePixels(picture.plain, cells);
}

} // namespace lumaq
