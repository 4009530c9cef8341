/*
 * Decides whether a bitmap file's headers agree with each other and with the file's length, before
 * any decoder reads it. ReadHeader takes the fields from the 12-byte core header or from one of
 * the longer info headers, and CompressionFits pairs the compression with the bit count.
 * IsCompleteBitmapFile then sizes the colour table and checks the pixel data offset. Last, it
 * either walks the RLE records through RleDecodesInside or compares the bytes of the uncompressed
 * rows with what the file holds.
 */
#include "BitmapFileCheck.h"

#include <cstdint>

namespace lumaq {
namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;

constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitfields = 3;

std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    // Little-endian: the byte at `at` is the low one.
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

struct BitmapHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; ///< negative for rows stored top-down
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = BiRgb;
    std::uint32_t colorsUsed = 0;
};

bool ReadHeader(std::span<const std::uint8_t> file, BitmapHeader& h) {
    // These 18 bytes cover the file header and the header-size field, which tells which header
    // follows.
    if (file.size() < FileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M')
        return false;
    h.headerSize = U32(file, FileHeaderSize);
    const std::size_t at = FileHeaderSize + 4;
    // The core header stores width and height as unsigned 16-bit fields, so a core bitmap is never
    // top-down.
    if (h.headerSize == CoreHeaderSize) {
        if (file.size() < FileHeaderSize + CoreHeaderSize)
            return false;
        h.width = U16(file, at);
        h.height = U16(file, at + 2);
        h.planes = U16(file, at + 4);
        h.bitCount = U16(file, at + 6);
        return true;
    }
    if (h.headerSize != 40 && h.headerSize != 52 && h.headerSize != 56 && h.headerSize != 108 &&
        h.headerSize != 124)
        return false;
    if (file.size() < FileHeaderSize + h.headerSize)
        return false;
    // Read through int32, so a negative stored height stays negative in the 64-bit field.
    h.width = static_cast<std::int32_t>(U32(file, at));
    h.height = static_cast<std::int32_t>(U32(file, at + 4));
    h.planes = U16(file, at + 8);
    h.bitCount = U16(file, at + 10);
    h.compression = U32(file, at + 12);
    // The colours-used field lies 32 bytes into the info header; `at` already starts 4 bytes in.
    h.colorsUsed = U32(file, at + 28);
    return true;
}

bool CompressionFits(const BitmapHeader& h) {
    switch (h.compression) {
    case BiRgb:
        return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 ||
               h.bitCount == 24 || h.bitCount == 32;
    case BiRle8:
        // RLE data is accepted bottom-up only, so a top-down (negative) height is refused.
        return h.bitCount == 8 && h.height > 0;
    case BiRle4:
        return h.bitCount == 4 && h.height > 0;
    case BiBitfields:
        return h.bitCount == 16 || h.bitCount == 32;
    default:
        return false;
    }
}

/// Walks the RLE records as a decoder would and refuses every record that would write outside
/// the picture, read past the data, or leave rows undecoded when the data ends.
bool RleDecodesInside(std::span<const std::uint8_t> data, const BitmapHeader& h) {
    const bool fourBit = h.compression == BiRle4;
    const std::int64_t width = h.width;
    const std::int64_t height = h.height;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t at = 0;
    while (at + 2 <= data.size()) {
        const std::uint32_t first = data[at];
        const std::uint32_t second = data[at + 1];
        at += 2;
        if (first > 0) {
            if (y >= height || x + first > width)
                return false;
            x += first;
            continue;
        }
        if (second == 0) { // end of line
            x = 0;
            ++y;
        } else if (second == 1) { // end of bitmap
            return true;
        } else if (second == 2) { // delta
            if (at + 2 > data.size())
                return false;
            // A delta may land on x == width or y == height, where nothing is written; any later
            // run from there fails the checks.
            x += data[at];
            y += data[at + 1];
            at += 2;
            if (x > width || y > height)
                return false;
        } else { // absolute run, padded to a 16-bit boundary
            const std::size_t bytes = fourBit ? (second + 1) / 2 : second;
            if (y >= height || x + second > width || at + bytes > data.size())
                return false;
            x += second;
            // Absolute data is padded to an even byte count: 3 pixels of RLE4 take 2 bytes with no
            // pad, and 5 pixels of RLE8 take 5 bytes plus 1 pad.
            at += bytes + (bytes & 1);
        }
    }
    // Data that stops without an end-of-bitmap record is whole only if every row was decoded.
    return y >= height;
}

} // namespace

bool IsCompleteBitmapFile(std::span<const std::uint8_t> file) {
    BitmapHeader h;
    if (!ReadHeader(file, h))
        return false;
    if (h.width <= 0 || h.height == 0 || h.planes != 1 || !CompressionFits(h))
        return false;

    const bool core = h.headerSize == CoreHeaderSize;
    std::uint64_t tableBytes = 0;
    if (h.bitCount <= 8) {
        // An 8-bit bitmap allows 256 colours, and a colours-used field of zero means that full
        // count.
        const std::uint64_t maxColors = 1u << h.bitCount;
        const std::uint64_t colors = h.colorsUsed ? h.colorsUsed : maxColors;
        if (colors > maxColors)
            return false;
        // Core header entries are 3 bytes, info header entries 4.
        tableBytes = colors * (core ? 3 : 4);
    } else if (h.compression == BiBitfields && h.headerSize == 40) {
        tableBytes = 12; // the three channel masks follow the short header
    }

    const std::uint64_t dataOffset = U32(file, 10);
    // The pixel data must start after the headers and colour table, and inside the file; a start
    // at the very end leaves empty data.
    if (dataOffset < FileHeaderSize + h.headerSize + tableBytes || dataOffset > file.size())
        return false;
    const auto data = file.subspan(static_cast<std::size_t>(dataOffset));

    if (h.compression == BiRle8 || h.compression == BiRle4)
        return RleDecodesInside(data, h);

    // Each row is padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, rounded up to
    // 128, so 16 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(h.width) * h.bitCount + 31) / 32 * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(h.height < 0 ? -h.height : h.height);
    return stride * rows <= data.size();
}

} // namespace lumaq
