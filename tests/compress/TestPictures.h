// Converted pictures for the compression and source tests: a photo and a drawing in each mode,
// made here.
#pragma once

#include "engine/ConvertPixels.h"
#include "engine/GbaFormats.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace lumaq::test {

/// The engine's bitmap (and, in Mode 4, palette) of a picture of gradients and shapes with a
/// little grain, as a photo has; `grain` 0 gives smooth gradients only. Mode 4 gets 6 levels a
/// channel so the palette holds it.
struct ConvertedPicture {
    std::vector<std::uint8_t> bitmap;
    std::vector<std::uint8_t> palette;
};

inline ConvertedPicture PhotoPicture(GbaMode mode, int grain = 13) {
    auto ws = std::make_unique<ConversionWorkspace>();
    std::mt19937 random(2024);
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            const double fx = x / 240.0, fy = y / 160.0;
            const int noise = grain > 0 ? static_cast<int>(random() % grain) - grain / 2 : 0;
            int r = static_cast<int>(110 + 90 * std::sin(6.0 * fx + 2.0 * fy)) + noise;
            int g = static_cast<int>(120 + 80 * std::cos(4.0 * fy - 3.0 * fx * fy)) + noise;
            int b = static_cast<int>(100 + 70 * std::sin(9.0 * fx * fx + 5.0 * fy)) + noise;
            if (mode == GbaMode::Mode4) {
                r = r / 43 * 51;
                g = g / 43 * 51;
                b = b / 43 * 51;
            }
            ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] =
                static_cast<std::uint32_t>(r | g << 8 | b << 16);
        }
    }
    LinearCongruentialRandom noDither;
    ConvertPixels(*ws, mode, NoiseDithering::None, noDither);
    return {{ws->BitmapData.begin(), ws->BitmapData.begin() + ws->BitmapDataSize},
            {ws->PaletteData.begin(), ws->PaletteData.end()}};
}

/// The engine's bitmap and palette of a drawn sunset without grain: a sky graded by rows, a sun and
/// hills, so that most rows are long runs of one colour.
inline ConvertedPicture DrawnPicture(GbaMode mode) {
    auto ws = std::make_unique<ConversionWorkspace>();
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            const bool sun = std::hypot(x - 170.0, y - 70.0) < 24;
            const bool hill = y > 110 + 14 * std::sin(x / 19.0) + 6 * std::sin(x / 7.0);
            const int r = hill ? 30 : sun ? 255 : 50 + 200 * y / 160;
            const int g = hill ? 120 - y / 3 : sun ? 220 : 40 + 110 * y / 160;
            const int b = hill ? 40 : sun ? 120 : 170 - 120 * y / 160;
            ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] =
                static_cast<std::uint32_t>(r | g << 8 | b << 16);
        }
    }
    LinearCongruentialRandom noDither;
    ConvertPixels(*ws, mode, NoiseDithering::None, noDither);
    return {{ws->BitmapData.begin(), ws->BitmapData.begin() + ws->BitmapDataSize},
            {ws->PaletteData.begin(), ws->PaletteData.end()}};
}

} // namespace lumaq::test
