// A Windows bitmap's header, colour table and pixel data checked against each other.
#include "picture/readers/BitmapFileCheck.h"

#include "engine/LittleEndian.h"

#include <cstdint>
#include <limits>

namespace lumaq {
namespace {

// The file header is 14 bytes, with the data offset at bytes 10 to 13; the next header's size
// field follows it.
constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
/// Where the channel masks of 16 and 32 bits a pixel begin: right after the 40-byte header,
/// inside the longer headers and in front of the pixel data of the 40-byte one.
constexpr std::size_t MasksAt = FileHeaderSize + InfoHeaderSize;
constexpr std::size_t MasksBytes = 12;

constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitfields = 3;

// The little-endian field at `at` of `b`.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    // No bounds check: each caller first makes sure the file holds the field.
    return LoadHalfword(b.data() + at);
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return LoadWord(b.data() + at);
}

// 64-bit sizes let a negative height be negated without overflow; a 12-byte header leaves
// compression at BiRgb and colorsUsed at 0.
struct BitmapHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; ///< negative for rows stored top-down
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = BiRgb;
    std::uint32_t colorsUsed = 0;
};

// False unless the file starts with 'BM', the header size is 12, 40, 52, 56, 108 or 124, and the
// whole header is present.
bool ReadHeader(std::span<const std::uint8_t> file, BitmapHeader& h) {
    if (file.size() < FileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M')
        return false;
    h.headerSize = U32(file, FileHeaderSize);
    const std::size_t at = FileHeaderSize + 4;
    if (h.headerSize == CoreHeaderSize) {
        if (file.size() < FileHeaderSize + CoreHeaderSize)
            return false;
        h.width = U16(file, at);
        h.height = U16(file, at + 2);
        h.planes = U16(file, at + 4);
        h.bitCount = U16(file, at + 6);
        return true;
    }
    if (h.headerSize != InfoHeaderSize && h.headerSize != 52 && h.headerSize != 56 &&
        h.headerSize != 108 && h.headerSize != 124)
        return false;
    if (file.size() < FileHeaderSize + h.headerSize)
        return false;
    // Read as int32 and widened, so a stored 0xFFFFFF9C gives -100, a top-down picture of 100
    // rows.
    h.width = static_cast<std::int32_t>(U32(file, at));
    h.height = static_cast<std::int32_t>(U32(file, at + 4));
    h.planes = U16(file, at + 8);
    h.bitCount = U16(file, at + 10);
    h.compression = U32(file, at + 12);
    h.colorsUsed = U32(file, at + 28);
    return true;
}

// RLE is allowed only at its own depth and for bottom-up rows, so a negative height with RLE is
// refused.
bool CompressionFits(const BitmapHeader& h) {
    switch (h.compression) {
    case BiRgb:
        return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 ||
               h.bitCount == 24 || h.bitCount == 32;
    case BiRle8:
        return h.bitCount == 8 && h.height > 0;
    case BiRle4:
        return h.bitCount == 4 && h.height > 0;
    case BiBitfields:
        return h.bitCount == 16 || h.bitCount == 32;
    default:
        return false;
    }
}

bool MasksFit(const std::array<std::uint32_t, 3>& masks, std::uint32_t bitCount) {
    for (const std::uint32_t mask : masks) {
        // Two's complement isolates the lowest set bit. For 0x03E0 it is 0x0020, and the sum
        // 0x0400 shares no bit with the mask. For 0x0500 the sum 0x0600 still shares 0x0400, so
        // that mask fails.
        const std::uint32_t lowestBit = mask & (~mask + 1);
        // Adding the lowest set bit carries through a contiguous run and clears it whole.
        if (mask == 0 || ((mask + lowestBit) & mask) != 0 || (bitCount == 16 && mask > 0xFFFF))
            return false;
    }
    return (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0;
}

// Without bitfields the masks give 5 bits a channel at 16 bits a pixel, and 8 at 32 bits with the
// top byte unused.
std::array<std::uint32_t, 3> DefaultMasks(std::uint32_t bitCount) {
    if (bitCount == 16)
        return {0x7C00, 0x03E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

BitmapFormat::Encoding EncodingOf(std::uint32_t compression) {
    switch (compression) {
    case BiRle8:
        return BitmapFormat::Encoding::Rle8;
    case BiRle4:
        return BitmapFormat::Encoding::Rle4;
    case BiBitfields:
        return BitmapFormat::Encoding::Bitfields;
    default:
        return BitmapFormat::Encoding::Rgb;
    }
}

} // namespace

// `ReadBitmapFormat` calls this with empty `indices` only to prove the records stay inside the
// picture; filling a buffer runs the same checks.
bool WalkRleRecords(const BitmapFormat& format, std::span<std::uint8_t> indices) {
    const bool fourBit = format.encoding == BitmapFormat::Encoding::Rle4;
    const std::span<const std::uint8_t> data = format.pixelData;
    const std::int64_t width = format.width;
    const std::int64_t height = format.height;
    // Every call follows a check that keeps x below width and y below height, so y * width + x
    // lies inside `indices`.
    const auto put = [&](std::int64_t x, std::int64_t y, std::uint32_t index) {
        if (!indices.empty())
            indices[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(index);
    };
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t at = 0;
    while (at + 2 <= data.size()) {
        const std::uint32_t first = data[at];
        const std::uint32_t second = data[at + 1];
        at += 2;
        if (first > 0) { // encoded run: one index, or two alternating nibbles
            // A run may end exactly at the right edge: at width 10 and x 8, a run of 2 passes and
            // a run of 3 is refused.
            if (y >= height || x + first > width)
                return false;
            for (std::uint32_t i = 0; i < first; ++i)
                put(x + i, y, fourBit ? (i % 2 == 0 ? second >> 4 : second & 0xF) : second);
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
            x += data[at];
            y += data[at + 1];
            at += 2;
            // A delta may stop exactly at the right edge or one row past the last; any write from
            // there is refused.
            if (x > width || y > height)
                return false;
        } else { // absolute run, padded to a 16-bit boundary
            const std::size_t bytes = fourBit ? (second + 1) / 2 : second;
            if (y >= height || x + second > width || at + bytes > data.size())
                return false;
            for (std::uint32_t i = 0; i < second; ++i) {
                const std::uint32_t byte = data[at + (fourBit ? i / 2 : i)];
                put(x + i, y, fourBit ? (i % 2 == 0 ? byte >> 4 : byte & 0xF) : byte);
            }
            x += second;
            // Absolute data is padded to an even byte count: 5 RLE4 pixels take 3 bytes and
            // advance 4.
            at += bytes + (bytes & 1);
        }
    }
    // Data that stops without an end-of-bitmap record is whole only if every row was decoded.
    return y >= height;
}

// Each check returns nothing before the next reads further: header, sizes and depth, colour table,
// data offset, masks, then the pixel data's extent.
std::optional<BitmapFormat> ReadBitmapFormat(std::span<const std::uint8_t> file) {
    BitmapHeader h;
    if (!ReadHeader(file, h))
        return std::nullopt;
    // The lowest height has no positive counterpart in an int.
    if (h.width <= 0 || h.height == 0 || h.height == std::numeric_limits<std::int32_t>::min() ||
        h.planes != 1 || !CompressionFits(h))
        return std::nullopt;

    BitmapFormat format;
    format.width = static_cast<int>(h.width);
    format.height = static_cast<int>(h.height < 0 ? -h.height : h.height);
    format.topDown = h.height < 0;
    format.bitCount = static_cast<int>(h.bitCount);
    format.encoding = EncodingOf(h.compression);
    format.colorEntryBytes = h.headerSize == CoreHeaderSize ? 3 : 4;

    std::uint64_t tableBytes = 0;
    if (h.bitCount <= 8) {
        // A colour count of 0 asks for the full table, and a count above the depth's maximum is
        // refused. At 4 bits with count 0 the table has 16 entries of 4 bytes, 64 bytes.
        const std::uint64_t maxColors = 1u << h.bitCount;
        const std::uint64_t colors = h.colorsUsed ? h.colorsUsed : maxColors;
        if (colors > maxColors)
            return std::nullopt;
        tableBytes = colors * format.colorEntryBytes;
    } else if (h.compression == BiBitfields && h.headerSize == InfoHeaderSize) {
        tableBytes = MasksBytes;
    }

    const std::uint64_t tableAt = FileHeaderSize + h.headerSize;
    const std::uint64_t dataOffset = U32(file, 10);
    // The pixel data must start after the colour table or masks and no later than the end of the
    // file.
    if (dataOffset < tableAt + tableBytes || dataOffset > file.size())
        return std::nullopt;
    if (h.bitCount <= 8)
        format.colorTable =
            file.subspan(static_cast<std::size_t>(tableAt), static_cast<std::size_t>(tableBytes));
    if (h.bitCount == 16 || h.bitCount == 32) {
        format.masks = DefaultMasks(h.bitCount);
        if (h.compression == BiBitfields) {
            // The masks are read from the 12 bytes after the 40-byte header. These lie inside the
            // header when it is longer, else inside the room checked against the data offset.
            format.masks = {U32(file, MasksAt), U32(file, MasksAt + 4), U32(file, MasksAt + 8)};
            if (!MasksFit(format.masks, h.bitCount))
                return std::nullopt;
        }
    }
    format.pixelData = file.subspan(static_cast<std::size_t>(dataOffset));

    if (format.encoding == BitmapFormat::Encoding::Rle8 ||
        format.encoding == BitmapFormat::Encoding::Rle4)
        return WalkRleRecords(format, {}) ? std::optional(format) : std::nullopt;

    // Rows are padded to whole 32-bit words: width 3 at 24 bits gives 72 bits, and (72 + 31) / 32
    // = 3 words, 12 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(h.width) * h.bitCount + 31) / 32 * 4;
    // Every row must be present; bytes after the last row are allowed.
    if (stride * static_cast<std::uint64_t>(format.height) > format.pixelData.size())
        return std::nullopt;
    format.rowBytes = static_cast<std::size_t>(stride);
    return format;
}

bool IsCompleteBitmapFile(std::span<const std::uint8_t> file) {
    return ReadBitmapFormat(file).has_value();
}

} // namespace lumaq
