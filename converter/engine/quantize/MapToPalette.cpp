// Each pixel of a picture given the nearest colour of its palette, plainly or dithered.
#include "engine/quantize/MapToPalette.h"

#include "engine/GbaFormats.h"
#include "engine/quantize/ColorDifference.h"
#include "engine/quantize/NearestColorSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace lumaq {
namespace {

constexpr std::array<std::array<int, 4>, 4> Bayer4{{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};
constexpr double GridStep = 255.0 / 31.0;
constexpr double ExactScore = 99.0;
/// The error a pixel may take from its neighbours, per channel, about one and a half grid steps:
/// more drifts toward colours far from the picture's own (on the tests' photo this bound scores
/// higher blurred, and shows a third as many far-off pixels, as an unbounded carry).
constexpr double MostCarried = 12.0;
/// How much farther from a pixel's own colour than its nearest entry a diffused choice may show:
/// two grid steps, so that dithering mixes neighbours and never shows a speck of another hue.
constexpr double DiffusionReach = 2.0 * GridStep;
/// Where even the nearest entry looks like another colour, how much farther (CIEDE2000) an entry
/// the diffusion mixes in may look: half again the far-off difference.
constexpr double FarMixReach = FarOffDifference / 2.0;

int Clamp(double value) {
    return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

// One palette's search with a memory of the answer for each grid colour, used as the hint.
class PaletteLookup {
public:
    explicit PaletteLookup(const std::vector<std::uint16_t>& palette)
        : palette_(&palette), search_(Shown(palette)) {}

    int Nearest(const Rgb& color) {
        const std::uint16_t key = NearestGbaColor(color);
        if (!hints_) {
            hints_.emplace(GbaColorCount, std::int16_t{-1});
        }
        std::int16_t& hint = (*hints_)[key];
        const int found = search_.Nearest(color, hint < 0 ? 0 : hint);
        if (hint < 0) {
            hint = static_cast<std::int16_t>(found);
        }
        return found;
    }

    /// Entry `index` as the console shows it, in CIELAB; worked out on first use.
    const LabColor& Lab(int index) {
        if (labs_.empty()) {
            labs_.resize(palette_->size());
            known_.assign(palette_->size(), 0);
        }
        const std::size_t at = std::size_t(index);
        if (known_[at] == 0) {
            labs_[at] = ToLab(ShownColor((*palette_)[at]));
            known_[at] = 1;
        }
        return labs_[at];
    }

private:
    static std::vector<Rgb> Shown(const std::vector<std::uint16_t>& palette) {
        std::vector<Rgb> shown;
        for (const std::uint16_t color : palette) {
            shown.push_back(ShownColor(color));
        }
        return shown;
    }
    const std::vector<std::uint16_t>* palette_;
    NearestColorSearch search_;
    std::optional<std::vector<std::int16_t>> hints_;
    std::vector<LabColor> labs_;
    std::vector<std::uint8_t> known_;
};

// The palette of pixel `i`: the first for all when `paletteOfPixel` is empty.
inline std::size_t PaletteAt(std::span<const std::uint8_t> paletteOfPixel, std::size_t i) {
    return paletteOfPixel.empty() ? 0 : paletteOfPixel[i];
}

// What the Bayer matrix adds to each channel of pixel (x, y): one step of the 15-bit grid across
// the 16 cells, centred on 0.
inline double OrderedOffset(int x, int y) {
    return ((Bayer4[std::size_t(y & 3)][std::size_t(x & 3)] + 0.5) / 16.0 - 0.5) * GridStep;
}

// Each opaque pixel's nearest entry, its colour first offset by the Bayer matrix when `ordered`:
// no pixel depends on another, so the same colour at the same place always gets the same entry.
void MapEachPixel(const RgbPicture& picture, std::vector<PaletteLookup>& lookups,
                  std::span<const std::uint8_t> paletteOfPixel, bool ordered,
                  std::vector<std::uint8_t>& indices) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(picture.width) + std::size_t(x);
            if (!picture.IsOpaque(i)) {
                continue;
            }
            Rgb color = picture.pixels[i];
            if (ordered) {
                const double offset = OrderedOffset(x, y);
                color = {Clamp(color.r + offset), Clamp(color.g + offset), Clamp(color.b + offset)};
            }
            indices[i] =
                static_cast<std::uint8_t>(lookups[PaletteAt(paletteOfPixel, i)].Nearest(color));
        }
    }
}

