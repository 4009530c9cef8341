// A full-colour picture reduced to what a GBA format can hold: one palette, or 4bpp banks by tile.
#include "QuantizePicture.h"

#include "ColorHistogram.h"
#include "Exception.h"
#include "GbaFormats.h"
#include "QuantizeBanks.h"
#include "ReducePalette.h"

#include <algorithm>

namespace lumaq {
namespace {

std::vector<HistogramEntry> HistogramOf(const RgbPicture& picture) {
    ColorHistogram histogram;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        if (picture.IsOpaque(i)) {
            histogram.Add(picture.pixels[i]);
        }
    }
    return histogram.Entries();
}

void CheckPicture(const RgbPicture& picture) {
    if (picture.width < 1 || picture.height < 1 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) ||
        (!picture.opaque.empty() && picture.opaque.size() != picture.pixels.size())) {
        throw Exception("the picture to reduce holds " + std::to_string(picture.pixels.size()) +
                        " pixels for " + std::to_string(picture.width) + "x" +
                        std::to_string(picture.height));
    }
}

} // namespace

ReducedBitmap ReduceBitmap(const RgbPicture& picture, const ReduceLimits& limits) {
    CheckPicture(picture);
    RgbPicture opaque = picture;
    opaque.opaque.clear();
    ReducedBitmap out;
    out.palette = ReducePalette(HistogramOf(opaque), std::clamp(limits.colors, 1, PaletteEntries));
    const std::vector<std::vector<std::uint16_t>> palettes{out.palette};
    out.indices = MapToPalettes(opaque, palettes, {}, limits.dithering);
    return out;
}

GbaPicture ReduceTiledPicture(const RgbPicture& picture, int bitsPerPixel,
                              const ReduceLimits& limits, const IndexZero& zero) {
    const std::uint16_t transparent = zero.color;
    CheckPicture(picture);
    if (picture.width % TileSide != 0 || picture.height % TileSide != 0) {
        throw Exception("tiles need a width and a height that are multiples of 8");
    }
    const std::optional<std::uint16_t> excluded =
        zero.colorAvoided ? std::optional<std::uint16_t>(transparent) : std::nullopt;
    const int across = picture.width / TileSide;
    const std::size_t pixelCount = picture.pixels.size();
    std::vector<std::vector<std::uint16_t>> palettes;
    std::vector<std::uint8_t> paletteOfPixel;
    if (bitsPerPixel == 4 && limits.banks > 1) {
        const int down = picture.height / TileSide;
        std::vector<std::vector<HistogramEntry>> tiles;
        tiles.reserve(std::size_t(across) * std::size_t(down));
        ColorHistogram histogram;
        for (int ty = 0; ty < down; ++ty) {
            for (int tx = 0; tx < across; ++tx) {
                histogram.Clear();
                for (int y = 0; y < TileSide; ++y) {
                    for (int x = 0; x < TileSide; ++x) {
                        const std::size_t i =
                            std::size_t(ty * TileSide + y) * std::size_t(picture.width) +
                            std::size_t(tx * TileSide + x);
                        if (picture.IsOpaque(i)) {
                            histogram.Add(picture.pixels[i]);
                        }
                    }
                }
                tiles.push_back(histogram.Entries());
            }
        }
        BankChoice choice = QuantizeBanks(tiles, std::min(limits.banks, PaletteBankCount),
                                          std::clamp(limits.colors, 1, BankColors), excluded);
        palettes = std::move(choice.banks);
        paletteOfPixel.resize(pixelCount);
        for (std::size_t i = 0; i < pixelCount; ++i) {
            const int x = int(i % std::size_t(picture.width)),
                      y = int(i / std::size_t(picture.width));
            paletteOfPixel[i] =
                choice.bankOfTile[std::size_t((y / TileSide) * across + x / TileSide)];
        }
    } else {
        const int limit = bitsPerPixel == 4 ? BankColors : IndexedColors;
        palettes.push_back(
            ReducePalette(HistogramOf(picture), std::clamp(limits.colors, 1, limit), excluded));
    }
    for (auto& palette : palettes) {
        if (palette.empty()) {
            // A picture with no opaque pixel still needs an entry to map to; none is used.
            palette.push_back(transparent);
        }
    }
    const std::vector<std::uint8_t> chosen =
        MapToPalettes(picture, palettes, paletteOfPixel, limits.dithering);

    GbaPicture out;
    out.width = picture.width;
    out.height = picture.height;
    out.colors.resize(pixelCount);
    out.indices.resize(pixelCount);
    const int stride = bitsPerPixel == 4 ? BankEntries : 0;
    for (std::size_t p = 0; p < palettes.size(); ++p) {
        const std::size_t base = std::size_t(stride) * p;
        out.palette.resize(std::max(out.palette.size(), base + 1 + palettes[p].size()), 0);
        out.palette[base] = transparent;
        std::copy(palettes[p].begin(), palettes[p].end(),
                  out.palette.begin() + std::ptrdiff_t(base + 1));
    }
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::size_t p = paletteOfPixel.empty() ? 0 : paletteOfPixel[i];
        const std::uint16_t color = palettes[p][chosen[i]];
        if (!picture.IsOpaque(i) || (!zero.reserved && color == transparent)) {
            out.colors[i] = transparent;
            out.indices[i] = 0;
        } else {
            out.colors[i] = color;
            out.indices[i] = static_cast<std::uint8_t>(std::size_t(stride) * p + 1 + chosen[i]);
        }
    }
    return out;
}

} // namespace lumaq
