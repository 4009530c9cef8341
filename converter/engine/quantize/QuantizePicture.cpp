// A full-colour picture reduced to what a GBA format can hold: one palette, or 4bpp banks by tile.
#include "engine/quantize/QuantizePicture.h"

#include "engine/Exception.h"
#include "engine/GbaFormats.h"
#include "engine/quantize/ColorHistogram.h"
#include "engine/quantize/QuantizeBanks.h"
#include "engine/quantize/ReducePalette.h"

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

// The colours a palette (or bank) offers the opaque pixels: up to `colors` of the histogram's,
// within `most`, or with a backdrop that colour first and one fewer of the histogram's after it.
std::vector<std::uint16_t> FreeColors(std::span<const HistogramEntry> entries, int colors, int most,
                                      const IndexZero& zero,
                                      std::optional<std::uint16_t> excluded) {
    std::vector<std::uint16_t> palette;
    if (zero.backdrop) {
        palette.push_back(zero.color);
        --colors;
    }
    colors = std::min(colors, most);
    if (colors >= 1 && !entries.empty()) {
        const std::vector<std::uint16_t> reduced = ReducePalette(entries, colors, excluded);
        palette.insert(palette.end(), reduced.begin(), reduced.end());
    }
    return palette;
}

// Each frame's histogram of opaque colours, frames row by row.
std::vector<std::vector<HistogramEntry>> FrameHistograms(const RgbPicture& picture, int frameWidth,
                                                         int frameHeight) {
    const int framesAcross = picture.width / frameWidth;
    const int down = picture.height / frameHeight;
    std::vector<std::vector<HistogramEntry>> frames;
    frames.reserve(std::size_t(framesAcross) * std::size_t(down));
    ColorHistogram histogram;
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < framesAcross; ++tx) {
            histogram.Clear();
            for (int y = 0; y < frameHeight; ++y) {
                for (int x = 0; x < frameWidth; ++x) {
                    const std::size_t i =
                        std::size_t(ty * frameHeight + y) * std::size_t(picture.width) +
                        std::size_t(tx * frameWidth + x);
                    if (picture.IsOpaque(i)) {
                        histogram.Add(picture.pixels[i]);
                    }
                }
            }
            frames.push_back(histogram.Entries());
        }
    }
    return frames;
}

// The colours each pixel may take: one palette, or 4bpp banks with the bank of each pixel's frame.
struct PixelPalettes {
    std::vector<std::vector<std::uint16_t>> palettes;
    std::vector<std::uint8_t> paletteOfPixel; ///< empty for one palette
};

// Banks chosen frame by frame, as many as `limits` allow.
PixelPalettes BanksByFrame(const RgbPicture& picture, const ReduceLimits& limits,
                           const IndexZero& zero, std::optional<std::uint16_t> excluded) {
    const int frameWidth = limits.frameWidth, frameHeight = limits.frameHeight;
    if (frameWidth < 1 || frameHeight < 1 || picture.width % frameWidth != 0 ||
        picture.height % frameHeight != 0) {
        throw Exception("frames of " + std::to_string(frameWidth) + "x" +
                        std::to_string(frameHeight) + " do not divide the picture");
    }
    const int framesAcross = picture.width / frameWidth;
    const int free = std::clamp(limits.colors - (zero.backdrop ? 1 : 0), 1, BankColors);
    BankChoice choice = QuantizeBanks(FrameHistograms(picture, frameWidth, frameHeight),
                                      std::min(limits.banks, PaletteBankCount), free, excluded);
    PixelPalettes out;
    out.palettes = std::move(choice.banks);
    if (zero.backdrop) {
        for (auto& bank : out.palettes) {
            bank.insert(bank.begin(), zero.color);
        }
    }
    const std::size_t pixelCount = picture.pixels.size();
    out.paletteOfPixel.resize(pixelCount);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const int x = int(i % std::size_t(picture.width)), y = int(i / std::size_t(picture.width));
        out.paletteOfPixel[i] =
            choice.bankOfTile[std::size_t((y / frameHeight) * framesAcross + x / frameWidth)];
    }
    return out;
}

