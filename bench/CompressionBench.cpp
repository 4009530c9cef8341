// Speed of the BIOS's compressions (LZ77, RL, Huffman) on a photo-like picture of each mode and on
// a drawn one of long runs (the compression tests' own pictures), and of the GNU toolchain source
// writers.
#include "engine/ConvertPixels.h"
#include "engine/compress/BiosCompression.h"
#include "engine/source/SourceWriters.h"
#include "tests/compress/TestPictures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace lumaq {
namespace {

enum class Picture { Photo, Sunset };

void Compression(benchmark::State& state, lumaq::Compression kind, Picture picture, GbaMode mode) {
    const std::vector<std::uint8_t> bitmap =
        (picture == Picture::Photo ? test::PhotoPicture(mode) : test::DrawnPicture(mode)).bitmap;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> stream = Compress(bitmap, kind);
        size = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["stream_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bitmap.size()));
}
BENCHMARK_CAPTURE(Compression, Lz77PhotoMode3, Compression::Lz77, Picture::Photo, GbaMode::Mode3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, Lz77PhotoMode4, Compression::Lz77, Picture::Photo, GbaMode::Mode4)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, Lz77PhotoMode5, Compression::Lz77, Picture::Photo, GbaMode::Mode5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, Lz77SunsetMode3, Compression::Lz77, Picture::Sunset, GbaMode::Mode3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, Lz77SunsetMode4, Compression::Lz77, Picture::Sunset, GbaMode::Mode4)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, RlPhotoMode3, Compression::Rl, Picture::Photo, GbaMode::Mode3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, RlPhotoMode4, Compression::Rl, Picture::Photo, GbaMode::Mode4)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, RlPhotoMode5, Compression::Rl, Picture::Photo, GbaMode::Mode5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compression, RlSunsetMode3, Compression::Rl, Picture::Sunset, GbaMode::Mode3)
    ->Unit(benchmark::kMicrosecond);

// Both symbol sizes' codes and the shorter stream, as -z huffman writes it.
void HuffmanCompression(benchmark::State& state, Picture picture, GbaMode mode) {
    const std::vector<std::uint8_t> bitmap =
        (picture == Picture::Photo ? test::PhotoPicture(mode) : test::DrawnPicture(mode)).bitmap;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> stream = CompressHuffman(bitmap);
        size = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["stream_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bitmap.size()));
}
BENCHMARK_CAPTURE(HuffmanCompression, PhotoMode3, Picture::Photo, GbaMode::Mode3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HuffmanCompression, PhotoMode4, Picture::Photo, GbaMode::Mode4)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HuffmanCompression, SunsetMode4, Picture::Sunset, GbaMode::Mode4)
    ->Unit(benchmark::kMicrosecond);

enum class SourceForm { Assembler, C, Header };

// The Mode 3 picture's 76,800 bytes as one array of words, as lumaqc writes bitmaps.
void SourceText(benchmark::State& state) {
    const auto form = static_cast<SourceForm>(state.range(0));
    const std::vector<std::uint8_t> bitmap = test::PhotoPicture(GbaMode::Mode3).bitmap;
    const SourceFile file{"photo.png",
                          "photo.h",
                          {{"photoBitmap", bitmap, 4, "Mode 3 bitmap, 76800 bytes"}},
                          {{"photoMode", 3}, {"photoWidth", 240}, {"photoHeight", 160}},
                          {}};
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
