// The conversion of the captured picture into GBA data, palette and preview colours.
#include "engine/ConvertPixels.h"

#include "engine/LittleEndian.h"

#include "engine/ProcessorFeatures.h"
#include "engine/Rgb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#ifdef LUMAQ_AVX2_COPY
#include <immintrin.h>
#endif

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
        const Rgb color = RgbOfBgrWord(value);
        auto r = static_cast<Channel>(color.r);
        auto g = static_cast<Channel>(color.g);
        auto b = static_cast<Channel>(color.b);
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

constexpr std::int32_t NoiseOffset(std::int32_t amplitude) {
    return 1 - amplitude / 2;
}

// The band's noise, drawn in scan order and laid out like BandColors. Adding the noise to a channel
// in 0..255 and clamping gives the same for every n beyond +-256 as for +-256, so limiting it keeps
// any amplitude exact in a Channel.
void DrawBandNoise(RandomSource& source, std::int32_t amplitude, std::int32_t width,
                   BandNoise& noise) {
    std::array<std::int32_t, BandCells> drawn;
    source.NextMany(std::span(drawn).first(static_cast<std::size_t>(width * BandRows)), amplitude);
    const std::int32_t offset = NoiseOffset(amplitude);
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t row = 0; row < BandRows; ++row) {
            const std::int32_t n = drawn[static_cast<std::size_t>(row * width + x)] + offset;
            noise[static_cast<std::size_t>(x * BandRows + row)] =
                static_cast<Channel>(std::clamp<std::int32_t>(n, -256, 256));
        }
    }
}

// The program's own generator can draw a band straight into column order, with the offset added,
// for a power-of-two amplitude; up to 512 its noise stays within +-256 and needs no limiting. Any
// other source or amplitude takes DrawBandNoise.
LinearCongruentialRandom* ColumnDrawer(RandomSource& source, std::int32_t amplitude) {
    static_assert(LinearCongruentialRandom::ColumnRows == BandRows);
    const auto n = static_cast<std::uint32_t>(amplitude);
    const bool fits = n != 0 && (n & (n - 1)) == 0 && n <= 512;
    return fits ? dynamic_cast<LinearCongruentialRandom*>(&source) : nullptr;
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

// Where the processor has AVX2 the first pass runs a copy of the same source compiled for 256-bit
// vectors, which does the same arithmetic on twice the pixels per instruction; the pass takes most
// of a run's time when adjusting.
#ifdef LUMAQ_AVX2_COPY
template <bool Mode4, bool ToneOn, bool SaturateOn, bool NoiseOn>
[[gnu::target("avx2"), gnu::flatten]] void
QuantiseBandAvx2(const Scan& s, std::int32_t top, const BandNoise& noise, BandColors& colors) {
    QuantiseBand<Mode4, ToneOn, SaturateOn, NoiseOn>(s, top, noise, colors);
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

// Mode 4's second pass, in scan order. Returns the number of rows converted: those up to the row at
// whose end more than 256 colours have been met, or all of the band's.
std::int32_t MapBand(const Scan& s, const BandColors& colors, Tally& tally) {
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
            if (histogram[gba]++ == 0) {
                if (colorCount < PaletteEntries) {
                    StoreHalfword(palette + 2 * colorCount, gba);
                    paletteMap[gba] = static_cast<std::uint8_t>(colorCount);
                }
                ++colorCount;
            }
            // Past a full palette this is a stale entry; such a pixel lies in the row whose end
            // reports the overflow, so no successful run keeps one.
            bitmap[dataSize++] = paletteMap[gba];
        }
        ++row;
        if (colorCount > PaletteEntries) {
            break;
        }
    }
    tally.colorCount = colorCount;
    tally.dataSize = dataSize;
    return row;
}

// Modes 3 and 5 have no palette to fill and no scan to stop, so their second pass splits in two:
// the colours met are tallied in the order the band holds them, and counted once at the end of the
// run; the pixel data is the band transposed into rows, which vectorises.
void TallyBand(const Scan& s, const BandColors& colors) {
    std::uint16_t* const histogram = s.histogram;
    // Neighbouring pixels often share a colour, and increments of one counter wait on each other
    // through memory. Taking the band as interleaved streams far apart lets such waits overlap.
    constexpr std::size_t Streams = 8;
    static_assert(BandRows % Streams == 0, "every stream is as long");
    const auto length = static_cast<std::size_t>(s.width * BandRows) / Streams;
    for (std::size_t cell = 0; cell < length; ++cell) {
        for (std::size_t stream = 0; stream < Streams; ++stream) {
            ++histogram[static_cast<std::uint16_t>(colors[stream * length + cell])];
        }
    }
}

// The band's rows of pixel data from column `x` on, into `bitmap` at the band's first row.
void StoreBandRows(const BandColors& colors, std::int32_t width, std::int32_t x,
                   std::uint8_t* bitmap) {
    for (std::int32_t row = 0; row < BandRows; ++row) {
        std::uint8_t* out = bitmap + 2 * (row * width + x);
        for (std::int32_t column = x; column < width; ++column, out += 2) {
            StoreHalfword(out, static_cast<std::uint16_t>(colors[column * BandRows + row]));
        }
    }
}