// The entry shown for a pixel of colour `source` that the carried error makes `wanted`: the entry
// nearest `wanted`, or the pixel's own nearest entry where the first would stray too far.
inline int DiffusedChoice(const Rgb& source, const Rgb& wanted,
                          const std::vector<std::uint16_t>& palette, PaletteLookup& lookup) {
    int index = lookup.Nearest(wanted);
    // A choice much farther from the pixel's own colour than its nearest entry would be a
    // speck of another hue: the nearest entry shows it instead.
    const int own = lookup.Nearest(source);
    if (index != own) {
        const double nearest = std::sqrt(double(SquaredDistance(source, ShownColor(palette[own]))));
        const double chosen =
            std::sqrt(double(SquaredDistance(source, ShownColor(palette[index]))));
        if (chosen > nearest + DiffusionReach) {
            index = own;
        }
    }
    // Near in RGB can still look like another colour (a teal beside a pale blue): a pixel
    // its nearest entry shows as its own colour is never shown as another one; where no
    // entry is near, the entries mixed are about as far as the nearest.
    if (index != own) {
        const LabColor sourceLab = ToLab(source);
        const double chosen = Ciede2000(sourceLab, lookup.Lab(index));
        if (chosen > FarOffDifference) {
            const double nearest = Ciede2000(sourceLab, lookup.Lab(own));
            if (nearest <= FarOffDifference || chosen > nearest + FarMixReach) {
                index = own;
            }
        }
    }
    return index;
}

using CarriedRow = std::vector<std::array<double, 3>>;

// Floyd-Steinberg: `error` shared among the pixel ahead on this row (`at` is the pixel's place in
// the rows, margin included) and the three below it, ahead and behind as the row runs.
inline void CarryError(const std::array<double, 3>& error, std::size_t at, bool leftward,
                       CarriedRow& current, CarriedRow& next) {
    const std::size_t ahead = leftward ? at - 1 : at + 1;
    const std::size_t behind = leftward ? at + 1 : at - 1;
    for (std::size_t c = 0; c < 3; ++c) {
        current[ahead][c] += error[c] * 7.0 / 16.0;
        next[behind][c] += error[c] * 3.0 / 16.0;
        next[at][c] += error[c] * 5.0 / 16.0;
        next[ahead][c] += error[c] * 1.0 / 16.0;
    }
}

// Error diffusion in serpentine order: each opaque pixel takes the error carried to it, bounded,
// and passes on what its entry leaves unshown; transparent pixels neither take nor pass any.
void MapDiffused(const RgbPicture& picture, std::span<const std::vector<std::uint16_t>> palettes,
                 std::vector<PaletteLookup>& lookups, std::span<const std::uint8_t> paletteOfPixel,
                 std::vector<std::uint8_t>& indices) {
    // Two rows of carried error, three channels each, with a pixel of margin at either side.
    const std::size_t stride = std::size_t(picture.width) + 2;
    CarriedRow current(stride), next(stride);
    for (int y = 0; y < picture.height; ++y) {
        std::fill(next.begin(), next.end(), std::array<double, 3>{});
        const bool leftward = (y & 1) != 0;
        for (int step = 0; step < picture.width; ++step) {
            const int x = leftward ? picture.width - 1 - step : step;
            const std::size_t i = std::size_t(y) * std::size_t(picture.width) + std::size_t(x);
            if (!picture.IsOpaque(i)) {
                continue;
            }
            const std::size_t at = std::size_t(x) + 1;
            const Rgb source = picture.pixels[i];
            for (std::size_t c = 0; c < 3; ++c) {
                current[at][c] = std::clamp(current[at][c], -MostCarried, MostCarried);
            }
            const std::array<double, 3> wanted{source.r + current[at][0], source.g + current[at][1],
                                               source.b + current[at][2]};
            const Rgb clamped{Clamp(wanted[0]), Clamp(wanted[1]), Clamp(wanted[2])};
            const std::size_t palette = PaletteAt(paletteOfPixel, i);
            const int index = DiffusedChoice(source, clamped, palettes[palette], lookups[palette]);
            indices[i] = static_cast<std::uint8_t>(index);
            const Rgb shown = ShownColor(palettes[palette][std::size_t(index)]);
            const std::array<double, 3> error{clamped.r - double(shown.r),
                                              clamped.g - double(shown.g),
                                              clamped.b - double(shown.b)};
            CarryError(error, at, leftward, current, next);
        }
        std::swap(current, next);
    }
}

} // namespace

std::vector<std::uint8_t> MapToPalettes(const RgbPicture& picture,
                                        std::span<const std::vector<std::uint16_t>> palettes,
                                        std::span<const std::uint8_t> paletteOfPixel,
                                        Dithering dithering) {
    const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
    std::vector<std::uint8_t> indices(count, 0);
    std::vector<PaletteLookup> lookups;
    lookups.reserve(palettes.size());
    for (const auto& palette : palettes) {
        lookups.emplace_back(palette);
    }
    if (dithering == Dithering::Diffuse) {
        MapDiffused(picture, palettes, lookups, paletteOfPixel, indices);
    } else {
        MapEachPixel(picture, lookups, paletteOfPixel, dithering == Dithering::Ordered, indices);
    }
    return indices;
}

double Psnr(const RgbPicture& picture, std::span<const std::uint16_t> shown) {
    double squared = 0;
    std::size_t channels = 0;
    for (std::size_t i = 0; i < picture.pixels.size() && i < shown.size(); ++i) {
        if (!picture.IsOpaque(i)) {
            continue;
        }
        squared += SquaredDistance(picture.pixels[i], ShownColor(shown[i]));
        channels += 3;
    }
    if (channels == 0 || squared == 0) {
        return ExactScore;
    }
    return std::min(ExactScore, 10.0 * std::log10(255.0 * 255.0 * double(channels) / squared));
}

} // namespace lumaq
