// lumaqc's own conversion of 8-bit colours to the console's 32 levels a channel.
#include "cli/conversions/ColorLevels.h"

#include "engine/GbaFormats.h"
#include "engine/quantize/ShownColor.h"
#include "engine/tiles/AdjustedGbaColors.h"

#include <array>

namespace lumaqc {

// Rounding applies only when all four conditions hold. --window, truncated levels, any adjustment
// or noise sends the conversion through AdjustedGbaColors instead, where each channel is
// truncated.
bool RoundsColors(const Options& options, bool noise) {
    return !options.window && options.colorLevels == ColorLevels::Round &&
           !options.AdjustsColors() && !noise;
}

std::uint16_t GbaColorOf(bool rounded, const lumaq::Rgb& color) {
    return rounded ? lumaq::NearestGbaColor(color) : lumaq::GbaColor(color.r, color.g, color.b);
}

std::vector<std::uint16_t> PictureGbaColors(const lumaq::Picture& picture, const Options& options,
                                            bool noise, lumaq::RandomSource& random) {
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    if (RoundsColors(options, noise)) {
        std::vector<std::uint16_t> colors;
        colors.reserve(pixels);
        // The palette path needs one index per pixel and a non-empty palette. It then rounds at
        // most 256 entries once each rather than every pixel, so a 240x160 picture with 16 entries
        // does 16 roundings instead of 38400.
        if (picture.indices.size() == pixels && !picture.palette.empty()) {
            // A file of indices: each palette entry rounded once (an index past the palette shows
            // black, as in `rgba`).
            std::array<std::uint16_t, 256> entries{};
            for (std::size_t e = 0; e < picture.palette.size() && e < entries.size(); ++e) {
                entries[e] = lumaq::NearestGbaColor(lumaq::RgbOfBgrWord(picture.palette[e]));
            }
            for (const std::uint8_t index : picture.indices)
                colors.push_back(entries[index]);
            return colors;
        }
        // Reads red, green and blue from each 4-byte RGBA pixel; alpha plays no part in the
        // colour.
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint8_t* rgba = &picture.rgba[4 * i];
            colors.push_back(lumaq::NearestGbaColor({rgba[0], rgba[1], rgba[2]}));
        }
        return colors;
    }
    // Each pixel is packed with red in the low byte, green next and blue above, and alpha dropped,
    // before the adjustments run over the whole picture.
    std::vector<std::uint32_t> source(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* rgba = &picture.rgba[4 * i];
        source[i] = rgba[0] | std::uint32_t(rgba[1]) << 8 | std::uint32_t(rgba[2]) << 16;
    }
    // Noise is passed only when `noise` is set. Otherwise dithering is None, so the brightness,
    // contrast and saturation adjustments alone shape the colours.
    return lumaq::AdjustedGbaColors(source, picture.width, picture.height, options.brightness,
                                    options.contrast, options.saturation,
                                    noise ? options.dither : lumaq::NoiseDithering::None, random);
}

} // namespace lumaqc
