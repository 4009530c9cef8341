// Speed of the BIOS's compressions and of the GNU toolchain source writers on a photo-like
// picture of each mode.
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

// Smooth gradients and shapes with a little grain, like a photo, converted by the engine; Mode 4
// gets 6 levels a channel so that its palette holds the picture.
std::vector<std::uint8_t> PhotoBitmap(int mode) {
    auto ws = std::make_unique<ConversionWorkspace>();
    std::mt19937 grain(2024);
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            const double fx = x / 240.0, fy = y / 160.0;
            const int noise = static_cast<int>(grain() % 13) - 6;
            int r = static_cast<int>(110 + 90 * std::sin(6.0 * fx + 2.0 * fy)) + noise;
            int g = static_cast<int>(120 + 80 * std::cos(4.0 * fy - 3.0 * fx * fy)) + noise;
            int b = static_cast<int>(100 + 70 * std::sin(9.0 * fx * fx + 5.0 * fy)) + noise;
            if (mode == Mode4Index) {
                r = r / 43 * 51;
                g = g / 43 * 51;
                b = b / 43 * 51;
            }
            ws->SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] =
                static_cast<std::uint32_t>(r | g << 8 | b << 16);
        }
    }
    LinearCongruentialRandom noDither;
    ConvertPixels(*ws, mode, DitherNone, noDither);
    return {ws->BitmapData.begin(), ws->BitmapData.begin() + ws->BitmapDataSize};
}

void Compression(benchmark::State& state) {
    const auto kind = static_cast<lumaq::Compression>(state.range(0));
    const std::vector<std::uint8_t> bitmap = PhotoBitmap(static_cast<int>(state.range(1)));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> stream = Compress(bitmap, kind);
        size = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["stream_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bitmap.size()));
}
// Arguments: 1 LZ77, 2 RL; mode index.
BENCHMARK(Compression)
    ->ArgNames({"kind", "mode"})
    ->ArgsProduct({{static_cast<int>(Compression::Lz77), static_cast<int>(Compression::Rl)},
                   {Mode3Index, Mode4Index, Mode5Index}})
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
