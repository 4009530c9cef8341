// Speed of the BIOS's compressions on a photo-like picture of each mode and on a drawn one of long
// runs, and of the GNU toolchain source writers.
#include "BiosCompression.h"
#include "ConvertPixels.h"
#include "SourceWriters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace lumaq {
namespace {

// Mode 4 gets 6 levels a channel so that its palette holds the picture.
std::uint32_t Colour(int mode, int r, int g, int b) {
    if (mode == Mode4Index) {
        r = r / 43 * 51;
        g = g / 43 * 51;
        b = b / 43 * 51;
    }
    return static_cast<std::uint32_t>(r | g << 8 | b << 16);
}

std::vector<std::uint8_t> Converted(ConversionWorkspace& ws, int mode) {
    LinearCongruentialRandom noDither;
    ConvertPixels(ws, mode, DitherNone, noDither);
    return {ws.BitmapData.begin(), ws.BitmapData.begin() + ws.BitmapDataSize};
}

// Smooth gradients and shapes with a little grain, like a photo, converted by the engine.
std::vector<std::uint8_t> PhotoBitmap(int mode) {
    auto ws = std::make_unique<ConversionWorkspace>();
    std::mt19937 grain(2024);
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            const double fx = x / 240.0, fy = y / 160.0;
            const int noise = static_cast<int>(grain() % 13) - 6;
            const int r = static_cast<int>(110 + 90 * std::sin(6.0 * fx + 2.0 * fy)) + noise;
            const int g = static_cast<int>(120 + 80 * std::cos(4.0 * fy - 3.0 * fx * fy)) + noise;
            const int b = static_cast<int>(100 + 70 * std::sin(9.0 * fx * fx + 5.0 * fy)) + noise;
            ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] = Colour(mode, r, g, b);
        }
    }
    return Converted(*ws, mode);
}

// A drawn sunset without grain: a sky graded by rows, a graded sun and hills, so that most rows
// are long runs of one colour, the case where many earlier positions share every short prefix.
std::vector<std::uint8_t> SunsetBitmap(int mode) {
    auto ws = std::make_unique<ConversionWorkspace>();
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            const double fy = y / 160.0;
            const double sun = std::hypot(x - 170.0, y - 70.0) / 24.0;
            const double hill = 110 + 14 * std::sin(x / 19.0) + 6 * std::sin(x / 7.0);
            int r = static_cast<int>(50 + 200 * fy), g = static_cast<int>(40 + 110 * fy),
                b = static_cast<int>(170 - 120 * fy);
            if (y > hill) {
                r = 30;
                g = static_cast<int>(120 - 60 * (y - hill) / 50);
                b = 40;
            } else if (sun < 1) {
                r = 255;
                g = static_cast<int>(220 - 90 * sun);
                b = static_cast<int>(120 - 60 * sun);
            }
            ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] = Colour(mode, r, g, b);
        }
    }
    return Converted(*ws, mode);
}

enum class Picture { Photo, Sunset };

void Compression(benchmark::State& state, lumaq::Compression kind, Picture picture, int mode) {
    const std::vector<std::uint8_t> bitmap =
        picture == Picture::Photo ? PhotoBitmap(mode) : SunsetBitmap(mode);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> stream = Compress(bitmap, kind);
        size = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["stream_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bitmap.size()));
}
BENCHMARK_CAPTURE(Compression, Lz77PhotoMode3, Compression::Lz77, Picture::Photo, Mode3Index)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, Lz77PhotoMode4, Compression::Lz77, Picture::Photo, Mode4Index)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, Lz77PhotoMode5, Compression::Lz77, Picture::Photo, Mode5Index)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, Lz77SunsetMode3, Compression::Lz77, Picture::Sunset, Mode3Index)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, Lz77SunsetMode4, Compression::Lz77, Picture::Sunset, Mode4Index)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, RlPhotoMode3, Compression::Rl, Picture::Photo, Mode3Index)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, RlPhotoMode4, Compression::Rl, Picture::Photo, Mode4Index)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, RlPhotoMode5, Compression::Rl, Picture::Photo, Mode5Index)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, RlSunsetMode3, Compression::Rl, Picture::Sunset, Mode3Index)
    ->Unit(benchmark::kMicrosecond);

enum class SourceForm { Assembler, C, Header };

// The Mode 3 picture's 76,800 bytes as one array of halfwords.
void SourceText(benchmark::State& state) {
    const auto form = static_cast<SourceForm>(state.range(0));
    const std::vector<std::uint8_t> bitmap = PhotoBitmap(Mode3Index);
    const SourceFile file{"photo.png",
                          "photo.h",
                          {{"photoBitmap", bitmap, 2, "Mode 3 bitmap, 76800 bytes"}},
                          {{"photoMode", 3}, {"photoWidth", 240}, {"photoHeight", 160}}};
    for (auto _ : state) {
        const std::string text = form == SourceForm::Assembler ? GnuAssemblerText(file)
                                 : form == SourceForm::C       ? CSourceText(file)
                                                               : CHeaderText(file);
        benchmark::DoNotOptimize(text.data());
    }
}
// Arguments: 0 GNU assembler, 1 C, 2 header.
BENCHMARK(SourceText)->ArgName("form")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumaq
