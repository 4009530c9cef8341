// Reading a picture file of any format the kit knows, told by its content, into a plain picture.
#include "picture/PictureFile.h"

#include "engine/Exception.h"
#include "engine/PathNames.h"
#include "picture/readers/BitmapDecoder.h"
#include "picture/readers/GifReader.h"
#include "picture/readers/JpegReader.h"
#include "picture/readers/PngReader.h"
#include "picture/readers/PortableAnymapReader.h"
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

namespace lumaq {
namespace {

enum class Format { Unknown, Bitmap, Png, Jpeg, Gif, Anymap };

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

Format FormatOf(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    // Signatures are tested in this order, and the first match decides, whatever the file's
    // extension.
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n"sv))
        return Format::Png;
    if (StartsWith(bytes, "BM"sv))
        return Format::Bitmap;
    if (StartsWith(bytes, "\xFF\xD8\xFF"sv))
        return Format::Jpeg;
    if (StartsWith(bytes, "GIF87a"sv) || StartsWith(bytes, "GIF89a"sv))
        return Format::Gif;
    // An anymap starts with P, a digit from 1 to 6, then whitespace or a comment character. strchr
    // also matches the string's terminating null, hence the separate test for a zero byte.
    if (bytes.size() > 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
        std::strchr(" \t\n\r\v\f#", bytes[2]) != nullptr && bytes[2] != '\0')
        return Format::Anymap;
    return Format::Unknown;
}

bool HasBitmapExtension(const std::string& name) {
    std::string extension = FileExtension(name);
    // Only ASCII capitals are lowered, so "BMP" and "Bmp" both count.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return extension == "bmp";
}

Picture ReadFormat(Format format, std::span<const std::uint8_t> bytes, const std::string& name,
                   const PictureLimits& limits) {
    switch (format) {
    case Format::Png:
        return ReadPng(bytes, limits);
    case Format::Jpeg:
        return ReadJpeg(bytes, limits);
    case Format::Gif:
        return ReadGif(bytes, limits);
    case Format::Anymap:
        return ReadPortableAnymap(bytes, limits);
    case Format::Bitmap:
        return ReadBitmap(bytes, limits);
    case Format::Unknown:
        break;
    }
    // A damaged bitmap often loses its signature, so its extension still sends it to the bitmap
    // check, which gives the reason the window gives.
    if (HasBitmapExtension(name))
        return ReadBitmap(bytes, limits);
    // Reached only when no signature matched and the extension is not bmp.
    throw Exception("Unknown picture format");
}

[[noreturn]] void ThrowSystemError(int error) {
    throw Exception(std::strerror(error));
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    const gbakit::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        ThrowSystemError(errno);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        ThrowSystemError(errno);
    // A directory, device or FIFO is refused after fstat, so nothing is ever read from it.
    if (!S_ISREG(status.st_mode))
        throw Exception("not a regular file");
    if (status.st_size == 0)
        throw Exception("empty file");
    if (static_cast<std::uint64_t>(status.st_size) > LargestPictureFile)
        throw Exception("the file is larger than any picture the kit reads");
    // The file may grow while it is read: one byte past the limit tells that it did.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    // Reads until end of file, doubling the buffer whenever it fills. A 1000-byte file fills 1000
    // bytes, the buffer grows to 2000, the next read returns 0, and the final resize leaves 1000.
    for (;;) {
        if (filled == bytes.size()) {
            // The buffer only passes the limit at LargestPictureFile + 1 bytes, so a full buffer
            // of that size means the file grew beyond the limit.
            if (bytes.size() > LargestPictureFile)
                throw Exception("the file is larger than any picture the kit reads");
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, LargestPictureFile + 1));
        }
        const ssize_t got = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

Picture ReadPictureFile(const std::string& path, const PictureLimits& limits) {
    // The bytes live in this frame while the reader works on a span of them.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    return ReadPictureData(bytes, path, limits);
}

Picture ReadPictureData(std::span<const std::uint8_t> bytes, const std::string& name,
                        const PictureLimits& limits) {
    // Checked before detection, so an empty span never reaches a reader.
    if (bytes.empty())
        throw Exception("empty file");
    try {
        // Any allocation failure inside a reader, however deep, becomes the one-line reason the
        // caller shows.
        return ReadFormat(FormatOf(bytes), bytes, name, limits);
    } catch (const std::bad_alloc&) {
        throw Exception("not enough memory to read the picture");
    }
}

Picture ReadBitmapData(std::span<const std::uint8_t> bytes, const PictureLimits& limits) {
    try {
        return ReadBitmap(bytes, limits);
    } catch (const std::bad_alloc&) {
        // The file may be fine: the machine is short of memory, and the user is told so.
        throw Exception("not enough memory to read the picture");
    }
}

std::vector<std::string> PictureFormats() {
    // Listed in alphabetical order, with both spellings of JPEG.
    return {"bmp", "gif", "jpeg", "jpg", "pbm", "pgm", "png", "ppm"};
}

} // namespace lumaq
