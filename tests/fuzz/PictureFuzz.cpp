// libFuzzer target: any bytes read as the picture files the window opens, and captured the way it
// captures them.
#include "BitmapFileCheck.h"
#include "Exception.h"
#include "GbaFormats.h"
#include "PictureLoader.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

/// A broken promise of the loader: ends the run as a finding, as a sanitizer report would.
void Require(bool holds) {
    if (!holds)
        std::abort();
}

void ReadAs(const QByteArray& bytes, const char* extension,
            std::array<std::uint32_t, lumaq::GridCells>& cells) {
    lumaq::LoadedPicture picture;
    try {
        picture = lumaq::LoadPictureData(bytes, QString::fromLatin1(extension));
    } catch (const lumaq::Exception&) {
        return; // the one-line answer to a bad file; anything else escapes and is a finding
    }
    if (picture.kind != lumaq::LoadedPicture::Kind::Bitmap)
        return;
    const bool decoded = picture.width <= lumaq::GridWidth && picture.height <= lumaq::GridHeight;
    Require(picture.image.isNull() != decoded);
    Require(!decoded ||
            (picture.image.width() == picture.width && picture.image.height() == picture.height));
    lumaq::CapturePixels(picture, cells);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto cells = std::make_unique<std::array<std::uint32_t, lumaq::GridCells>>();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const char* extension : {"bmp", "ico", "wmf"})
        ReadAs(bytes, extension, *cells);

    // The check and the reader agree: a bitmap is read exactly when the check accepts it.
    bool read = true;
    try {
        lumaq::LoadPictureData(bytes, QStringLiteral("bmp"));
    } catch (const lumaq::Exception&) {
        read = false;
    }
    Require(read == lumaq::IsCompleteBitmapFile(std::span(data, size)));
    return 0;
}