#ifdef LUMAQ_AVX2_COPY
// Eight columns at a time: each column's 16 colours narrow to one vector of 16-bit rows, and an
// 8 x 8 transpose in each 128-bit half turns eight such columns into eight vectors whose low half
// is a row of the band's top half and whose high half the row eight further down. The colours are
// 15-bit, so the signed pack keeps them; x86 is little-endian, so the vector stores are the data.
[[gnu::target("avx2")]] void StoreBandRowsAvx2(const BandColors& colors, std::int32_t width,
                                               std::uint8_t* bitmap) {
    constexpr std::int32_t Columns = 8;
    std::int32_t x = 0;
    for (; x + Columns <= width; x += Columns) {
        __m256i v[Columns]; // not std::array, which would drop the vector type's alignment
        for (std::int32_t i = 0; i < Columns; ++i) {
            const auto* column =
                reinterpret_cast<const __m256i*>(colors.data() + (x + i) * BandRows);
            // The pack interleaves the halves' quarters; the permute puts rows 0..15 in order.
            const __m256i packed =
                _mm256_packs_epi32(_mm256_loadu_si256(column), _mm256_loadu_si256(column + 1));
            v[i] = _mm256_permute4x64_epi64(packed, 0b11011000);
        }
        __m256i t[Columns];
        for (std::int32_t i = 0; i < Columns; i += 2) {
            t[i] = _mm256_unpacklo_epi16(v[i], v[i + 1]);
            t[i + 1] = _mm256_unpackhi_epi16(v[i], v[i + 1]);
        }
        // t[0], t[1]: columns 0 and 1 for rows 0..3 and 4..7; t[2], t[3] columns 2 and 3; ...
        for (std::int32_t i = 0; i < Columns; i += 4) {
            v[i] = _mm256_unpacklo_epi32(t[i], t[i + 2]);
            v[i + 1] = _mm256_unpackhi_epi32(t[i], t[i + 2]);
            v[i + 2] = _mm256_unpacklo_epi32(t[i + 1], t[i + 3]);
            v[i + 3] = _mm256_unpackhi_epi32(t[i + 1], t[i + 3]);
        }
        // v[0..3]: columns 0..3 for rows 0-1, 2-3, 4-5, 6-7; v[4..7] the same for columns 4..7.
        for (std::int32_t i = 0; i < Columns / 2; ++i) {
            const __m256i even = _mm256_unpacklo_epi64(v[i], v[i + 4]);
            const __m256i odd = _mm256_unpackhi_epi64(v[i], v[i + 4]);
            const std::int32_t row = 2 * i;
            _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(bitmap + 2 * ((row + 8) * width + x)),
                                 reinterpret_cast<__m128i*>(bitmap + 2 * (row * width + x)), even);
            _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(bitmap + 2 * ((row + 9) * width + x)),
                                 reinterpret_cast<__m128i*>(bitmap + 2 * ((row + 1) * width + x)),
                                 odd);
        }
    }
    StoreBandRows(colors, width, x, bitmap);
}
#endif

void StoreBandRowsOnThisProcessor(const BandColors& colors, std::int32_t width,
                                  std::uint8_t* bitmap) {
#ifdef LUMAQ_AVX2_COPY
    if (HasAvx2()) {
        StoreBandRowsAvx2(colors, width, bitmap);
        return;
    }
#endif
    StoreBandRows(colors, width, 0, bitmap);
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

// A 32-bit count keeps eight counters to a vector; std::count_if's 64-bit one halves that.
std::int32_t CountColorsMet(const std::array<std::uint16_t, GbaColorCount>& histogram) {
    std::int32_t met = 0;
    for (const std::uint16_t count : histogram) {
        met += count != 0 ? 1 : 0;
    }
    return met;
}

template <bool Mode4, bool ToneOn, bool SaturateOn, bool NoiseOn>
ConvertResult Run(ConversionWorkspace& ws, const Scan& s, RandomSource& random,
                  std::int32_t amplitude) {
    BandNoise noise{};
    BandColors colors;
    Tally tally;
    ConvertResult result = ConvertResult::Success;
    LinearCongruentialRandom* const columnDrawer =
        NoiseOn ? ColumnDrawer(random, amplitude) : nullptr;
    const auto bandNoise = std::span(noise).first(static_cast<std::size_t>(s.width * BandRows));
    for (std::int32_t top = 0; top < s.height; top += BandRows) {
        if constexpr (NoiseOn) {
            if (columnDrawer != nullptr) {
                columnDrawer->NextColumns(bandNoise, amplitude,
                                          static_cast<Channel>(NoiseOffset(amplitude)));
            } else {
                DrawBandNoise(random, amplitude, s.width, noise);
            }
        }
        QuantiseBandOnThisProcessor<Mode4, ToneOn, SaturateOn, NoiseOn>(s, top, noise, colors);
        if constexpr (Mode4) {
            const std::int32_t rows = MapBand(s, colors, tally);
            PreviewBand(s, top, rows, colors);
            if (tally.colorCount > PaletteEntries) {
                result = ConvertResult::Mode4Overflow;
                break;
            }
        } else {
            TallyBand(s, colors);
            StoreBandRowsOnThisProcessor(colors, s.width, s.bitmap + tally.dataSize);
            tally.dataSize += 2 * s.width * BandRows;
        }
    }
    if constexpr (Mode4) {
        ws.ColorCount = tally.colorCount;
    } else {
        ws.ColorCount = CountColorsMet(ws.ColorHistogram);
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

ConvertResult ConvertPixels(ConversionWorkspace& ws, GbaMode mode, NoiseDithering dithering,
                            RandomSource& random) {
    ws.BitmapDataSize = 0;
    ws.ColorCount = 0;
    const bool mode4 = mode == GbaMode::Mode4;
    const std::int32_t amplitude = mode4 ? 0 : DitherAmplitude(dithering);
    const ModeGeometry geometry = GeometryOf(mode);
    ws.GBAWidth = geometry.width;
    ws.GBAHeight = geometry.height;
    ws.ColorHistogram.fill(0);
    ws.PaletteData.fill(0);

    // The 16-bit arithmetic holds adjustments in range; a value beyond counts as the nearest end.
    const auto adjustment = [](std::int32_t v) {
        return std::clamp(v, AdjustmentMin, AdjustmentMax);
    };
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
