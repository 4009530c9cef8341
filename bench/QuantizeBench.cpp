// Speed of the colour reduction on a photo: one 256-colour palette for Mode 4, 4bpp tiles over 16
// banks, and a 512x256 background merged down to the 1,024 tiles a regular map can address.
#include "engine/quantize/MergeTiles.h"
#include "engine/quantize/QuantizePicture.h"
#include "picture/PictureFile.h"

#include <benchmark/benchmark.h>

namespace lumaq {
namespace {

// The tests' 256x256 photo, its top-left `width` x `height` (a wider picture repeats it 4 pixels
// lower, so that the copy's tiles are not the same tiles).
RgbPicture Photo(int width, int height) {
    const Picture file = ReadPictureFile(PHOTO_PATH, {1024, 1024});
    RgbPicture picture{width, height, {}, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int fx = x % file.width;
            const int fy = (y + x / file.width * 4) % file.height;
            const std::uint8_t* p =
                &file.rgba[4 * (std::size_t(fy) * std::size_t(file.width) + std::size_t(fx))];
            picture.pixels.push_back({p[0], p[1], p[2]});
        }
    }
    return picture;
}

void ReduceMode4(benchmark::State& state) {
    const RgbPicture photo = Photo(240, 160);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReduceBitmap(photo, {256, 1, Dithering::None}));
    }
}
BENCHMARK(ReduceMode4)->Unit(benchmark::kMillisecond);

void Reduce4bpp16Banks(benchmark::State& state) {
    const RgbPicture photo = Photo(240, 160);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReduceTiledPicture(photo, 4, {15, 16, Dithering::None}, {}));
    }
}
BENCHMARK(Reduce4bpp16Banks)->Unit(benchmark::kMillisecond);

void MergeTo1024Tiles(benchmark::State& state) {
    const GbaPicture reduced =
        ReduceTiledPicture(Photo(512, 256), 4, {15, 16, Dithering::None}, {});
    for (auto _ : state) {
        GbaPicture picture = reduced;
        benchmark::DoNotOptimize(MergeClosestTiles(picture, 1024, true));
    }
}
BENCHMARK(MergeTo1024Tiles)->Unit(benchmark::kMillisecond);

// Noise leaves no tile alike another, the worst case for merging: a side of 512 is 4,096 tiles
// and 1024 is 16,384, each merged down to the 1,024 a regular map addresses.
void MergeNoiseTo1024Tiles(benchmark::State& state) {
    const int side = int(state.range(0));
    GbaPicture noise;
    noise.width = side;
    noise.height = side;
    std::uint32_t seed = 12345;
    for (int i = 0; i < side * side; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.colors.push_back(static_cast<std::uint16_t>((seed >> 16) & 0x7FFF));
    }
    for (auto _ : state) {
        GbaPicture picture = noise;
        benchmark::DoNotOptimize(MergeClosestTiles(picture, 1024, true));
    }
}
BENCHMARK(MergeNoiseTo1024Tiles)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace lumaq
