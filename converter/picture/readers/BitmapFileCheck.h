// The check of a Windows bitmap file against its own header, before any reader trusts it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace lumaq {

/// What the check learnt of a bitmap file that it accepts; the spans point into that file.
struct BitmapFormat {
    enum class Encoding { Rgb, Rle8, Rle4, Bitfields };
    int width = 0;  ///< [1..2^31-1]
    int height = 0; ///< [1..2^31-1], whichever way the rows are stored
    bool topDown = false;
    int bitCount = 0; ///< 1, 4, 8, 16, 24 or 32
    Encoding encoding = Encoding::Rgb;
    /// The colour table, blue, green, red in each entry: 3 bytes an entry in the oldest bitmaps,
    /// 4 in the others; empty above 8 bits a pixel.
    std::span<const std::uint8_t> colorTable;
    std::size_t colorEntryBytes = 4;
    /// The red, green and blue masks of 16 and 32 bits a pixel: each non-empty, contiguous,
    /// inside the pixel and apart from the others.
    std::array<std::uint32_t, 3> masks{};
    std::span<const std::uint8_t> pixelData; ///< from the data offset to the end of the file
    std::size_t rowBytes = 0; ///< of a stored row, padded to 4 bytes; uncompressed pixels only
};

/// The format of `file` when it is a Windows bitmap whose headers are consistent and whose
/// pixel data lies wholly inside the file: uncompressed rows all present, RLE data decoding
/// inside the picture without running off its end; nothing otherwise. A file refused here must
/// never be shown or converted.
std::optional<BitmapFormat> ReadBitmapFormat(std::span<const std::uint8_t> file);

/// True when `ReadBitmapFormat` accepts `file`.
bool IsCompleteBitmapFile(std::span<const std::uint8_t> file);

/// Walks the RLE records of an RLE8 or RLE4 format and, unless `indices` is empty, writes each
/// colour index they give at x + y * width, row 0 the bottom one; indices the records skip (by a
/// delta, an early end of line or of the bitmap) are left as they are. `indices` is empty or
/// holds width * height entries. False when a record would write outside the picture or read
/// past the data, or the data ends with rows undecoded.
bool WalkRleRecords(const BitmapFormat& format, std::span<std::uint8_t> indices);

} // namespace lumaq
