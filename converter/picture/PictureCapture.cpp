// A plain picture's pixels into the engine's column-by-column source grid.
#include "picture/PictureCapture.h"

#include <algorithm>

namespace lumaq {

void CapturePixels(const Picture& picture, std::array<std::uint32_t, GridCells>& cells) {
    // Cells outside the picture, and all cells of a picture that was never decoded, keep
    // 0xFFFFFFFF.
    cells.fill(0xFFFFFFFFu);
    if (!picture.Decoded())
        return;
    const int width = std::min(picture.width, GridWidth);
    const int height = std::min(picture.height, GridHeight);
    // A picture larger than the grid is cropped, but each row still advances by the picture's full
    // width.
    const auto stride = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixel = picture.rgba.data() + static_cast<std::size_t>(y) * stride;
        // Red goes to the low byte and blue to bits 16 to 23; alpha is dropped.
        for (int x = 0; x < width; ++x, pixel += 4)
            cells[static_cast<std::size_t>(CellIndex(x, y))] =
                static_cast<std::uint32_t>(pixel[0]) | static_cast<std::uint32_t>(pixel[1]) << 8 |
                static_cast<std::uint32_t>(pixel[2]) << 16;
    }
}

bool HasTranslucentPixels(const Picture& picture) {
    // Alpha is every fourth byte from offset 3; an undecoded picture has none, so the result is
    // false.
    for (std::size_t at = 3; at < picture.rgba.size(); at += 4)
        if (picture.rgba[at] != 255)
            return true;
    return false;
}

} // namespace lumaq
