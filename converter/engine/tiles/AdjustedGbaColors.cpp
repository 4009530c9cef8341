// The bitmap modes' adjustments and dithering on a picture of any size, down to GBA colours.
#include "engine/tiles/AdjustedGbaColors.h"

#include "engine/ConvertPixels.h"
#include "engine/Exception.h"
#include "engine/LittleEndian.h"
#include "engine/tiles/TiledGraphics.h"

#include <memory>
#include <string>

namespace lumaq {

std::vector<std::uint16_t> AdjustedGbaColors(std::span<const std::uint32_t> source, int width,
                                             int height, std::int32_t brightness,
                                             std::int32_t contrast, std::int32_t saturation,
                                             NoiseDithering dithering, RandomSource& random) {
    if (width <= 0 || height <= 0 || width > LargestStripSide || height > LargestStripSide ||
        std::int64_t(width) * height > LargestStripPixels ||
        source.size() != static_cast<std::size_t>(width) * height) {
        throw Exception("cannot adjust a " + std::to_string(width) + "x" + std::to_string(height) +
                        " picture of " + std::to_string(source.size()) + " pixels");
    }
    auto ws = std::make_unique<ConversionWorkspace>();
    ws->Brightness = brightness;
    ws->Contrast = contrast;
    ws->Saturation = saturation;
    std::vector<std::uint16_t> out(source.size());
    for (int top = 0; top < height; top += GridHeight) {
        for (int left = 0; left < width; left += GridWidth) {
            for (int x = 0; x < GridWidth; ++x) {
                for (int y = 0; y < GridHeight; ++y) {
                    const int px = left + x;
                    const int py = top + y;
                    ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] =
                        px < width && py < height
                            ? source[static_cast<std::size_t>(py) * width + px]
                            : 0;
                }
            }
            ConvertPixels(*ws, GbaMode::Mode3, dithering, random);
            // Mode 3 data is the piece's colours row by row, two bytes each, low byte first.
            for (int y = 0; y < GridHeight && top + y < height; ++y) {
                for (int x = 0; x < GridWidth && left + x < width; ++x) {
                    const auto at = static_cast<std::size_t>(2 * (y * GridWidth + x));
                    out[static_cast<std::size_t>(top + y) * width + left + x] =
                        LoadHalfword(ws->BitmapData.data() + at);
                }
            }
        }
    }
    return out;
}

} // namespace lumaq
