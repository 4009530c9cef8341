// A picture as read from a file: its size, its pixels as 8-bit RGBA, and its palette when it has
// one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumaq {

/// What every reader gives, whatever the file's format.
struct Picture {
    int width = 0;  ///< as the file declares it, [1..]
    int height = 0; ///< likewise
    /// width * height pixels, row 0 at the top, 4 bytes each: red, green, blue, alpha [0..255].
    /// Empty when the picture was larger than the reader's limits, so never decoded.
    std::vector<std::uint8_t> rgba;
    /// For a file that stores palette indices (a palette PNG, a bitmap of 1 to 8 bits a pixel, a
    /// GIF): the index of every pixel, in the order of `rgba`, and the file's palette as
    /// 0xAABBGGRR entries in the file's order; both empty for other files. An index may lie past
    /// the palette only in a bitmap, where such a pixel is black in `rgba`.
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> palette;
    /// The bits of each stored index (1, 2, 4 or 8) when the file says so (PNG, BMP); 0 otherwise.
    int indexBits = 0;
    /// What the reader noticed without refusing the file, each a plain sentence without a line end
    /// ("12 pixels lie outside the colour table").
    std::vector<std::string> warnings;

    bool Decoded() const { return !rgba.empty(); }
};

/// How large a picture a reader decodes; a larger one is checked and sized but not decoded.
struct PictureLimits {
    int width = 240;
    int height = 160;
    std::int64_t pixels = 0; ///< the most pixels in all; 0 for `width` * `height`
};

/// Whether a `width` x `height` picture is within `limits`.
inline bool WithinLimits(std::int64_t width, std::int64_t height, const PictureLimits& limits) {
    return width <= limits.width && height <= limits.height &&
           (limits.pixels == 0 || width * height <= limits.pixels);
}

} // namespace lumaq
