// One picture converted into tiles, a map and a palette, and written in the chosen form.
#include "TileConversion.h"

#include "AdjustedGbaColors.h"
#include "BitmapConversion.h"
#include "Console.h"
#include "Exception.h"
#include "GbaFormats.h"
#include "InputPicture.h"
#include "MakeTiledGraphics.h"
#include "Outputs.h"
#include "PathNames.h"
#include "RenderTiledGraphics.h"
#include "SourceWriters.h"
#include "TiledGraphics.h"

#include <algorithm>
#include <span>

namespace lumaqc {
namespace {

lumaq::TileSettings SettingsOf(const TileOptions& tiles) {
    lumaq::TileSettings settings;
    settings.bitsPerPixel = tiles.bitsPerPixel;
    settings.map = tiles.map == MapLayout::Affine ? lumaq::TileMap::Affine
                   : tiles.map == MapLayout::None ? lumaq::TileMap::None
                                                  : lumaq::TileMap::Regular;
    settings.spriteWidth = tiles.spriteWidth;
    settings.spriteHeight = tiles.spriteHeight;
    if (tiles.transparent)
        settings.transparent =
            lumaq::GbaColor(int(*tiles.transparent >> 16) & 0xFF,
                            int(*tiles.transparent >> 8) & 0xFF, int(*tiles.transparent) & 0xFF);
    settings.paletteOffset = tiles.paletteOffset;
    return settings;
}

bool FitsTiles(const lumaq::Picture& picture) {
    return picture.width % lumaq::TileSide == 0 && picture.height % lumaq::TileSide == 0 &&
           picture.width <= lumaq::LargestTiledSide && picture.height <= lumaq::LargestTiledSide;
}

std::vector<std::uint8_t> LittleEndian(const std::vector<std::uint16_t>& halfwords) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(halfwords.size() * 2);
    for (const std::uint16_t value : halfwords) {
        bytes.push_back(std::uint8_t(value & 0xFF));
        bytes.push_back(std::uint8_t(value >> 8));
    }
    return bytes;
}

} // namespace

