// The pixels of a checked Windows bitmap: indexed, RLE, 16, 24 and 32 bits.
#include "picture/readers/BitmapDecoder.h"

#include "engine/Exception.h"
#include "picture/readers/ReaderSupport.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lumaq {
namespace {

std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    const int bits = std::popcount(mask);
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    // Same scaling: a 6-bit green mask 0x07E0 gives at most 63, which moves up 2 bits to 252.
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

std::uint32_t MaskedColor(const BitmapFormat& format, std::uint32_t pixel) {
    return PaletteEntry(static_cast<std::uint8_t>(Channel(pixel, format.masks[0])),
                        static_cast<std::uint8_t>(Channel(pixel, format.masks[1])),
                        static_cast<std::uint8_t>(Channel(pixel, format.masks[2])));
}

std::uint32_t DirectPixel(const BitmapFormat& format, const std::uint8_t* row, std::size_t x) {
    switch (format.bitCount) {
    case 16:
        return MaskedColor(format, static_cast<std::uint32_t>(row[2 * x] | row[2 * x + 1] << 8));
    case 24:
        return PaletteEntry(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    // Any other bit count is read as four little-endian bytes.
    default:
        return MaskedColor(format, static_cast<std::uint32_t>(row[4 * x]) |
                                       static_cast<std::uint32_t>(row[4 * x + 1]) << 8 |
                                       static_cast<std::uint32_t>(row[4 * x + 2]) << 16 |
                                       static_cast<std::uint32_t>(row[4 * x + 3]) << 24);
    }
}

// 1, 4 or 8 bits a pixel.
std::uint8_t StoredIndex(const BitmapFormat& format, const std::uint8_t* row, std::size_t x) {
    return PackedIndex(row, x, format.bitCount);
}

std::vector<std::uint32_t> ColorTable(const BitmapFormat& format) {
    std::vector<std::uint32_t> table;
    const std::span<const std::uint8_t> bytes = format.colorTable;
    // Entries are colorEntryBytes apart, and a trailing entry with fewer than three bytes is left
    // out, so the table may be shorter than the file's colour count.
    for (std::size_t at = 0; at + 3 <= bytes.size(); at += format.colorEntryBytes)
        table.push_back(PaletteEntry(bytes[at + 2], bytes[at + 1], bytes[at]));
    return table;
}

// Fills `indices`, row 0 at the top, from the stored rows or the RLE records.
void ReadIndices(const BitmapFormat& format, std::vector<std::uint8_t>& indices) {
    const auto width = static_cast<std::size_t>(format.width);
    if (format.encoding == BitmapFormat::Encoding::Rle8 ||
        format.encoding == BitmapFormat::Encoding::Rle4) {
        // The records count rows from the bottom; skipped pixels keep index 0.
        std::vector<std::uint8_t> bottomUp(indices.size(), 0);
        WalkRleRecords(format, bottomUp);
        // Row y of the records is row height - 1 - y of the picture: with 3 rows, the first record
        // row lands at the bottom, index 2.
        for (int y = 0; y < format.height; ++y) {
            const auto from =
                bottomUp.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width);
            std::copy(from, from + static_cast<std::ptrdiff_t>(width),
                      indices.begin() +
                          static_cast<std::ptrdiff_t>(
                              static_cast<std::size_t>(format.height - 1 - y) * width));
        }
        return;
    }
    for (int row = 0; row < format.height; ++row) {
        const std::uint8_t* data =
            format.pixelData.data() + static_cast<std::size_t>(row) * format.rowBytes;
        // Bottom-up storage sends stored row 0 to the last picture row.
        const auto y = static_cast<std::size_t>(format.topDown ? row : format.height - 1 - row);
        for (std::size_t x = 0; x < width; ++x)
            indices[y * width + x] = StoredIndex(format, data, x);
    }
}

void DecodeIndexed(const BitmapFormat& format, Picture& picture) {
    // The palette is the table as read, so its size can fall below 2^bitCount and leave indices
    // past its end.
    picture.palette = ColorTable(format);
    picture.indexBits = format.bitCount;
    picture.indices.assign(PixelCount(picture), 0);
    ReadIndices(format, picture.indices);
    std::size_t outside = 0;
    std::uint8_t* out = picture.rgba.data();
    for (const std::uint8_t index : picture.indices) {
        // An index at or past the palette's size is black and counted: a 4-bit bitmap with a
        // 10-entry table shows index 12 as black.
        const bool inside = index < picture.palette.size();
        outside += inside ? 0 : 1;
        PutEntry(out, inside ? picture.palette[index] : PaletteEntry(0, 0, 0));
        out += 4;
    }
    // Adds at most one warning sentence, singular or plural by the count.
    if (outside == 1)
        picture.warnings.push_back("1 pixel lies outside the colour table and is black");
    else if (outside > 1)
        picture.warnings.push_back(std::to_string(outside) +
                                   " pixels lie outside the colour table and are black");
}

void DecodeDirect(const BitmapFormat& format, Picture& picture) {
    const auto width = static_cast<std::size_t>(format.width);
    // Each stored row starts rowBytes after the one before, a step that includes the row's
    // padding.
    for (int row = 0; row < format.height; ++row) {
        const std::uint8_t* data =
            format.pixelData.data() + static_cast<std::size_t>(row) * format.rowBytes;
        const auto y = static_cast<std::size_t>(format.topDown ? row : format.height - 1 - row);
        // Output rows are width * 4 bytes with no padding, unlike the stored rows.
        std::uint8_t* out = picture.rgba.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x, out += 4)
            PutEntry(out, DirectPixel(format, data, x));
    }
}

} // namespace

Picture DecodeBitmap(const BitmapFormat& format) {
    Picture picture = SizedPicture(format.width, format.height);
    // Sized to four bytes a pixel and zeroed before either decoder writes.
    picture.rgba.assign(PixelCount(picture) * 4, 0);
    // Up to 8 bits a pixel, the stored values are palette indices; wider pixels carry their
    // colour.
    if (format.bitCount <= 8)
        DecodeIndexed(format, picture);
    else
        DecodeDirect(format, picture);
    return picture;
}

Picture ReadBitmap(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    const std::optional<BitmapFormat> format = ReadBitmapFormat(file);
    // Every file that ReadBitmapFormat refuses gets this one message, whatever its fault.
    if (!format)
        throw Exception("Bitmap image is not valid");
    // Its size alone may refuse the picture: its pixels are not decoded, however small the RLE
    // file that declares it.
    if (!WithinLimits(format->width, format->height, limits))
        return SizedPicture(format->width, format->height);
    return DecodeBitmap(*format);
}

} // namespace lumaq
