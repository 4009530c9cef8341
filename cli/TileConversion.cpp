// One picture converted into tiles, a map and a palette, and written in the chosen form.
#include "TileConversion.h"

#include "AdjustedGbaColors.h"
#include "BitmapConversion.h"
#include "ColorReduction.h"
#include "Console.h"
#include "Exception.h"
#include "GbaFormats.h"
#include "InputPicture.h"
#include "MakeTiledGraphics.h"
#include "MergeTiles.h"
#include "MetatileSet.h"
#include "Outputs.h"
#include "PathNames.h"
#include "RenderTiledGraphics.h"
#include "SharedPalette.h"
#include "SourceWriters.h"
#include "TileLayouts.h"
#include "TiledGraphics.h"

#include <algorithm>
#include <optional>
#include <span>

namespace lumaqc {
namespace {

lumaq::TileSettings SettingsOf(const TileOptions& tiles, PaletteChoice palette) {
    lumaq::TileSettings settings;
    settings.bitsPerPixel = tiles.bitsPerPixel;
    settings.map = tiles.map;
    settings.spriteWidth = tiles.spriteWidth;
    settings.spriteHeight = tiles.spriteHeight;
    settings.metatiles = tiles.metatiles;
    settings.blankFirstTile = tiles.blankFirstTile;
    if (tiles.transparent)
        settings.transparent =
            lumaq::GbaColor(int(*tiles.transparent >> 16) & 0xFF,
                            int(*tiles.transparent >> 8) & 0xFF, int(*tiles.transparent) & 0xFF);
    settings.paletteOffset = tiles.paletteOffset;
    settings.arrangement = tiles.arrangement;
    settings.reduction = tiles.reduction;
    settings.tileOffset = tiles.tileOffset;
    settings.mapBank = tiles.mapBank;
    settings.filePalette = palette == PaletteChoice::File ? lumaq::FilePalette::Required
                                                          : lumaq::FilePalette::WhenItFits;
    return settings;
}

bool FitsTiles(const lumaq::Picture& picture) {
    return picture.width % lumaq::TileSide == 0 && picture.height % lumaq::TileSide == 0 &&
           picture.width <= lumaq::LargestTiledSide && picture.height <= lumaq::LargestTiledSide;
}

} // namespace

bool TileConversion::Run(const Job& job, const ReadPicture& read) {
    OutputWriter out(job, console_);
    if (!read.failure.empty())
        return out.Fail(read.failure);
    lumaq::Picture cropped;
    if (options_.area) {
        std::string failure;
        if (!PartOf(read.picture, *options_.area, cropped, failure))
            return out.Fail(failure);
    }
    const lumaq::Picture& picture = options_.area ? cropped : read.picture;
    if (!FitsTiles(picture) || !picture.Decoded())
        return out.Fail("the picture is " + SizeText(picture.width, picture.height) +
                        "; tiles need a width and a height that are multiples of " +
                        std::to_string(lumaq::TileSide) + ", at most " +
                        lumaq::LargestTiledSizeText());
    for (const std::string& warning : picture.warnings)
        console_.Warning(job.input, warning);
    const TileOptions& tiles = *options_.tiles;
    lumaq::TileSettings settings = SettingsOf(tiles, options_.palette);
    if (shared_)
        settings.filePalette = lumaq::FilePalette::Required;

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
    const bool unchanged = options_.brightness == 0 && options_.contrast == 0 &&
                           options_.saturation == 0 &&
                           options_.dither == lumaq::NoiseDithering::None;
    const bool indexed = !picture.indices.empty() && !picture.palette.empty();
    if (indexed && options_.palette != PaletteChoice::Used) {
        if (unchanged) {
            // The file's own palette order survives where the format lets it.
            gba.indices = picture.indices;
            // Fully transparent pixels are index 0 here too, whatever entry the file gave them.
            for (std::size_t i = 0; i < pixels; ++i)
                if (picture.rgba[4 * i + 3] == 0)
                    gba.indices[i] = 0;
            for (const std::uint32_t entry : picture.palette)
                gba.palette.push_back(lumaq::GbaColor(int(entry & 0xFF), int((entry >> 8) & 0xFF),
                                                      int((entry >> 16) & 0xFF)));
        } else if (options_.palette == PaletteChoice::File) {
            return out.Fail(
                "the file's palette cannot be kept: the adjustments change its colours");
        } else {
            console_.Warning(job.input,
                             "the file's palette is not kept: the adjustments change its colours");
        }
    } else if (options_.palette == PaletteChoice::File) {
        return out.Fail("the file's palette cannot be kept: the picture has no palette of its own");
    }
    if (tiles.transparentIndex) {
        const std::size_t swapped = std::size_t(*tiles.transparentIndex);
        if (gba.indices.empty())
            return out.Fail("--transparent-index needs the file's own palette: an indexed picture "
                            "whose colours are not adjusted");
        if (swapped >= gba.palette.size())
            return out.Fail("--transparent-index " + std::to_string(swapped) +
                            " is beyond the file's palette of " +
                            std::to_string(gba.palette.size()) + " entries");
        std::swap(gba.palette[0], gba.palette[swapped]);
        for (std::uint8_t& index : gba.indices)
            index = index == 0 ? std::uint8_t(swapped) : index == swapped ? 0 : index;
    }
    if (shared_ && !shared_->fromFiles) {
        // The shared palette stands for the file's: every picture's colours are in it.
        gba.palette = shared_->colors;
        std::vector<bool> clear(pixels);
        for (std::size_t i = 0; i < pixels; ++i)
            clear[i] = picture.rgba[4 * i + 3] == 0;
        if (!IndexIntoShared(*shared_, tiles.bitsPerPixel, gba.colors, clear, picture.width,
                             picture.height, gba.indices))
            return out.Fail("the picture has colours that the shared palette lacks");
    }
    // Fully transparent pixels are index 0, whatever colour they hide.
    const std::uint16_t transparent = settings.transparent.value_or(
        gba.palette.empty() ? gba.colors.front() : gba.palette.front());
    for (std::size_t i = 0; i < pixels; ++i)
        if (picture.rgba[4 * i + 3] == 0)
            gba.colors[i] = transparent;

    // With --quantize a picture is reduced only when it does not fit as it is, within --colors
    // and --banks where they are given. Fewer than 15 colours a bank cannot be read back from the
    // banks written, so that limit always reduces.
    const QuantizeOptions& quantize = options_.quantize;
    const bool reduceAnyway =
        tiles.bitsPerPixel == 4 && quantize.colors.value_or(lumaq::BankColors) < lumaq::BankColors;
    const auto withinLimits = [&](const lumaq::TiledGraphics& made) {
        if (tiles.bitsPerPixel == 8)
            return int(made.palette.size()) - 1 <= quantize.colors.value_or(lumaq::IndexedColors);
        return made.banksUsed <= quantize.banks.value_or(lumaq::PaletteBankCount);
    };
    int merged = 0;
    // --max-tiles redraws the most alike tiles as one before the tiles are counted.
    const auto build = [&](lumaq::GbaPicture gbaPicture, const lumaq::TileSettings& with) {
        // --quantize reduces tiles too: a map that cannot address them all gets the most alike
        // merged instead of a refusal.
        const bool shared = !lumaq::IsSpriteSheet(with) && with.map != lumaq::TileMap::None &&
                            with.reduction != lumaq::TileReduction::None;
        const int addressable = (with.map == lumaq::TileMap::Affine ? lumaq::AffineTileLimit
                                                                    : lumaq::RegularTileLimit) -
                                with.tileOffset;
        const int limit = !shared                 ? 0
                          : options_.maxTiles > 0 ? options_.maxTiles
                          : quantize.enabled      ? addressable
                                                  : 0;
        if (limit > 0)
            merged = lumaq::MergeClosestTiles(gbaPicture, limit,
                                              with.map == lumaq::TileMap::Regular &&
                                                  with.reduction == lumaq::TileReduction::Flips);
        return lumaq::MakeTiledGraphics(gbaPicture, with);
    };
    lumaq::TiledGraphics graphics;
    lumaq::TileSettings used = settings;
    std::optional<lumaq::RgbPicture> reductionSource;
    // A map of metatiles: the distinct metatiles stacked are converted as one flat-mapped picture,
    // whose map is then each metatile's entries in turn.
    std::optional<lumaq::MetatileSet> metatiles;
    std::vector<std::uint8_t> metaMap; // little-endian, kept while the source file refers to it
    if (tiles.metatiles && tiles.map != lumaq::TileMap::None) {
        if (quantize.enabled || options_.maxTiles > 0)
            return out.Fail("a map of metatiles is written as the picture is: --quantize and "
                            "--max-tiles do not reduce it");
        try {
            metatiles = lumaq::CutIntoMetatiles(gba, tiles.spriteWidth / lumaq::TileSide,
                                                tiles.spriteHeight / lumaq::TileSide,
                                                tiles.blankFirstTile, transparent);
            if (metatiles->strip.height > lumaq::LargestTiledSide)
                return out.Fail(std::to_string(metatiles->strip.height / tiles.spriteHeight) +
                                " distinct metatiles: more than lumaqc's metatile set holds (" +
                                std::to_string(lumaq::LargestTiledSide) +
                                " pixels of them, one below the other)");
            lumaq::TileSettings strip = settings;
            strip.spriteWidth = 0;
            strip.spriteHeight = 0;
            strip.metatiles = false;
            graphics = lumaq::MakeTiledGraphics(metatiles->strip, strip);
        } catch (const lumaq::Exception& error) {
            return out.Fail(error.Message());
        }
    }
    try {
        if (!metatiles && !(quantize.enabled && reduceAnyway))
            graphics = build(gba, settings);
        if (quantize.enabled && (reduceAnyway || !withinLimits(graphics)))
            reductionSource.emplace();
    } catch (const lumaq::Exception& error) {
        if (!quantize.enabled)
            return out.Fail(error.Message());
        reductionSource.emplace();
    }
    if (reductionSource && options_.palette == PaletteChoice::File)
        return out.Fail("the file's palette cannot be kept: the picture's colours are reduced");
    if (reductionSource) {
        // Index 0 is kept for what is transparent: pixels of alpha 0, and those of the colour
        // --transparent names, a key colour that no opaque pixel may show. Without either, the
        // opaque pixels reduced to the top-left pixel's colour share index 0 as they would
        // unreduced.
        *reductionSource = ReductionSource(picture, gba.colors, options_);
        reductionSource->opaque.assign(pixels, 1);
        bool reserved = tiles.transparent.has_value();
        for (std::size_t i = 0; i < pixels; ++i) {
            const bool clear = picture.rgba[4 * i + 3] == 0 ||
                               (tiles.transparent.has_value() && gba.colors[i] == transparent);
            reductionSource->opaque[i] = clear ? 0 : 1;
            reserved = reserved || clear;
        }
        // Index 0 named outright, so that the reduced picture's own top-left colour cannot
        // take its place.
        used.transparent = transparent;
        used.filePalette = lumaq::FilePalette::WhenItFits;
        try {
            graphics = build(ReduceTiles(*reductionSource, used, quantize,
                                         {transparent, reserved, tiles.transparent.has_value()}),
                             used);
        } catch (const lumaq::Exception& error) {
            return out.Fail(error.Message());
        }
    }
    for (const std::string& warning : graphics.warnings)
        console_.Warning(job.input, warning);

    const bool hasMap = !graphics.map.empty();
    const PackedData packedTiles = Pack(graphics.tiles, options_.compression);
    const PackedData packedMap =
        hasMap ? Pack(graphics.map, options_.mapCompression) : PackedData{};
    const std::vector<std::uint8_t> palette = PaletteArray(graphics.palette, options_.paletteRange);
    const PackedData packedPalette = Pack(palette, options_.paletteCompression);
    bool written = false;
    if (options_.paletteOnly && options_.format == OutputFormat::Binary) {
        written = out.WriteBytes(job.palette, packedPalette.bytes);
    } else if (options_.format == OutputFormat::Binary) {
        written = out.WriteBytes(job.tiles, packedTiles.bytes) &&
                  (!hasMap || out.WriteBytes(job.map, packedMap.bytes)) &&
                  (job.palette.empty() || out.WriteBytes(job.palette, packedPalette.bytes));
    } else {
        const std::string depth = std::to_string(tiles.bitsPerPixel) + "bpp";
        lumaq::SourceFile file;
        file.origin = lumaq::ExtractFileName(job.input);
        file.headerName = job.header.empty() ? "" : lumaq::ExtractFileName(job.header);
        if (!options_.paletteOnly)
            file.arrays.push_back(
                {job.label + "Tiles", packedTiles.bytes, options_.wordBytes,
                 std::to_string(graphics.tilesAfterDedup) + " " + depth +
                     " tiles: " + DataSizeText(packedTiles, graphics.tiles.size())});
        if (hasMap && !options_.paletteOnly) {
            const bool affine = settings.map == lumaq::TileMap::Affine;
            file.arrays.push_back(
                {job.label + (metatiles ? "MetaTiles" : "Map"), packedMap.bytes,
                 affine && packedMap.kind == lumaq::Compression::None ? 1 : 2,
                 std::string(affine ? "affine" : "regular") + " map of " +
                     SizeText(graphics.mapWidth, graphics.mapHeight) +
                     " entries: " + DataSizeText(packedMap, graphics.map.size())});
        }
        if (metatiles && !options_.paletteOnly) {
            for (const std::uint16_t index : metatiles->metaMap) {
                metaMap.push_back(std::uint8_t(index & 0xFF));
                metaMap.push_back(std::uint8_t(index >> 8));
            }
            file.arrays.push_back({job.label + "MetaMap", metaMap, 2,
                                   "map of " + SizeText(metatiles->mapWidth, metatiles->mapHeight) +
                                       " metatiles, each its index in " + job.label + "MetaTiles"});
        }
        // Unmapped tiles of an indexed picture over several banks: the program picks each one's.
        const bool banked = std::any_of(graphics.tileBanks.begin(), graphics.tileBanks.end(),
                                        [](std::uint8_t bank) { return bank != 0; });
        if (banked && !options_.paletteOnly)
            file.arrays.push_back({job.label + "TileBanks", graphics.tileBanks, 1,
                                   "the palette bank of each tile, counted from the offset"});
        if (!shared_ && !options_.noPalette)
            file.arrays.push_back({job.label + "Pal", packedPalette.bytes, 2,
                                   std::to_string(palette.size() / 2) + " GBA colours: " +
                                       DataSizeText(packedPalette, palette.size())});
        file.constants = {{job.label + "Width", picture.width},
                          {job.label + "Height", picture.height},
                          {job.label + "BitsPerPixel", tiles.bitsPerPixel},
                          {job.label + "TileCount", graphics.tilesAfterDedup},
                          {job.label + "PaletteOffset", tiles.paletteOffset},
                          {job.label + "BanksUsed", graphics.banksUsed},
                          {job.label + "TilesCompression", lumaq::StreamType(packedTiles.kind)},
                          {job.label + "PalCompression", lumaq::StreamType(packedPalette.kind)}};
        if (shared_ || options_.noPalette)
            file.constants.pop_back();
        if (options_.paletteOnly)
            file.constants = {
                {job.label + "PalCompression", lumaq::StreamType(packedPalette.kind)}};
        else if (hasMap) {
            file.constants.push_back({job.label + "MapWidth", graphics.mapWidth});
            file.constants.push_back({job.label + "MapHeight", graphics.mapHeight});
            file.constants.push_back(
                {job.label + "MapCompression", lumaq::StreamType(packedMap.kind)});
        }
        const std::string text = options_.format == OutputFormat::C ? lumaq::CSourceText(file)
                                                                    : lumaq::GnuAssemblerText(file);
        written = out.WriteText(job.output, text) &&
                  (job.header.empty() || out.WriteText(job.header, lumaq::CHeaderText(file)));
    }
    if (!written)
        return false;

    // Drawn from what was written, so the preview and the score prove the round trip.
    std::vector<std::uint16_t> shown;
    if (!job.preview.empty() || (reductionSource && options_.verbose))
        shown = lumaq::RenderTiledGraphics(graphics, used, picture.width, picture.height);
    if (!job.preview.empty()) {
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
             : std::to_string(graphics.palette.size()) + " colours") +
        (merged > 0 ? ", " + std::to_string(merged) + " merged" : "") +
        (reductionSource && options_.verbose
             ? ", reduced, PSNR " + PsnrText(ShownPsnr(*reductionSource, shown))
             : "");
    if (options_.paletteOnly) {
        console_.Verbose(job.input + " -> " +
                         (options_.format == OutputFormat::Binary ? job.palette : job.output) +
                         " (palette, " + std::to_string(palette.size() / 2) + " entries)");
    } else if (options_.format == OutputFormat::Binary) {
        console_.Verbose(job.input + " -> " + job.tiles + " (" + counts + ")");
        if (hasMap)
            console_.Verbose(job.input + " -> " + job.map + " (map)");
        if (!job.palette.empty())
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
