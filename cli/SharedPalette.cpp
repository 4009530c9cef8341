// One palette for several pictures of a run: made from all their colours before any converts.
#include "SharedPalette.h"

#include "AdjustedGbaColors.h"
#include "GbaFormats.h"
#include "InputPicture.h"
#include "RandomSource.h"
#include "TiledGraphics.h"

#include <stdexcept>

namespace lumaqc {
namespace {

std::vector<std::uint16_t> FilePalette(const lumaq::Picture& picture) {
    std::vector<std::uint16_t> palette;
    for (const std::uint32_t entry : picture.palette)
        palette.push_back(lumaq::GbaColor(int(entry & 0xFF), int((entry >> 8) & 0xFF),
                                          int((entry >> 16) & 0xFF)));
    return palette;
}

} // namespace

std::vector<std::int16_t> EntriesOf(const std::vector<std::uint16_t>& palette) {
    std::vector<std::int16_t> entries(lumaq::GbaColorCount, -1);
    for (std::size_t i = palette.size(); i-- > 0;)
        entries[palette[i] & 0x7FFF] = std::int16_t(i);
    return entries;
}

SharedPalette MakeSharedPalette(const Options& options, const std::vector<std::string>& inputs) {
    const bool unchanged = options.brightness == 0 && options.contrast == 0 &&
                           options.saturation == 0 &&
                           (!options.tiles || options.dither == lumaq::DitherNone);
    const bool tiled = options.tiles.has_value();
    std::vector<bool> shown(lumaq::GbaColorCount, false);
    std::optional<std::uint16_t> transparent;
    if (tiled && options.tiles->transparent) {
        const std::uint32_t rgb = *options.tiles->transparent;
        transparent = lumaq::GbaColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
    }
    std::optional<std::vector<std::uint16_t>> commonFilePalette;
    bool sameFilePalettes = unchanged && options.palette != PaletteChoice::Used;
    lumaq::LinearCongruentialRandom random;
    for (const std::string& input : inputs) {
        const ReadPicture read =
            ReadInput(input, {lumaq::LargestTiledSide, lumaq::LargestTiledSide});
        if (!read.failure.empty() || !read.picture.Decoded())
            continue;
        lumaq::Picture part;
        std::string failure;
        if (options.area && !PartOf(read.picture, *options.area, part, failure))
            continue;
        const lumaq::Picture& picture = options.area ? part : read.picture;
        const std::vector<std::uint16_t> filePalette = FilePalette(picture);
        if (picture.indices.empty() || (commonFilePalette && *commonFilePalette != filePalette))
            sameFilePalettes = false;
        commonFilePalette = filePalette;

        const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
        std::vector<std::uint32_t> source(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint8_t* rgba = &picture.rgba[4 * i];
            source[i] = rgba[0] | std::uint32_t(rgba[1]) << 8 | std::uint32_t(rgba[2]) << 16;
        }
        // The same noise as the conversion: each input starts it afresh.
        random.Seed(options.seed);
        const std::vector<std::uint16_t> colors = lumaq::AdjustedGbaColors(
            source, picture.width, picture.height, options.brightness, options.contrast,
            options.saturation, tiled ? options.dither : lumaq::DitherNone, random);
        if (tiled && !transparent)
            transparent = picture.indices.empty() || filePalette.empty() ? colors.front()
                                                                         : filePalette.front();
        for (std::size_t i = 0; i < pixels; ++i)
            if (!tiled || picture.rgba[4 * i + 3] != 0)
                shown[colors[i] & 0x7FFF] = true;
    }
    SharedPalette shared;
    if (sameFilePalettes && commonFilePalette) {
        shared.colors = *commonFilePalette;
        shared.fromFiles = true;
        return shared;
    }
    if (transparent) {
        shared.colors.push_back(*transparent);
        shown[*transparent] = false;
    }
    for (int color = 0; color < lumaq::GbaColorCount; ++color)
        if (shown[std::size_t(color)])
            shared.colors.push_back(std::uint16_t(color));
    if (shared.colors.size() > std::size_t(lumaq::PaletteEntries))
        throw std::runtime_error("the pictures have " + std::to_string(shared.colors.size()) +
                                 " colours together; a shared palette holds at most 256");
    return shared;
}

} // namespace lumaqc
