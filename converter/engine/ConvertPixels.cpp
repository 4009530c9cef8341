// The conversion of the captured picture into GBA data, palette and preview colours.
#include "ConvertPixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace lumaq {
namespace {

// The grids run column by column but the scan runs row by row, so a plain scan touches a new cache
// line on every pixel. The scan therefore goes a band of rows at a time: the first pass walks each
// column's cells of the band, which share one 64-byte line, and does all the per-pixel arithmetic
// (branch-free, so it vectorises); the second pass walks the band's results in row order for
// everything that depends on scan order: counting, the palette, the pixel data and the row-end
// test.
constexpr int BandRows = 16;
constexpr int BandCells = GridWidth * BandRows;
static_assert(Mode3Geometry.height % BandRows == 0 && Mode5Geometry.height % BandRows == 0,
              "every band is whole");

// A channel value between the adjustment steps. For adjustments in -16..16 every intermediate stays
// within +-8200 (the largest are c * gain and (c - mean) * Saturation), so 16-bit lanes hold them
// exactly and the vectoriser packs twice as many pixels per instruction as with 32-bit ones.
using Channel = std::int16_t;

// C++ division truncates toward zero, as the conversion needs; on 16-bit values GCC and Clang
// vectorise a division by a constant as shifts and a multiply-high.
constexpr Channel DividedBy(Channel v, Channel divisor) {
    return static_cast<Channel>(v / divisor);
}

constexpr Channel Clamp8(Channel v) {
    return std::min<Channel>(std::max<Channel>(v, 0), 255);
}

// Per-run constants of the adjustments, each already in the form the pixel loop uses.
struct Adjustments {
    Channel contrastGain;   // Contrast + 8: c * (32 * Contrast + 256) / 256 is c * gain / 8
    Channel contrastOffset; // -16 * Contrast
    Channel brightness;     // 8 * Brightness
    Channel saturation;
};

// Contrast and brightness of one channel; the result may leave 0..255, since saturation reads it
// unclamped.
constexpr Channel Tone(Channel c, const Adjustments& a) {
    const Channel scaled = DividedBy(static_cast<Channel>(c * a.contrastGain), 8);
    const Channel contrasted = DividedBy(static_cast<Channel>(c + a.contrastOffset + scaled), 2);
    return static_cast<Channel>(contrasted + a.brightness);
}

constexpr Channel Saturate(Channel c, Channel mean, const Adjustments& a) {
    return static_cast<Channel>(c + DividedBy(static_cast<Channel>((c - mean) * a.saturation), 16));
}

// The adjusted, clamped and dithered colour of one source value, packed as 0x00BBGGRR. With every
// step off the source value passes as it is; its top byte drops out when it is quantised.
template <bool ToneOn, bool SaturateOn, bool NoiseOn>
inline std::uint32_t Adjust(std::uint32_t value, Channel noise, const Adjustments& a) {
    if constexpr (!ToneOn && !SaturateOn && !NoiseOn) {
        return value;
    } else {
        auto r = static_cast<Channel>(value & 0xFF);
        auto g = static_cast<Channel>((value >> 8) & 0xFF);
        auto b = static_cast<Channel>((value >> 16) & 0xFF);
        if constexpr (ToneOn) {
            r = Tone(r, a);
            g = Tone(g, a);
            b = Tone(b, a);
        }
        if constexpr (SaturateOn) {
            const Channel mean = DividedBy(static_cast<Channel>(r + g + b), 3);
            r = Saturate(r, mean, a);
            g = Saturate(g, mean, a);
            b = Saturate(b, mean, a);
        }
        if constexpr (ToneOn || SaturateOn) {
            r = Clamp8(r);
            g = Clamp8(g);
            b = Clamp8(b);
        }
        if constexpr (NoiseOn) {
            r = Clamp8(static_cast<Channel>(r + noise));
            g = Clamp8(static_cast<Channel>(g + noise));
            b = Clamp8(static_cast<Channel>(b + noise));
        }
        return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
               static_cast<std::uint32_t>(b) << 16;
    }
}

// Quantising and previewing straight from the packed channels.
constexpr std::uint32_t GbaOf(std::uint32_t value) {
    return (value >> 3 & 0x001F) | (value >> 6 & 0x03E0) | (value >> 9 & 0x7C00);
}
constexpr std::uint32_t PreviewOf(std::uint32_t value) {
    return (value & 0xF8F8F8) | 0x040404;
}

// A band's worth of GBA colours from the first pass, column by column: cell x * BandRows + row.
// 32-bit cells, because narrowing the packed channels to 16 bits costs the vectoriser more
// shuffles than the wider stores cost.
using BandColors = std::array<std::uint32_t, BandCells>;
using BandNoise = std::array<Channel, BandCells>;

// The band's noise, drawn in scan order and laid out like BandColors. Adding the noise to a channel
// in 0..255 and clamping gives the same for every n beyond +-256 as for +-256, so limiting it keeps
// any amplitude exact in a Channel.
void DrawBandNoise(RandomSource& source, std::int32_t amplitude, std::int32_t width,
                   BandNoise& noise) {
    std::array<std::int32_t, BandCells> drawn;
    source.NextMany(std::span(drawn).first(static_cast<std::size_t>(width * BandRows)), amplitude);
    const std::int32_t offset = 1 - amplitude / 2;
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t row = 0; row < BandRows; ++row) {
            const std::int32_t n = drawn[static_cast<std::size_t>(row * width + x)] + offset;
            noise[static_cast<std::size_t>(x * BandRows + row)] =
                static_cast<Channel>(std::clamp<std::int32_t>(n, -256, 256));
        }
    }
}

// Pointers and settings of one run. The passes copy what they use into locals: the byte stores into
// the workspace may alias anything, a Scan included, which would force reloads inside the loops.
struct Scan {
    const std::uint32_t* source;
    std::uint32_t* preview;
    std::uint8_t* bitmap;
    std::uint8_t* palette;
    std::uint16_t* histogram;
    std::uint8_t* paletteMap;
    Adjustments adjustments;
    std::int32_t width;
    std::int32_t height;
};

// First pass: the GBA colour of every pixel of the band starting at row `top`, and in Modes 3 and 5
// its preview. Mode 4 previews a row only once the second pass has converted it, since an overflow
// can stop the scan in the middle of a band.
template <bool Mode4, bool ToneOn, bool SaturateOn, bool NoiseOn>
void QuantiseBand(const Scan& s, std::int32_t top, const BandNoise& noise, BandColors& colors) {
    // Locals, because a store into `colors` could otherwise change the adjustments for all the
    // compiler knows.
    const Adjustments adjustments = s.adjustments;
    const std::int32_t width = s.width;
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t* source = s.source + CellIndex(x, top);
        std::uint32_t* preview = s.preview + CellIndex(x, top);
        std::uint32_t* column = colors.data() + x * BandRows;
        const Channel* columnNoise = noise.data() + x * BandRows;
        for (std::int32_t row = 0; row < BandRows; ++row) {
            const std::uint32_t value =
                Adjust<ToneOn, SaturateOn, NoiseOn>(source[row], columnNoise[row], adjustments);
            column[row] = GbaOf(value);
            if constexpr (!Mode4) {
                preview[row] = PreviewOf(value);
            }
        }
    }
}

