// Speed of ConvertPixels in each mode and of each export writer on a photo-like picture.
#include "engine/ConvertPixels.h"
#include "engine/ExportWriters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace lumaq {
namespace {

// Smooth gradients and shapes with a little grain, like a photo: thousands of distinct colours.
// Mode 4 gets the same picture cut to 6 levels a channel (216 colours), as a picture meant for a
// palette would be; otherwise its scan would stop at the first rows.
void FillPhoto(ConversionWorkspace& ws, bool posterise) {
    std::mt19937 grain(2024);
    for (int x = 0; x < GridWidth; ++x) {
        for (int y = 0; y < GridHeight; ++y) {
            const double fx = x / 240.0, fy = y / 160.0;
            const int noise = static_cast<int>(grain() % 13) - 6;
            int r = static_cast<int>(110 + 90 * std::sin(6.0 * fx + 2.0 * fy)) + noise;
            int g = static_cast<int>(120 + 80 * std::cos(4.0 * fy - 3.0 * fx * fy)) + noise;
            int b = static_cast<int>(100 + 70 * std::sin(9.0 * fx * fx + 5.0 * fy)) + noise;
            if (posterise) {
                r = r / 43 * 51;
                g = g / 43 * 51;
                b = b / 43 * 51;
            }
            ws.SourcePixels[static_cast<std::size_t>(CellIndex(x, y))] =
                static_cast<std::uint32_t>(r | g << 8 | b << 16);
        }
    }
}

void Convert(benchmark::State& state) {
    const GbaMode mode = GbaModes[static_cast<std::size_t>(state.range(0))];
    const bool adjusted = state.range(1) != 0;
    auto ws = std::make_unique<ConversionWorkspace>();
    FillPhoto(*ws, mode == GbaMode::Mode4);
    if (adjusted) {
        ws->Contrast = 9;
        ws->Brightness = -9;
        ws->Saturation = 9;
    }
    LinearCongruentialRandom random(ClockSeed());
    const NoiseDithering dither = adjusted ? NoiseDithering::Rough : NoiseDithering::None;
    for (auto _ : state) {
        const ConvertResult result = ConvertPixels(*ws, mode, dither, random);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    if (ConvertPixels(*ws, mode, dither, random) != ConvertResult::Success) {
        state.SkipWithError("the picture did not convert");
    }
    state.SetItemsProcessed(state.iterations() * ws->GBAWidth * ws->GBAHeight);
}
// Arguments: 0 Mode 3, 1 Mode 4, 2 Mode 5; 0 for everything off, 1 for contrast 9, brightness -9,
// saturation 9 and Rough dithering.
BENCHMARK(Convert)
    ->ArgNames({"mode", "adjusted"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

enum class Form { Binary, Assembler, C };

void Export(benchmark::State& state) {
    const auto form = static_cast<Form>(state.range(0));
    const GbaMode mode = GbaModes[static_cast<std::size_t>(state.range(1))];
    auto ws = std::make_unique<ConversionWorkspace>();
    FillPhoto(*ws, mode == GbaMode::Mode4);
    LinearCongruentialRandom random(ClockSeed());
    if (ConvertPixels(*ws, mode, NoiseDithering::None, random) != ConvertResult::Success) {
        state.SkipWithError("the picture did not convert");
        return;
    }
    const ExportData data{mode,
                          {ws->BitmapData.data(), static_cast<std::size_t>(ws->BitmapDataSize)},
                          std::span<const std::uint8_t, PaletteBytes>(ws->PaletteData)};
    const ImageNames names{"photo.bmp", "photo"};
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("engine_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "photo.out").string();
    for (auto _ : state) {
        switch (form) {
        case Form::Binary:
            if (WriteBinaryExport(target, data) != BinaryWriteOutcome::Complete) {
                state.SkipWithError("short write");
            }
            break;
        case Form::Assembler:
            WriteAssemblerExport(target, data, names);
            break;
        case Form::C:
            WriteCExport(target, data, names);
            break;
        }
    }
    std::filesystem::remove_all(folder);
}
// Arguments: 0 binary, 1 assembler, 2 C; 0 Mode 3, 1 Mode 4, 2 Mode 5.
BENCHMARK(Export)
    ->ArgNames({"form", "mode"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumaq
