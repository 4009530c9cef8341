// Speed of turning a 512x512 picture into a deduplicated 4bpp regular background.
#include "engine/tiles/MakeTiledGraphics.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace lumaq {
namespace {

// A level-like picture: 96 tile patterns placed at random, each as it is or flipped either way,
// in eight sets of 12 colours (one set a 64x64 region), so the tiles need eight banks and about
// 700 distinct tiles stay after deduplication.
GbaPicture LevelPicture() {
    constexpr int Side = 512;
    GbaPicture picture;
    picture.width = Side;
    picture.height = Side;
    picture.colors.assign(Side * Side, 0);
    std::mt19937 choose(7);
    std::uint32_t patterns[96][8];
    for (auto& pattern : patterns) {
        for (auto& row : pattern) {
            row = static_cast<std::uint32_t>(choose()); // 8 pixels of 4 bits, 0..12 after modulo
        }
    }
    for (int ty = 0; ty < Side / 8; ++ty) {
        for (int tx = 0; tx < Side / 8; ++tx) {
            const auto& pattern = patterns[choose() % 96];
            const unsigned flips = choose() % 4;
            const int group = (tx / 8 + 3 * (ty / 8)) % 8;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const int px = (flips & 1) != 0 ? 7 - x : x;
                    const int py = (flips & 2) != 0 ? 7 - y : y;
                    const auto shade = static_cast<int>((pattern[py] >> (4 * px) & 15) % 13);
                    picture.colors[static_cast<std::size_t>(ty * 8 + y) * Side + tx * 8 + x] =
                        shade == 0 ? 0 : static_cast<std::uint16_t>((group * 12 + shade) * 331);
                }
            }
        }
    }
    picture.colors[0] = 0;
    return picture;
}

void BM_Tiles512Regular4bpp(benchmark::State& state) {
    const GbaPicture picture = LevelPicture();
    const TileSettings settings{};
    int tiles = 0, banks = 0;
    for (auto _ : state) {
        const TiledGraphics graphics = MakeTiledGraphics(picture, settings);
        tiles = graphics.tilesAfterDedup;
        banks = graphics.banksUsed;
        benchmark::DoNotOptimize(graphics.tiles.data());
    }
    state.counters["tiles"] = tiles;
    state.counters["banks"] = banks;
}
BENCHMARK(BM_Tiles512Regular4bpp)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumaq
