// lumaqc's colour reduction: a picture's colours brought within Mode 4 or a tiled format.
#include "cli/conversions/ColorReduction.h"

#include "engine/GbaFormats.h"
#include "engine/quantize/MapToPalette.h"
#include "engine/tiles/TileLayouts.h"

#include <algorithm>
#include <cstdio>

namespace lumaqc {

lumaq::RgbPicture ReductionSource(const lumaq::Picture& picture,
                                  std::span<const std::uint16_t> adjusted, const Options& options) {
    // With no adjustment and no noise option, the reducer gets the file's full 8-bit channels
    // rather than the 32 levels a channel of the adjusted colours.
    const bool unchanged =
        !options.AdjustsColors() && options.dither == lumaq::NoiseDithering::None;
    lumaq::RgbPicture source{picture.width, picture.height, {}, {}};
    const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
    source.pixels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A pixel past the end of `adjusted` also falls back to the file's colour, so an
        // `adjusted` shorter than the picture, even an empty one, still gives every pixel. Alpha
        // is dropped on both paths.
        if (unchanged || i >= adjusted.size()) {
            source.pixels.push_back(
                {picture.rgba[4 * i], picture.rgba[4 * i + 1], picture.rgba[4 * i + 2]});
        } else {
            // The 15-bit adjusted colour is widened back to the RGB the console shows, so the
            // reducer compares what will be seen.
            source.pixels.push_back(lumaq::ShownColor(adjusted[i]));
        }
    }
    return source;
}

// Without --backdrop there is no colour. Otherwise the hex colour is rounded to the nearest GBA
// colour, so it equals what the console shows for it.
std::optional<std::uint16_t> BackdropColor(const QuantizeOptions& quantize) {
    if (!quantize.backdrop)
        return std::nullopt;
    return lumaq::NearestGbaColor(lumaq::RgbOfHex(*quantize.backdrop));
}

lumaq::ReducedBitmap ReduceMode4(const lumaq::RgbPicture& source, const QuantizeOptions& quantize) {
    const std::optional<std::uint16_t> backdrop = BackdropColor(quantize);
    // The backdrop takes a palette entry of its own, so the default count is IndexedColors without
    // a backdrop and IndexedColors + 1 with one; an explicit --colors replaces either.
    const int most = lumaq::IndexedColors + (backdrop ? 1 : 0);
    return lumaq::ReduceBitmap(source, {quantize.colors.value_or(most), 1, quantize.dither},
                               {backdrop.value_or(0), backdrop.has_value(), false});
}

lumaq::GbaPicture ReduceTiles(const lumaq::RgbPicture& source, const lumaq::TileSettings& settings,
                              const QuantizeOptions& quantize, const lumaq::IndexZero& zero) {
    // A map's entries name each tile's bank, and a sheet's frames (unmapped tiles) get theirs from
    // NAMETileBanks: every sprite its own bank by default, unmapped tiles when --banks asks. A map
    // with one bank forced shares it.
    const bool sheet = lumaq::IsSpriteSheet(settings);
    const bool unmapped = !sheet && settings.map == lumaq::TileMap::None;
    const int allBanks = lumaq::PaletteBankCount - settings.paletteOffset;
    // A forced map bank gives 1. Unmapped tiles that are not a sheet default to 1. A map or a
    // sheet defaults to every bank left after the palette offset, so an offset of 2 leaves
    // PaletteBankCount - 2.
    const int banks = settings.mapBank.has_value() ? 1
                      : unmapped                   ? quantize.banks.value_or(1)
                                                   : quantize.banks.value_or(allBanks);
    lumaq::ReduceLimits limits;
    limits.dithering = quantize.dither;
    if (sheet) {
        limits.frameWidth = settings.spriteWidth;
        limits.frameHeight = settings.spriteHeight;
    }
    // A backdrop is a colour more in every palette and bank.
    const int backdrop = zero.backdrop ? 1 : 0;
    if (settings.bitsPerPixel == 4) {
        limits.colors = quantize.colors.value_or(lumaq::BankColors + backdrop);
        limits.banks = banks;
    } else {
        // In 8bpp an explicit --colors is capped at what the offset leaves. With offset 16, a
        // request above IndexedColors + backdrop - 16 is cut down to that.
        limits.colors = std::min(quantize.colors.value_or(lumaq::IndexedColors + backdrop),
                                 lumaq::IndexedColors + backdrop - settings.paletteOffset);
    }
    return lumaq::ReduceTiledPicture(source, settings.bitsPerPixel, limits, zero);
}

double ShownPsnr(const lumaq::RgbPicture& source, std::span<const std::uint16_t> shown) {
    return lumaq::Psnr(source, shown);
}

// The value is written with two decimals into a 32-byte buffer; snprintf truncates rather than
// writing past it.
std::string PsnrText(double psnr) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", psnr);
    return text;
}

} // namespace lumaqc
