// The conversion of the captured picture into GBA data, palette and preview colours.
#include "ConvertPixels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace lumaq {
namespace {

// Contrast and brightness act on each channel alone, so one 256-entry table per run replaces
// their multiply and two truncating divisions per channel. Values may leave 0..255 here: the
// saturation step needs them unclamped.
using ToneTable = std::array<std::int32_t, 256>;

ToneTable MakeToneTable(std::int32_t contrast, std::int32_t brightness) {
    ToneTable table{};
    const std::int32_t k = 32 * contrast + 256;
    for (std::int32_t c = 0; c < 256; ++c) {
        std::int32_t v = c;
        if (contrast != 0) {
            v = (v - 16 * contrast + (v * k) / 256) / 2;
        }
        v += 8 * brightness;
        table[static_cast<std::size_t>(c)] = v;
    }
    return table;
}

// Saturation and the clamp after it as table lookups, built once per run: a channel after contrast
// and brightness lies in ToneMin..ToneMax, so every index below is bounded.
constexpr std::int32_t ToneMin = -256, ToneMax = 510;
constexpr std::int32_t SumMin = 3 * ToneMin, SumMax = 3 * ToneMax;
constexpr std::int32_t DiffMin = ToneMin - ToneMax, DiffMax = ToneMax - ToneMin;
constexpr std::int32_t SaturatedMin = ToneMin + DiffMin, SaturatedMax = ToneMax + DiffMax;

struct SaturationTables {
    std::array<std::int16_t, SumMax - SumMin + 1> third;   // (sum) / 3
    std::array<std::int16_t, DiffMax - DiffMin + 1> delta; // ((c - m) * Saturation) / 16
    std::array<std::uint8_t, SaturatedMax - SaturatedMin + 1> clamp;
};

constexpr std::int32_t Clamp8(std::int32_t v) {
    return std::clamp<std::int32_t>(v, 0, 255);
}

// Noise is drawn a row at a time, before the row's pixels, still one draw per pixel in scan order:
// the program's generator then runs several draws side by side.
struct NoNoise {
    static constexpr bool Active = false;
    void DrawRow(std::span<std::int32_t>) {}
};

struct DrawnNoise {
    static constexpr bool Active = true;
    RandomSource& source;
    std::int32_t amplitude;
    void DrawRow(std::span<std::int32_t> row) {
        source.NextMany(row, amplitude);
        for (std::int32_t& n : row) {
            n += 1 - amplitude / 2;
        }
    }
};

// The settings that are not template parameters, copied into locals so that the byte stores into
// the workspace (which may alias anything) do not force reloads inside the pixel loop.
struct Scan {
    const std::uint32_t* source;
    std::uint32_t* preview;
    std::uint8_t* bitmap;
    std::uint8_t* palette;
    std::uint16_t* histogram;
    std::uint8_t* paletteMap;
    const std::int32_t* tone;
    const SaturationTables* tables;
    std::int32_t saturation;
    std::int32_t width;
    std::int32_t height;
};

template <bool Mode4, bool Tone, bool Saturate, class Noise>
ConvertResult Run(ConversionWorkspace& ws, const Scan& s, Noise noise) {
    std::int32_t colorCount = 0;
    std::int32_t dataSize = 0;
    std::array<std::int32_t, GridWidth> rowNoise{};
    for (std::int32_t y = 0; y < s.height; ++y) {
        noise.DrawRow(std::span(rowNoise).first(static_cast<std::size_t>(s.width)));
        for (std::int32_t x = 0; x < s.width; ++x) {
            const std::int32_t cell = CellIndex(x, y);
            std::uint32_t value = s.source[cell];
            if constexpr (Tone || Saturate || Noise::Active) {
                std::int32_t r = static_cast<std::int32_t>(value & 0xFF);
                std::int32_t g = static_cast<std::int32_t>((value >> 8) & 0xFF);
                std::int32_t b = static_cast<std::int32_t>((value >> 16) & 0xFF);
                if constexpr (Tone) {
                    r = s.tone[r];
                    g = s.tone[g];
                    b = s.tone[b];
                }
                if constexpr (Saturate) {
                    const SaturationTables& t = *s.tables;
                    const std::int32_t m = t.third[static_cast<std::size_t>(r + g + b - SumMin)];
                    r += t.delta[static_cast<std::size_t>(r - m - DiffMin)];
                    g += t.delta[static_cast<std::size_t>(g - m - DiffMin)];
                    b += t.delta[static_cast<std::size_t>(b - m - DiffMin)];
                }
                if constexpr (Tone || Saturate) {
                    r = s.tables->clamp[static_cast<std::size_t>(r - SaturatedMin)];
                    g = s.tables->clamp[static_cast<std::size_t>(g - SaturatedMin)];
                    b = s.tables->clamp[static_cast<std::size_t>(b - SaturatedMin)];
                }
                if constexpr (Noise::Active) {
                    const std::int32_t n = rowNoise[static_cast<std::size_t>(x)];
                    r = Clamp8(r + n);
                    g = Clamp8(g + n);
                    b = Clamp8(b + n);
                }
                value = static_cast<std::uint32_t>(r | g << 8 | b << 16);
            }
            // Quantising and previewing straight from the packed channels: the top byte drops out.
            const auto gba = static_cast<std::uint16_t>(
                (value >> 3 & 0x001F) | (value >> 6 & 0x03E0) | (value >> 9 & 0x7C00));
            const std::uint32_t preview = (value & 0xF8F8F8) | 0x040404;
            if (s.histogram[gba]++ == 0) {
                if (Mode4 && colorCount < PaletteEntries) {
                    s.palette[2 * colorCount] = static_cast<std::uint8_t>(gba & 0xFF);
                    s.palette[2 * colorCount + 1] = static_cast<std::uint8_t>(gba >> 8);
                    s.paletteMap[gba] = static_cast<std::uint8_t>(colorCount);
                }
                ++colorCount;
            }
            if constexpr (Mode4) {
                // Past a full palette this is a stale entry; such a pixel lies in the row whose end
                // reports the overflow, so no successful run keeps one.
                s.bitmap[dataSize++] = s.paletteMap[gba];
            } else {
                s.bitmap[dataSize] = static_cast<std::uint8_t>(gba & 0xFF);
                s.bitmap[dataSize + 1] = static_cast<std::uint8_t>(gba >> 8);
                dataSize += 2;
            }
            s.preview[cell] = preview;
        }
        if (Mode4 && colorCount > PaletteEntries) {
            ws.ColorCount = colorCount;
            ws.BitmapDataSize = dataSize;
            return ConvertResult::Mode4Overflow;
        }
    }
    ws.ColorCount = colorCount;
    ws.BitmapDataSize = dataSize;
    return ConvertResult::Success;
}

template <bool Mode4, class Noise>
ConvertResult RunAdjusted(ConversionWorkspace& ws, const Scan& s, Noise noise) {
    const bool tone = ws.Contrast != 0 || ws.Brightness != 0;
    const bool saturate = ws.Saturation != 0;
    if (tone) {
        return saturate ? Run<Mode4, true, true>(ws, s, noise)
                        : Run<Mode4, true, false>(ws, s, noise);
    }
    return saturate ? Run<Mode4, false, true>(ws, s, noise)
                    : Run<Mode4, false, false>(ws, s, noise);
}

} // namespace

ConvertResult ConvertPixels(ConversionWorkspace& ws, int mode, int ditherLevel,
                            RandomSource& random) {
    ws.BitmapDataSize = 0;
    ws.ColorCount = 0;
    const bool mode4 = mode == Mode4Index;
    // A negative level (no item selected) dithers nothing rather than asking for a negative bound.
    const std::int32_t amplitude = mode4 || ditherLevel <= 0 ? 0 : ditherLevel * 8;
    const ModeGeometry geometry = GeometryOf(mode);
    ws.GBAWidth = geometry.width;
    ws.GBAHeight = geometry.height;
    ws.ColorHistogram.fill(0);
    ws.BitmapData.fill(0);
    ws.PaletteData.fill(0);

    // The tables are sized for adjustments in -16..16; a value beyond counts as the nearest end
    // rather than indexing past them.
    const auto adjustment = [](std::int32_t v) { return std::clamp<std::int32_t>(v, -16, 16); };
    const std::int32_t contrast = adjustment(ws.Contrast);
    const std::int32_t brightness = adjustment(ws.Brightness);
    const std::int32_t saturation = adjustment(ws.Saturation);
    const ToneTable tone = MakeToneTable(contrast, brightness);
    SaturationTables tables;
    for (std::int32_t sum = SumMin; sum <= SumMax; ++sum) {
        tables.third[static_cast<std::size_t>(sum - SumMin)] = static_cast<std::int16_t>(sum / 3);
    }
    for (std::int32_t d = DiffMin; d <= DiffMax; ++d) {
        tables.delta[static_cast<std::size_t>(d - DiffMin)] =
            static_cast<std::int16_t>((d * saturation) / 16);
    }
    for (std::int32_t v = SaturatedMin; v <= SaturatedMax; ++v) {
        tables.clamp[static_cast<std::size_t>(v - SaturatedMin)] =
            static_cast<std::uint8_t>(Clamp8(v));
    }
    const Scan scan{ws.SourcePixels.data(),
                    ws.PreviewPixels.data(),
                    ws.BitmapData.data(),
                    ws.PaletteData.data(),
                    ws.ColorHistogram.data(),
                    ws.PaletteMap.data(),
                    tone.data(),
                    &tables,
                    saturation,
                    geometry.width,
                    geometry.height};

    if (mode4) {
        return RunAdjusted<true>(ws, scan, NoNoise{});
    }
    if (amplitude == 0) {
        return RunAdjusted<false>(ws, scan, NoNoise{});
    }
    return RunAdjusted<false>(ws, scan, DrawnNoise{random, amplitude});
}

} // namespace lumaq
