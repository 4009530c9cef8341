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
                           options.saturation == 0 && options.dither == lumaq::DitherNone;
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

double ReduceMode4(const lumaq::RgbPicture& source, const QuantizeOptions& quantize,
                   lumaq::ConversionWorkspace& ws) {
    const lumaq::ReducedBitmap reduced = lumaq::ReduceBitmap(
        source, {quantize.colors.value_or(lumaq::PaletteEntries), 1, DitheringOf(quantize.dither)});
    const lumaq::ModeGeometry geometry = lumaq::Mode4Geometry;
    ws.PaletteData.fill(0);
    for (std::size_t e = 0; e < reduced.palette.size(); ++e) {
        ws.PaletteData[2 * e] = std::uint8_t(reduced.palette[e] & 0xFF);
        ws.PaletteData[2 * e + 1] = std::uint8_t(reduced.palette[e] >> 8);
    }
    std::vector<std::uint16_t> shown(reduced.indices.size());
    for (int y = 0; y < geometry.height; ++y) {
        for (int x = 0; x < geometry.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(geometry.width) + std::size_t(x);
            ws.BitmapData[i] = reduced.indices[i];
            shown[i] = reduced.palette[reduced.indices[i]];
            ws.PreviewPixels[std::size_t(lumaq::CellIndex(x, y))] = lumaq::PreviewColor(shown[i]);
        }
    }
    ws.BitmapDataSize = geometry.width * geometry.height;
    std::fill(ws.BitmapData.begin() + ws.BitmapDataSize, ws.BitmapData.end(), std::uint8_t{0});
    ws.ColorCount = static_cast<std::int32_t>(reduced.palette.size());
    return lumaq::Psnr(source, shown);
}

lumaq::GbaPicture ReduceTiles(const lumaq::RgbPicture& source, const lumaq::TileSettings& settings,
                              const QuantizeOptions& quantize, const lumaq::IndexZero& zero) {
    // Sheets and unmapped tiles carry no bank of their own, so they share one.
    const bool mapped = !lumaq::IsSpriteSheet(settings) && settings.map != lumaq::TileMap::None;
    lumaq::ReduceLimits limits;
    limits.dithering = DitheringOf(quantize.dither);
    if (settings.bitsPerPixel == 4) {
        limits.colors = quantize.colors.value_or(lumaq::BankColors);
        limits.banks = mapped ? quantize.banks.value_or(lumaq::PaletteBankCount -
                                                        settings.paletteOffset)
                              : 1;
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
