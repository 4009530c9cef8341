// Writes the fuzz target's seed corpus into the folder named on the command line: the picture
// tests' own bitmaps, every depth, header and encoding the loader reads, kept small.
#include "BitmapWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using gbakit::test::BitmapLayout;
using gbakit::test::Bytes;

bool WriteSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const BitmapLayout layouts[] = {
        {5, 3, 1},
        {7, 3, 4},
        {5, 3, 8},
        {5, 3, 8, false, 12},
        {5, 3, 16},
        {5, 3, 24, true},
        {5, 3, 32},
        {6, 4, 16, false, 40, {0xF800, 0x07E0, 0x001F}},
        {6, 4, 16, false, 52, {0x001F, 0x03E0, 0x7C00}},
        {6, 4, 32, false, 56, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {6, 4, 32, true, 108, {0x000000FF, 0x0000FF00, 0x00FF0000}},
        {6, 4, 24, false, 124},
    };
    const Bytes rleRecords[] = {
        gbakit::test::GoodRle(),
        {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1},
        {1, 5, 0, 2, 2, 1, 1, 6, 0, 1},
        {0, 1},
    };

    bool written = true;
    int n = 0;
    for (const BitmapLayout& layout : layouts)
        written &= WriteSeed(folder, "plain-" + std::to_string(n++) + ".bmp",
                             gbakit::test::MakeBitmap(layout));
    for (const int bitCount : {8, 4})
        for (const Bytes& records : rleRecords)
            written &= WriteSeed(folder, "rle-" + std::to_string(n++) + ".bmp",
                                 gbakit::test::MakeRle(bitCount, 4, 4, records));
    written &= WriteSeed(folder, "rle-picture.bmp",
                         gbakit::test::MakeRle(8, 160, 128, {0, 2, 80, 64, 80, 0x57, 0, 1}));
    if (!written) {
        std::fprintf(stderr, "picture_fuzz_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
