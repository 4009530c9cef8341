// libFuzzer target: any bytes read by every plain picture reader and as the files the window opens,
// and captured the way the converter captures them.
#include "engine/Exception.h"
#include "engine/GbaFormats.h"
#include "picture/PictureCapture.h"
#include "picture/PictureFile.h"
#include "picture/readers/BitmapFileCheck.h"
#include "window/PictureLoader.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

using Cells = std::array<std::uint32_t, lumaq::GridCells>;

/// A broken promise of a reader: ends the run as a finding, as a sanitizer report would.
void Require(bool holds) {
    if (!holds)
        std::abort();
}

void ReadPlain(std::span<const std::uint8_t> bytes, const char* name, Cells& cells) {
    lumaq::Picture picture;
    try {
        picture = lumaq::ReadPictureData(bytes, name, {lumaq::GridWidth, lumaq::GridHeight});
    } catch (const lumaq::Exception&) {
        return; // the one-line answer to a bad file; anything else escapes and is a finding
    }
    const bool decoded = picture.width <= lumaq::GridWidth && picture.height <= lumaq::GridHeight;
    Require(picture.width > 0 && picture.height > 0);
    Require(picture.Decoded() == decoded);
    const auto pixels = static_cast<std::size_t>(picture.width) * picture.height;
    Require(!decoded || picture.rgba.size() == pixels * 4);
    Require(picture.indices.empty() || picture.indices.size() == pixels);
    lumaq::CapturePixels(picture, cells);
    lumaq::HasTranslucentPixels(picture);
}

void ReadAs(const QByteArray& bytes, const char* extension, Cells& cells) {
    lumaq::LoadedPicture picture;
    try {
        picture = lumaq::LoadPictureData(bytes, QString::fromLatin1(extension));
    } catch (const lumaq::Exception&) {
        return;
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
    static auto cells = std::make_unique<Cells>();
    const std::span<const std::uint8_t> bytes(data, size);
    // The name matters only to a file that no reader recognises by its content.
    ReadPlain(bytes, "picture.bmp", *cells);
    ReadPlain(bytes, "picture", *cells);

    const QByteArray copy(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const char* extension : {"bmp", "ico", "wmf"})
        ReadAs(copy, extension, *cells);

    // The check and the reader agree: a bitmap is read exactly when the check accepts it.
    bool read = true;
    try {
        lumaq::ReadBitmapData(bytes, {lumaq::GridWidth, lumaq::GridHeight});
    } catch (const lumaq::Exception&) {
        read = false;
    }
    Require(read == lumaq::IsCompleteBitmapFile(bytes));
    return 0;
}