// The reduced picture: every palette in its place (a bank's 16 entries apart at 4bpp), each
// opaque pixel its `chosen` colour of its palette, the others index 0.
GbaPicture ReducedTiledPicture(const RgbPicture& picture, int bitsPerPixel,
                               const PixelPalettes& reduced, std::span<const std::uint8_t> chosen,
                               const IndexZero& zero) {
    const std::uint16_t transparent = zero.color;
    const std::size_t pixelCount = picture.pixels.size();
    GbaPicture out;
    out.width = picture.width;
    out.height = picture.height;
    out.colors.resize(pixelCount);
    out.indices.resize(pixelCount);
    const int stride = bitsPerPixel == 4 ? BankEntries : 0;
    // A backdrop is each palette's own first colour; otherwise the colours start after index 0.
    const std::size_t first = zero.backdrop ? 0 : 1;
    const auto& palettes = reduced.palettes;
    for (std::size_t p = 0; p < palettes.size(); ++p) {
        const std::size_t base = std::size_t(stride) * p;
        out.palette.resize(std::max(out.palette.size(), base + first + palettes[p].size()), 0);
        out.palette[base] = transparent;
        std::copy(palettes[p].begin(), palettes[p].end(),
                  out.palette.begin() + std::ptrdiff_t(base + first));
    }
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::size_t p = reduced.paletteOfPixel.empty() ? 0 : reduced.paletteOfPixel[i];
        if (!picture.IsOpaque(i)) {
            out.colors[i] = transparent;
            out.indices[i] = 0;
        } else {
            out.colors[i] = palettes[p][chosen[i]];
            out.indices[i] = static_cast<std::uint8_t>(std::size_t(stride) * p + first + chosen[i]);
        }
    }
    return out;
}

} // namespace

ReducedBitmap ReduceBitmap(const RgbPicture& picture, const ReduceLimits& limits,
                           const IndexZero& zero) {
    CheckPicture(picture);
    // A bitmap has no transparency: a picture that names some is taken whole, in a copy.
    RgbPicture whole;
    if (!picture.opaque.empty()) {
        whole = {picture.width, picture.height, picture.pixels, {}};
    }
    const RgbPicture& opaque = picture.opaque.empty() ? picture : whole;
    std::vector<std::vector<std::uint16_t>> palettes{
        FreeColors(HistogramOf(opaque), limits.colors, IndexedColors, zero, std::nullopt)};
    const std::vector<std::uint8_t> chosen = MapToPalettes(opaque, palettes, {}, limits.dithering);
    ReducedBitmap out;
    out.palette.push_back(zero.color);
    const std::size_t first = zero.backdrop ? 1 : 0;
    out.palette.insert(out.palette.end(), palettes[0].begin() + std::ptrdiff_t(first),
                       palettes[0].end());
    out.indices.resize(chosen.size());
    std::transform(chosen.begin(), chosen.end(), out.indices.begin(),
                   [&](std::uint8_t c) { return static_cast<std::uint8_t>(c + 1 - first); });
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
    PixelPalettes reduced;
    if (bitsPerPixel == 4 && limits.banks > 1) {
        reduced = BanksByFrame(picture, limits, zero, excluded);
    } else {
        const int most = bitsPerPixel == 4 ? BankColors : IndexedColors;
        reduced.palettes.push_back(
            FreeColors(HistogramOf(picture), limits.colors, most, zero, excluded));
    }
    for (auto& palette : reduced.palettes) {
        if (palette.empty()) {
            // A picture with no opaque pixel still needs an entry to map to; none is used.
            palette.push_back(transparent);
        }
    }
    const std::vector<std::uint8_t> chosen =
        MapToPalettes(picture, reduced.palettes, reduced.paletteOfPixel, limits.dithering);
    return ReducedTiledPicture(picture, bitsPerPixel, reduced, chosen, zero);
}

} // namespace lumaq
