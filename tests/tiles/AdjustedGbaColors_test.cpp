// The bitmap modes' adjustments on pictures of tile sizes: the very colours Mode 3 gives.
#include "engine/ConvertPixels.h"
#include "engine/Exception.h"
#include "engine/tiles/AdjustedGbaColors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::uint32_t SourceAt(int x, int y) {
    return static_cast<std::uint32_t>((x * 5) & 0xFF) |
           static_cast<std::uint32_t>((y * 3) & 0xFF) << 8 |
           static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16;
}

std::vector<std::uint32_t> Source(int width, int height) {
    std::vector<std::uint32_t> source(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            source[static_cast<std::size_t>(y) * width + x] = SourceAt(x, y);
        }
    }
    return source;
}

// Mode 3 of the 240x160 piece of the picture at (left, top), drawing from `random`.
std::vector<std::uint16_t> Mode3Piece(int left, int top, int brightness, int contrast,
                                      int saturation, lumaq::NoiseDithering dither,
                                      lumaq::RandomSource& random) {
    auto ws = std::make_unique<lumaq::ConversionWorkspace>();
    for (int x = 0; x < 240; ++x) {
        for (int y = 0; y < 160; ++y) {
            ws->SourcePixels[static_cast<std::size_t>(lumaq::CellIndex(x, y))] =
                SourceAt(left + x, top + y);
        }
    }
    ws->Brightness = brightness;
    ws->Contrast = contrast;
    ws->Saturation = saturation;
    lumaq::ConvertPixels(*ws, lumaq::GbaMode::Mode3, dither, random);
    std::vector<std::uint16_t> out(240 * 160);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint16_t>(ws->BitmapData[2 * i] | ws->BitmapData[2 * i + 1] << 8);
    }
    return out;
}

TEST(AdjustedGbaColors, EachPieceIsTheMode3ConversionWithTheSameNoise) {
    const struct {
        int brightness, contrast, saturation;
        lumaq::NoiseDithering dither;
    } cases[] = {{0, 0, 0, lumaq::NoiseDithering::None},
                 {3, -2, 5, lumaq::NoiseDithering::None},
                 {0, 0, 0, lumaq::NoiseDithering::Smooth},
                 {-4, 6, -7, lumaq::NoiseDithering::Rough}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.brightness) + " " + std::to_string(test.contrast) + " " +
                     std::to_string(test.saturation) + " dither " +
                     std::to_string(int(test.dither)));
        // Two pieces across, the second filled out past the picture.
        const int width = 256, height = 160;
        lumaq::LinearCongruentialRandom random(42);
        const auto colors =
            lumaq::AdjustedGbaColors(Source(width, height), width, height, test.brightness,
                                     test.contrast, test.saturation, test.dither, random);
        lumaq::LinearCongruentialRandom same(42);
        const auto left =
            Mode3Piece(0, 0, test.brightness, test.contrast, test.saturation, test.dither, same);
        const auto right =
            Mode3Piece(240, 0, test.brightness, test.contrast, test.saturation, test.dither, same);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint16_t want = x < 240
                                               ? left[static_cast<std::size_t>(y * 240 + x)]
                                               : right[static_cast<std::size_t>(y * 240 + x - 240)];
                wrong += colors[static_cast<std::size_t>(y) * width + x] != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(AdjustedGbaColors, WithoutAdjustmentsEachPixelKeepsItsTopFiveBits) {
    const int width = 8, height = 168;
    lumaq::LinearCongruentialRandom random(1);
    const auto colors = lumaq::AdjustedGbaColors(Source(width, height), width, height, 0, 0, 0,
                                                 lumaq::NoiseDithering::None, random);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t s = SourceAt(x, y);
            ASSERT_EQ(colors[static_cast<std::size_t>(y) * width + x],
                      lumaq::GbaColor(s & 0xFF, (s >> 8) & 0xFF, (s >> 16) & 0xFF));
        }
    }
}

TEST(AdjustedGbaColors, RefusesAPictureOfTheWrongSize) {
    lumaq::LinearCongruentialRandom random(1);
    const std::vector<std::uint32_t> source(64);
    EXPECT_THROW(
        lumaq::AdjustedGbaColors(source, 8, 16, 0, 0, 0, lumaq::NoiseDithering::None, random),
        lumaq::Exception);
    EXPECT_THROW(
        lumaq::AdjustedGbaColors(source, 0, 0, 0, 0, 0, lumaq::NoiseDithering::None, random),
        lumaq::Exception);
}

} // namespace
