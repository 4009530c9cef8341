// Bitmap files written byte by byte for the picture tests and the fuzz target's seed corpus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gbakit::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

/// The colour the tests paint pixel (x, y) with, as 0x00BBGGRR.
inline std::uint32_t Pattern(int x, int y) {
    return static_cast<std::uint32_t>((x * 7) & 0xFF) | ((y * 13) & 0xFF) << 8 |
           ((x + y) & 0xFF) << 16;
}

/// Colour table entry i of the paletted fixtures; entry 0 is no black, so that it cannot be
/// mistaken for memory that was merely cleared.
inline std::uint32_t PaletteColor(int i) {
    return Pattern(i * 3 + 5, i * 5 + 9);
}

inline int PaletteIndex(int x, int y, int bitCount) {
    return (x + 2 * y) % (1 << bitCount);
}

struct BitmapLayout {
    int width;
    int height;
    int bitCount; ///< 1, 4, 8 (palette of PaletteColor by index), 16, 24 or 32
    bool topDown = false;
    int headerSize = 40; ///< 12 (the oldest bitmaps), 40, 52, 56, 108 or 124
    /// Red, green and blue masks of 16 or 32 bits, stored as bit fields; none: the plain layout.
    std::array<std::uint32_t, 3> masks{};
};

/// The masks a reader applies to `s`: its own, or those of the plain 5-5-5 and 8-8-8 layouts.
inline std::array<std::uint32_t, 3> EffectiveMasks(const BitmapLayout& s) {
    if (s.masks[0] != 0)
        return s.masks;
    if (s.bitCount == 16)
        return {0x7C00, 0x03E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

inline int LowestBit(std::uint32_t mask) {
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    return shift;
}

inline int BitsIn(std::uint32_t mask) {
    int bits = 0;
    for (; mask != 0; mask &= mask - 1)
        ++bits;
    return bits;
}

/// An 8-bit channel stored in `mask`: its top bits in a narrower field; in a wider one the
/// channel followed by set bits, which a reader must not let into the 8 bits it reads.
inline std::uint32_t StoreChannel(std::uint32_t c, std::uint32_t mask) {
    const int bits = BitsIn(mask);
    const std::uint32_t field =
        bits >= 8 ? c << (bits - 8) | ((1u << (bits - 8)) - 1) : c >> (8 - bits);
    return field << LowestBit(mask);
}

/// A complete uncompressed bitmap file; its expected pixels are given by `ExpectedPixel`.
/// Bits outside the masks are set, for a reader to ignore.
inline Bytes MakeBitmap(const BitmapLayout& s) {
    const bool core = s.headerSize == 12;
    const bool bitfields = s.masks[0] != 0;
    const std::size_t colors = s.bitCount <= 8 ? std::size_t{1} << s.bitCount : 0;
    const std::size_t table = colors * (core ? 3 : 4) + (bitfields && s.headerSize == 40 ? 12 : 0);
    const std::size_t stride = (static_cast<std::size_t>(s.width) * s.bitCount + 31) / 32 * 4;
    const std::size_t offset = 14 + s.headerSize + table;
    Bytes b(offset + stride * s.height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, static_cast<std::uint32_t>(s.headerSize));
    if (core) {
        Put16(b, 18, s.width);
        Put16(b, 20, s.height);
        Put16(b, 22, 1);
        Put16(b, 24, s.bitCount);
    } else {
        Put32(b, 18, s.width);
        Put32(b, 22, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height));
        Put16(b, 26, 1);
        Put16(b, 28, s.bitCount);
        if (bitfields) {
            Put32(b, 30, 3);
            for (std::size_t i = 0; i < 3; ++i)
                Put32(b, 54 + 4 * i, s.masks[i]);
        }
    }
    for (std::size_t i = 0; i < colors; ++i) {
        const std::uint32_t c = PaletteColor(static_cast<int>(i));
        const std::size_t at = 14 + s.headerSize + i * (core ? 3 : 4);
        b[at] = (c >> 16) & 0xFF; // blue, green, red
        b[at + 1] = (c >> 8) & 0xFF;
        b[at + 2] = c & 0xFF;
    }
    const std::array<std::uint32_t, 3> masks = EffectiveMasks(s);
    const std::uint32_t unused =
        ~(masks[0] | masks[1] | masks[2]) & (s.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu);
    for (int y = 0; y < s.height; ++y) {
        const std::size_t row = offset + stride * (s.topDown ? y : s.height - 1 - y);
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t c = Pattern(x, y);
            const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, bl = (c >> 16) & 0xFF;
            const std::uint32_t packed = StoreChannel(r, masks[0]) | StoreChannel(g, masks[1]) |
                                         StoreChannel(bl, masks[2]) | unused;
            switch (s.bitCount) {
            case 16:
                Put16(b, row + 2 * x, packed);
                break;
            case 24:
                b[row + 3 * x] = bl;
                b[row + 3 * x + 1] = g;
                b[row + 3 * x + 2] = r;
                break;
            case 32:
                Put32(b, row + 4 * x, packed);
                break;
            default: {
                const int bit = x * s.bitCount;
                const int shift = 8 - s.bitCount - bit % 8;
                b[row + bit / 8] |=
                    static_cast<std::uint8_t>(PaletteIndex(x, y, s.bitCount) << shift);
            }
            }
        }
    }
    return b;
}

/// What a reader must give for pixel (x, y) of `MakeBitmap(s)`: the top 8 bits of each channel
/// mask, a narrower channel's bits moved up with zeros below.
inline std::uint32_t ExpectedPixel(const BitmapLayout& s, int x, int y) {
    if (s.bitCount <= 8)
        return PaletteColor(PaletteIndex(x, y, s.bitCount));
    const std::uint32_t c = Pattern(x, y);
    if (s.bitCount == 24)
        return c;
    std::uint32_t expected = 0;
    const std::array<std::uint32_t, 3> masks = EffectiveMasks(s);
    for (int i = 0; i < 3; ++i) {
        const int bits = BitsIn(masks[i]);
        const std::uint32_t keep = bits >= 8 ? 0xFF : 0xFF << (8 - bits) & 0xFF;
        expected |= ((c >> (8 * i)) & keep) << (8 * i);
    }
    return expected;
}

/// An RLE8 (`bitCount` 8) or RLE4 (`bitCount` 4) bitmap of the given records, with a full
/// colour table of PaletteColor(i).
inline Bytes MakeRle(int bitCount, int width, int height, const Bytes& records) {
    const std::size_t colors = std::size_t{1} << bitCount;
    const std::size_t offset = 14 + 40 + colors * 4;
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, width);
    Put32(b, 22, height);
    Put16(b, 26, 1);
    Put16(b, 28, bitCount);
    Put32(b, 30, bitCount == 8 ? 1 : 2);
    for (std::size_t i = 0; i < colors; ++i) {
        const std::uint32_t c = PaletteColor(static_cast<int>(i));
        b[54 + 4 * i] = (c >> 16) & 0xFF;
        b[54 + 4 * i + 1] = (c >> 8) & 0xFF;
        b[54 + 4 * i + 2] = c & 0xFF;
    }
    b.insert(b.end(), records.begin(), records.end());
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

/// Four rows of width 4: each row one run of 4 pixels of entry (row + 1), rows bottom-up.
inline Bytes GoodRle(bool endMarker = true) {
    Bytes r{4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 4, 4, 0, 0, 0, 1};
    if (!endMarker)
        r.resize(r.size() - 2);
    return r;
}

} // namespace gbakit::test