bool TileConversion::Run(const Job& job, const ReadPicture& read) {
    OutputWriter out(job, console_);
    if (!read.failure.empty())
        return out.Fail(read.failure);
    const lumaq::Picture& picture = read.picture;
    if (!FitsTiles(picture) || !picture.Decoded())
        return out.Fail("the picture is " + SizeText(picture.width, picture.height) +
                        "; tiles need a width and a height that are multiples of 8, at most "
                        "1024x1024");
    for (const std::string& warning : picture.warnings)
        console_.Warning(job.input, warning);
    const TileOptions& tiles = *options_.tiles;
    const lumaq::TileSettings settings = SettingsOf(tiles);

    // The same adjustments and noise as the bitmap modes, then each pixel is its GBA colour.
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    std::vector<std::uint32_t> source(pixels);
    bool translucent = false;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* rgba = &picture.rgba[4 * i];
        source[i] = rgba[0] | std::uint32_t(rgba[1]) << 8 | std::uint32_t(rgba[2]) << 16;
        translucent = translucent || (rgba[3] != 0 && rgba[3] != 255);
    }
    if (translucent)
        console_.Warning(job.input, "the picture has pixels that are partly transparent; their "
                                    "colour is taken as it is");
    random_.Seed(options_.seed);
    lumaq::GbaPicture gba{picture.width,
                          picture.height,
                          lumaq::AdjustedGbaColors(source, picture.width, picture.height,
                                                   options_.brightness, options_.contrast,
                                                   options_.saturation, options_.dither, random_),
                          {},
                          {}};
    // Fully transparent pixels are index 0, whatever colour they hide.
    const std::uint16_t transparent = settings.transparent.value_or(gba.colors.front());
    for (std::size_t i = 0; i < pixels; ++i)
        if (picture.rgba[4 * i + 3] == 0)
            gba.colors[i] = transparent;
    const bool unchanged = options_.brightness == 0 && options_.contrast == 0 &&
                           options_.saturation == 0 && options_.dither == lumaq::DitherNone;
    if (unchanged && !picture.indices.empty()) {
        // The file's own palette order survives where the format lets it.
        gba.indices = picture.indices;
        // Fully transparent pixels are index 0 here too, whatever entry the file gave them.
        for (std::size_t i = 0; i < pixels; ++i)
            if (picture.rgba[4 * i + 3] == 0)
                gba.indices[i] = 0;
        for (const std::uint32_t entry : picture.palette)
            gba.palette.push_back(lumaq::GbaColor(int(entry & 0xFF), int((entry >> 8) & 0xFF),
                                                  int((entry >> 16) & 0xFF)));
    }

    lumaq::TiledGraphics graphics;
    try {
        graphics = lumaq::MakeTiledGraphics(gba, settings);
    } catch (const lumaq::Exception& error) {
        return out.Fail(error.Message());
    }

    const bool hasMap = !graphics.map.empty();
    const PackedData packedTiles = Pack(graphics.tiles, options_.compression);
    const PackedData packedMap = hasMap ? Pack(graphics.map, options_.compression) : PackedData{};
    const std::vector<std::uint8_t> palette = LittleEndian(graphics.palette);
    bool written = false;
    if (options_.format == OutputFormat::Binary) {
        written = out.WriteBytes(job.tiles, packedTiles.bytes) &&
                  (!hasMap || out.WriteBytes(job.map, packedMap.bytes)) &&
                  out.WriteBytes(job.palette, palette);
    } else {
        const std::string depth = std::to_string(tiles.bitsPerPixel) + "bpp";
        lumaq::SourceFile file;
        file.origin = lumaq::ExtractFileName(job.input);
        file.headerName = job.header.empty() ? "" : lumaq::ExtractFileName(job.header);
        file.arrays.push_back({job.label + "Tiles", packedTiles.bytes, 4,
                               std::to_string(graphics.tilesAfterDedup) + " " + depth +
                                   " tiles: " + DataSizeText(packedTiles, graphics.tiles.size())});
        if (hasMap) {
            const bool affine = settings.map == lumaq::TileMap::Affine;
            file.arrays.push_back(
                {job.label + "Map", packedMap.bytes,
                 packedMap.kind != lumaq::Compression::None ? 4
                 : affine                                   ? 1
                                                            : 2,
                 std::string(affine ? "affine" : "regular") + " map of " +
                     SizeText(graphics.mapWidth, graphics.mapHeight) +
                     " entries: " + DataSizeText(packedMap, graphics.map.size())});
        }
        file.arrays.push_back({job.label + "Pal", palette, 2,
                               std::to_string(graphics.palette.size()) + " GBA colours"});
        file.constants = {{job.label + "Width", picture.width},
                          {job.label + "Height", picture.height},
                          {job.label + "BitsPerPixel", tiles.bitsPerPixel},
                          {job.label + "TileCount", graphics.tilesAfterDedup},
                          {job.label + "PaletteOffset", tiles.paletteOffset},
                          {job.label + "BanksUsed", graphics.banksUsed},
                          {job.label + "TilesCompression", CompressionType(packedTiles.kind)}};
        if (hasMap) {
            file.constants.push_back({job.label + "MapWidth", graphics.mapWidth});
            file.constants.push_back({job.label + "MapHeight", graphics.mapHeight});
            file.constants.push_back(
                {job.label + "MapCompression", CompressionType(packedMap.kind)});
        }
        const std::string text = options_.format == OutputFormat::C ? lumaq::CSourceText(file)
                                                                    : lumaq::GnuAssemblerText(file);
        written = out.WriteText(job.output, text) &&
                  (job.header.empty() || out.WriteText(job.header, lumaq::CHeaderText(file)));
    }
    if (!written)
        return false;

    if (!job.preview.empty()) {
        // Drawn from what was written, so the preview proves the round trip.
        const std::vector<std::uint16_t> shown =
            lumaq::RenderTiledGraphics(graphics, settings, picture.width, picture.height);
        std::vector<std::uint32_t> colors(shown.size());
        std::transform(shown.begin(), shown.end(), colors.begin(), lumaq::PreviewColor);
        if (!out.WritePreview(picture.width, picture.height, colors))
            return false;
    }
    const std::string counts =
        std::to_string(tiles.bitsPerPixel) + "bpp, " + std::to_string(graphics.tilesBeforeDedup) +
        " tiles, " + std::to_string(graphics.tilesAfterDedup) + " after deduplication, " +
        (tiles.bitsPerPixel == 4
             ? std::to_string(graphics.banksUsed) +
                   (graphics.banksUsed == 1 ? " palette bank" : " palette banks")
             : std::to_string(graphics.palette.size()) + " colours");
    if (options_.format == OutputFormat::Binary) {
        console_.Verbose(job.input + " -> " + job.tiles + " (" + counts + ")");
        if (hasMap)
            console_.Verbose(job.input + " -> " + job.map + " (map)");
        console_.Verbose(job.input + " -> " + job.palette + " (palette)");
    } else {
        console_.Verbose(job.input + " -> " + job.output + " (" + counts + ")");
    }
    if (!job.header.empty())
        console_.Verbose(job.input + " -> " + job.header + " (header)");
    if (!job.preview.empty())
        console_.Verbose(job.input + " -> " + job.preview + " (preview)");
    return true;
}

} // namespace lumaqc
