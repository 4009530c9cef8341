/*
 * Turns a bitmap that the header check has accepted into a Format_RGB32 QImage. DecodeBitmap
 * allocates the picture, then sends RLE encodings to DecodeRle, which expands the records into a
 * grid of palette indices and colours each one through TableColor. Other encodings have each
 * stored row read, and every pixel coloured through PixelOf. PixelOf chooses by bits a pixel:
 * packed indices go through the colour table, 24-bit pixels are blue, green and red bytes, and 16-
 * and 32-bit pixels are split by the three masks.
 */
#include "BitmapDecoder.h"

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace lumaq {
namespace {

QRgb TableColor(const BitmapFormat& format, std::uint32_t index) {
    // An entry is colorEntryBytes long, but only its first three bytes (blue, green, red) are
    // read; if those three bytes are not all inside the table, the result is black.
    const std::size_t at = index * format.colorEntryBytes;
    if (at + 3 > format.colorTable.size())
        return qRgb(0, 0, 0);
    return qRgb(format.colorTable[at + 2], format.colorTable[at + 1], format.colorTable[at]);
}

std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    const int bits = std::popcount(mask);
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    // Scales the masked field to 8 bits: a 5-bit mask such as 0x7C00 gives at most 31, which moves
    // up 3 bits to 248. A 10-bit field drops its low 2 bits.
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

QRgb MaskedColor(const BitmapFormat& format, std::uint32_t pixel) {
    return qRgb(static_cast<int>(Channel(pixel, format.masks[0])),
                static_cast<int>(Channel(pixel, format.masks[1])),
                static_cast<int>(Channel(pixel, format.masks[2])));
}

QRgb PixelOf(const BitmapFormat& format, const std::uint8_t* row, int x) {
    const auto at = static_cast<std::size_t>(x);
    switch (format.bitCount) {
    case 16:
        return MaskedColor(format, row[2 * at] | row[2 * at + 1] << 8);
    case 24:
        return qRgb(row[3 * at + 2], row[3 * at + 1], row[3 * at]);
    case 32:
        return MaskedColor(format, static_cast<std::uint32_t>(row[4 * at]) |
                                       static_cast<std::uint32_t>(row[4 * at + 1]) << 8 |
                                       static_cast<std::uint32_t>(row[4 * at + 2]) << 16 |
                                       static_cast<std::uint32_t>(row[4 * at + 3]) << 24);
    default: { // 1, 4 or 8 bits a pixel, the leftmost pixel in the high bits of a byte
        const std::size_t bit = at * static_cast<std::size_t>(format.bitCount);
        // The bit offset picks the byte and the shift: at 4 bits, x = 2 is bit 8, so byte 1 with
        // shift 4 (its high nibble), and x = 3 is bit 12 with shift 0.
        const int shift = 8 - format.bitCount - static_cast<int>(bit % 8);
        const std::uint32_t index = (row[bit / 8] >> shift) & ((1u << format.bitCount) - 1);
        return TableColor(format, index);
    }
    }
}

QImage DecodeRle(const BitmapFormat& format, QImage image) {
    const auto width = static_cast<std::size_t>(format.width);
    std::vector<std::uint8_t> indices(width * static_cast<std::size_t>(format.height), 0);
    if (!WalkRleRecords(format, indices))
        return QImage();
    for (int y = 0; y < format.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(format.height - 1 - y));
        for (std::size_t x = 0; x < width; ++x)
            line[x] = TableColor(format, indices[static_cast<std::size_t>(y) * width + x]);
    }
    return image;
}

} // namespace

QImage DecodeBitmap(const BitmapFormat& format) {
    QImage image(format.width, format.height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    if (format.encoding == BitmapFormat::Encoding::Rle8 ||
        format.encoding == BitmapFormat::Encoding::Rle4)
        return DecodeRle(format, std::move(image));
    for (int row = 0; row < format.height; ++row) {
        const std::uint8_t* data =
            format.pixelData.data() + static_cast<std::size_t>(row) * format.rowBytes;
        auto* line =
            reinterpret_cast<QRgb*>(image.scanLine(format.topDown ? row : format.height - 1 - row));
        for (int x = 0; x < format.width; ++x)
            line[x] = PixelOf(format, data, x);
    }
    return image;
}

} // namespace lumaq