// One 16-bit store where the machine is little-endian, two byte stores elsewhere.
inline void StoreLittleEndian(std::uint8_t* out, std::uint16_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, sizeof value);
    } else {
        out[0] = static_cast<std::uint8_t>(value & 0xFF);
        out[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

// The common x86-64 target has 128-bit vectors only. Where the processor has AVX2 the first pass
// runs a copy of the same source compiled for 256-bit vectors, which does the same arithmetic on
// twice the pixels per instruction; the pass takes most of a run's time when adjusting.
// LUMAQ_PORTABLE_ONLY leaves the copy out, so that a test build can run the portable pass too.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) &&                            \
    !defined(LUMAQ_PORTABLE_ONLY)
#define LUMAQ_AVX2_COPY 1
template <bool Mode4, bool ToneOn, bool SaturateOn, bool NoiseOn>
[[gnu::target("avx2"), gnu::flatten]] void
QuantiseBandAvx2(const Scan& s, std::int32_t top, const BandNoise& noise, BandColors& colors) {
    QuantiseBand<Mode4, ToneOn, SaturateOn, NoiseOn>(s, top, noise, colors);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

template <bool Mode4, bool ToneOn, bool SaturateOn, bool NoiseOn>
void QuantiseBandOnThisProcessor(const Scan& s, std::int32_t top, const BandNoise& noise,
                                 BandColors& colors) {
#ifdef LUMAQ_AVX2_COPY
    if (HasAvx2()) {
        QuantiseBandAvx2<Mode4, ToneOn, SaturateOn, NoiseOn>(s, top, noise, colors);
        return;
    }
#endif
    QuantiseBand<Mode4, ToneOn, SaturateOn, NoiseOn>(s, top, noise, colors);
}

struct Tally {
    std::int32_t colorCount = 0;
    std::int32_t dataSize = 0;
};

// Second pass, in scan order. Returns the number of rows converted: all of the band's, or in Mode 4
// those up to the row at whose end more than 256 colours have been met.
template <bool Mode4>
std::int32_t CountBand(const Scan& s, const BandColors& colors, Tally& tally) {
    // Locals, because the byte stores may alias anything, `s` included, for all the compiler knows.
    std::uint16_t* const histogram = s.histogram;
    std::uint8_t* const bitmap = s.bitmap;
    std::uint8_t* const palette = s.palette;
    std::uint8_t* const paletteMap = s.paletteMap;
    const std::int32_t width = s.width;
    std::int32_t colorCount = tally.colorCount;
    std::int32_t dataSize = tally.dataSize;
    std::int32_t row = 0;
    while (row < BandRows) {
        const std::uint32_t* cell = colors.data() + row;
        for (std::int32_t x = 0; x < width; ++x, cell += BandRows) {
            const auto gba = static_cast<std::uint16_t>(*cell);
            if constexpr (Mode4) {
                if (histogram[gba]++ == 0) {
                    if (colorCount < PaletteEntries) {
                        palette[2 * colorCount] = static_cast<std::uint8_t>(gba & 0xFF);
                        palette[2 * colorCount + 1] = static_cast<std::uint8_t>(gba >> 8);
                        paletteMap[gba] = static_cast<std::uint8_t>(colorCount);
                    }
                    ++colorCount;
                }
                // Past a full palette this is a stale entry; such a pixel lies in the row whose end
                // reports the overflow, so no successful run keeps one.
                bitmap[dataSize++] = paletteMap[gba];
            } else {
                // No palette to fill, so the colours met are counted once at the end of the run.
                ++histogram[gba];
                StoreLittleEndian(bitmap + dataSize, gba);
                dataSize += 2;
            }
        }
        ++row;
        if (Mode4 && colorCount > PaletteEntries) {
            break;
        }
    }
    tally.colorCount = colorCount;
    tally.dataSize = dataSize;
    return row;
}

// The Mode 4 preview of the first `rows` rows of the band starting at row `top`.
void PreviewBand(const Scan& s, std::int32_t top, std::int32_t rows, const BandColors& colors) {
    for (std::int32_t x = 0; x < s.width; ++x) {
        std::uint32_t* preview = s.preview + CellIndex(x, top);
        const std::uint32_t* column = colors.data() + x * BandRows;
        for (std::int32_t row = 0; row < rows; ++row) {
            preview[row] = PreviewColor(static_cast<std::uint16_t>(column[row]));
        }
    }
}

template <bool Mode4, bool ToneOn, bool SaturateOn, bool NoiseOn>
ConvertResult Run(ConversionWorkspace& ws, const Scan& s, RandomSource& random,
                  std::int32_t amplitude) {
    BandNoise noise{};
    BandColors colors;
    Tally tally;
    ConvertResult result = ConvertResult::Success;
    for (std::int32_t top = 0; top < s.height; top += BandRows) {
        if constexpr (NoiseOn) {
            DrawBandNoise(random, amplitude, s.width, noise);
        }
        QuantiseBandOnThisProcessor<Mode4, ToneOn, SaturateOn, NoiseOn>(s, top, noise, colors);
        const std::int32_t rows = CountBand<Mode4>(s, colors, tally);
        if constexpr (Mode4) {
            PreviewBand(s, top, rows, colors);
            if (tally.colorCount > PaletteEntries) {
                result = ConvertResult::Mode4Overflow;
                break;
            }
        }
    }
    if constexpr (Mode4) {
        ws.ColorCount = tally.colorCount;
    } else {
        ws.ColorCount = static_cast<std::int32_t>(std::count_if(
            ws.ColorHistogram.begin(), ws.ColorHistogram.end(), [](auto n) { return n != 0; }));
    }
    ws.BitmapDataSize = tally.dataSize;
    // Only the bytes past the data need clearing; the data itself was just written.
    std::fill(ws.BitmapData.begin() + tally.dataSize, ws.BitmapData.end(), std::uint8_t{0});
    return result;
}

template <bool Mode4, bool NoiseOn>
ConvertResult RunAdjusted(ConversionWorkspace& ws, const Scan& s, RandomSource& random,
                          std::int32_t amplitude) {
    const bool tone = ws.Contrast != 0 || ws.Brightness != 0;
    const bool saturate = ws.Saturation != 0;
    if (tone) {
        return saturate ? Run<Mode4, true, true, NoiseOn>(ws, s, random, amplitude)
                        : Run<Mode4, true, false, NoiseOn>(ws, s, random, amplitude);
    }
    return saturate ? Run<Mode4, false, true, NoiseOn>(ws, s, random, amplitude)
                    : Run<Mode4, false, false, NoiseOn>(ws, s, random, amplitude);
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
    ws.PaletteData.fill(0);

    // The 16-bit arithmetic holds adjustments in -16..16; a value beyond counts as the nearest end.
    const auto adjustment = [](std::int32_t v) { return std::clamp<std::int32_t>(v, -16, 16); };
    const std::int32_t contrast = adjustment(ws.Contrast);
    const Adjustments adjustments{static_cast<Channel>(contrast + 8),
                                  static_cast<Channel>(-16 * contrast),
                                  static_cast<Channel>(8 * adjustment(ws.Brightness)),
                                  static_cast<Channel>(adjustment(ws.Saturation))};
    const Scan scan{ws.SourcePixels.data(),
                    ws.PreviewPixels.data(),
                    ws.BitmapData.data(),
                    ws.PaletteData.data(),
                    ws.ColorHistogram.data(),
                    ws.PaletteMap.data(),
                    adjustments,
                    geometry.width,
                    geometry.height};

    if (mode4) {
        return RunAdjusted<true, false>(ws, scan, random, 0);
    }
    if (amplitude == 0) {
        return RunAdjusted<false, false>(ws, scan, random, 0);
    }
    return RunAdjusted<false, true>(ws, scan, random, amplitude);
}

} // namespace lumaq
