// lumaqc's colour reduction: a picture's colours brought within Mode 4 or a tiled format.
#include "ColorReduction.h"

#include "GbaFormats.h"
#include "MapToPalette.h"
#include "TileLayouts.h"

#include <algorithm>
#include <cstdio>

namespace lumaqc {
namespace {

lumaq::Dithering DitheringOf(QuantizeOptions::Dither dither) {
    switch (dither) {
    case QuantizeOptions::Dither::Ordered:
        return lumaq::Dithering::Ordered;
    case QuantizeOptions::Dither::Diffuse:
        return lumaq::Dithering::Diffuse;
    case QuantizeOptions::Dither::None:
        break;
    }
    return lumaq::Dithering::None;
}

} // namespace

lumaq::RgbPicture ReductionSource(const lumaq::Picture& picture,
                                  std::span<const std::uint16_t> adjusted, const Options& options) {
    const bool unchanged = options.brightness == 0 && options.contrast == 0 &&
                           options.saturation == 0 && options.dither == lumaq::NoiseDithering::None;
    lumaq::RgbPicture source{picture.width, picture.height, {}, {}};
    const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
    source.pixels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (unchanged || i >= adjusted.size()) {
            source.pixels.push_back(
                {picture.rgba[4 * i], picture.rgba[4 * i + 1], picture.rgba[4 * i + 2]});
        } else {
            source.pixels.push_back(lumaq::ShownColor(adjusted[i]));
        }
    }
    return source;
}

lumaq::ReducedBitmap ReduceMode4(const lumaq::RgbPicture& source, const QuantizeOptions& quantize) {
    return lumaq::ReduceBitmap(
        source, {quantize.colors.value_or(lumaq::PaletteEntries), 1, DitheringOf(quantize.dither)});
}

lumaq::GbaPicture ReduceTiles(const lumaq::RgbPicture& source, const lumaq::TileSettings& settings,
                              const QuantizeOptions& quantize, const lumaq::IndexZero& zero) {
    // Sheets, unmapped tiles and a map with one bank forced carry no bank per tile: they share one.
    const bool mapped = !lumaq::IsSpriteSheet(settings) && settings.map != lumaq::TileMap::None &&
                        !settings.mapBank.has_value();
    lumaq::ReduceLimits limits;
    limits.dithering = DitheringOf(quantize.dither);
    if (settings.bitsPerPixel == 4) {
        limits.colors = quantize.colors.value_or(lumaq::BankColors);
        limits.banks =
            mapped ? quantize.banks.value_or(lumaq::PaletteBankCount - settings.paletteOffset) : 1;
    } else {
        limits.colors = std::min(quantize.colors.value_or(lumaq::IndexedColors),
                                 lumaq::IndexedColors - settings.paletteOffset);
    }
    return lumaq::ReduceTiledPicture(source, settings.bitsPerPixel, limits, zero);
}

double ShownPsnr(const lumaq::RgbPicture& source, std::span<const std::uint16_t> shown) {
    return lumaq::Psnr(source, shown);
}

std::string PsnrText(double psnr) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", psnr);
    return text;
}

} // namespace lumaqc
