// One picture converted into tiles, a map and a palette, and written in the chosen form.
#include "cli/conversions/TileConversion.h"

#include "cli/Console.h"
#include "cli/conversions/BitmapConversion.h"
#include "cli/conversions/ColorLevels.h"
#include "cli/conversions/ColorReduction.h"
#include "cli/conversions/SharedPalette.h"
#include "cli/grit/GritSummary.h"
#include "cli/outputs/Outputs.h"
#include "engine/Exception.h"
#include "engine/GbaFormats.h"
#include "engine/LittleEndian.h"
#include "engine/PathNames.h"
#include "engine/quantize/MergeTiles.h"
#include "engine/source/SourceWriters.h"
#include "engine/tiles/ColumnMajorTiles.h"
#include "engine/tiles/MakeTiledGraphics.h"
#include "engine/tiles/MetatileSet.h"
#include "engine/tiles/RenderTiledGraphics.h"
#include "engine/tiles/TileLayouts.h"
#include "engine/tiles/TiledGraphics.h"

#include <algorithm>
#include <optional>
#include <span>

namespace lumaqc {
namespace {

// `picture`'s pixels, indices included, with its tile grid transposed (see `TransposeTileGrid`);
// a picture whose sides are multiples of 8.
lumaq::Picture TilesColumnByColumn(const lumaq::Picture& picture) {
    lumaq::Picture moved = picture;
    moved.width = picture.height;
    moved.height = picture.width;
    moved.rgba = lumaq::TransposeTileGrid(picture.rgba, picture.width, picture.height, 4);
    if (!picture.indices.empty())
        moved.indices = lumaq::TransposeTileGrid(picture.indices, picture.width, picture.height);
    return moved;
}

// `rounded`: the pixels' channels are rounded, and so is the --transparent colour they are matched
// against.
lumaq::TileSettings SettingsOf(const TileOptions& tiles, PaletteChoice palette, bool rounded) {
    lumaq::TileSettings settings = tiles;
    if (tiles.transparentRgb)
        settings.transparent = GbaColorOf(rounded, lumaq::RgbOfHex(*tiles.transparentRgb));
    settings.filePalette = palette == PaletteChoice::File ? lumaq::FilePalette::Required
                                                          : lumaq::FilePalette::WhenItFits;
    return settings;
}

bool Mapped(const TileOptions& tiles) {
    return tiles.map != lumaq::TileMap::None && tiles.spriteWidth == 0;
}

// Gives `pixels`' memory back for the steps that follow.
template <typename T> void Release(std::vector<T>& pixels) {
    std::vector<T>().swap(pixels);
}

bool FitsTiles(const lumaq::Picture& picture, const TileOptions& tiles) {
    return picture.width % lumaq::TileSide == 0 && picture.height % lumaq::TileSide == 0 &&
           lumaq::FitsTiledSize(picture.width, picture.height, Mapped(tiles));
}

} // namespace

// What the tiles of one picture came to, carried from their making to the files and messages.
struct TileConversion::Made {
    lumaq::TiledGraphics graphics;
    lumaq::TileSettings used; ///< the settings the graphics were made with
    /// Set when the colours were reduced; its pixels are kept only for --verbose's score.
    std::optional<lumaq::RgbPicture> reductionSource;
    std::optional<lumaq::MetatileSet> metatiles; ///< set for a map of metatiles
    int merged = 0;                              ///< tiles that --max-tiles merged
};

// The arrays as they are written.
struct TileConversion::Packed {
    PackedData tiles;
    PackedData map;
    std::vector<std::uint8_t> palette; ///< unpacked, for its size in messages
    PackedData packedPalette;
};

bool TileConversion::TakesPicture(const Job& job, const lumaq::Picture& given, OutputWriter& out) {
    if (!FitsTiles(given, *options_.tiles) || !given.Decoded())
        return out.Fail("the picture is " + SizeText(given.width, given.height) +
                        "; tiles need a width and a height that are multiples of " +
                        std::to_string(lumaq::TileSide) + ", at most " +
                        lumaq::LargestTiledSizeText(Mapped(*options_.tiles)));
    for (const std::string& warning : given.warnings)
        console_.Warning(job.input, warning);
    if (options_.tiles->map == lumaq::TileMap::Affine &&
        !lumaq::ShownAsAffineBackground(given.width, given.height))
        console_.Warning(job.input, "the console shows affine maps of " + lumaq::AffineSideList() +
                                        " pixels a side, square; a " +
                                        SizeText(given.width, given.height) +
                                        " one is for a program that copies from it");
    return true;
}

TileConversion::Packed TileConversion::PackedArrays(const Made& made, const lumaq::GbaPicture& gba,
                                                    const lumaq::Picture& given) const {
    Packed packed;
    packed.tiles = Pack(made.graphics.tiles, options_.compression);
    if (!made.graphics.map.empty())
        packed.map = Pack(made.graphics.map, options_.mapCompression);
    // grit writes as many entries as the file's indices can name, and no more than that, whatever
    // range is asked for.
    const bool wholePalette =
        options_.wholePalette && !made.reductionSource && !gba.indices.empty();
    const std::vector<std::uint16_t> palette =
        wholePalette ? PaletteOfFileDepth(made.graphics.palette, GritIndexBits(given))
                     : made.graphics.palette;
    packed.palette =
        PaletteArray(palette, wholePalette ? RangeOfCount(options_.paletteRange, palette.size())
                                           : options_.paletteRange);
    packed.packedPalette = Pack(packed.palette, options_.paletteCompression);
    return packed;
}

bool TileConversion::Run(const Job& job, lumaq::Picture& given, OutputWriter& out) {
    if (!TakesPicture(job, given, out))
        return false;
    // Column by column is row by row over the transposed tile grid, whose blocks are transposed
    // too; the preview turns it back.
    tiles_ = *options_.tiles;
    lumaq::Picture transposed;
    if (tiles_.columnMajor) {
        transposed = TilesColumnByColumn(given);
        Release(given.rgba);
        Release(given.indices);
        std::swap(tiles_.spriteWidth, tiles_.spriteHeight);
    }
    lumaq::Picture& picture = tiles_.columnMajor ? transposed : given;
    lumaq::TileSettings settings = SettingsOf(tiles_, options_.palette, Rounded());
    if (shared_)
        settings.filePalette = lumaq::FilePalette::Required;

    lumaq::GbaPicture gba = AdjustedPicture(job, picture);
    std::string failure;
    if (!TakeFilePalette(job, picture, gba, failure) || !SwapTransparentIndex(gba, failure) ||
        !IndexIntoSharedPalette(picture, gba, failure))
        return out.Fail(failure);
    // Fully transparent pixels are index 0, whatever colour they hide.
    const std::uint16_t transparent = settings.transparent.value_or(
        gba.palette.empty() ? gba.colors.front() : gba.palette.front());
    for (std::size_t i = 0; i < gba.colors.size(); ++i)
        if (clear_[i])
            gba.colors[i] = transparent;
    // Past this point only a colour reduction looks at the picture's own pixels.
    if (!options_.quantize.enabled)
        Release(picture.rgba);

    Made made;
    made.used = settings;
    if (!MakeGraphics(picture, gba, transparent, made, failure))
        return out.Fail(failure);
    for (const std::string& warning : made.graphics.warnings)
        console_.Warning(job.input, warning);

    const Packed packed = PackedArrays(made, gba, given);
    const bool written = options_.format == OutputFormat::Binary
                             ? WriteBinary(job, made, packed, out)
                             : WriteSource(job, picture, made, packed, out);
    return written && WritePreviewAndReport(job, picture, made, packed, out);
}

lumaq::GbaPicture TileConversion::AdjustedPicture(const Job& job, lumaq::Picture& picture) {
    // The same adjustments and noise as the bitmap modes, then each pixel is its GBA colour.
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    bool translucent = false;
    clear_.assign(pixels, false);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t alpha = picture.rgba[4 * i + 3];
        translucent = translucent || (alpha != 0 && alpha != 255);
        clear_[i] = alpha == 0;
    }
    if (translucent)
        console_.Warning(job.input, "the picture has pixels that are partly transparent; their "
                                    "colour is taken as it is");
    lumaq::GbaPicture gba{picture.width, picture.height, {}, {}, {}};
    // A file of indices whose colours are rounded as they are takes its colours from its palette
    // (see `PictureGbaColors`), and no later step reads the RGBA pixels: they go before the
    // colours take their room.
    if (Rounded() && !options_.quantize.enabled && picture.indices.size() == pixels &&
        !picture.palette.empty())
        Release(picture.rgba);
    random_.Seed(options_.seed);
    gba.colors = PictureGbaColors(picture, options_, options_.dither != lumaq::NoiseDithering::None,
                                  random_);
    return gba;
}

bool TileConversion::Rounded() const {
    return RoundsColors(options_, options_.dither != lumaq::NoiseDithering::None);
}

bool TileConversion::TakeFilePalette(const Job& job, lumaq::Picture& picture,
                                     lumaq::GbaPicture& gba, std::string& failure) const {
    const bool unchanged =
        !options_.AdjustsColors() && options_.dither == lumaq::NoiseDithering::None;
    const bool indexed = !picture.indices.empty() && !picture.palette.empty();
    if (!indexed || options_.palette == PaletteChoice::Used) {
        if (options_.palette == PaletteChoice::File) {
            failure = "the file's palette cannot be kept: the picture has no palette of its own";
            return false;
        }
        return true;
    }
    if (!unchanged) {
        if (options_.palette == PaletteChoice::File) {
            failure = "the file's palette cannot be kept: the adjustments change its colours";
            return false;
        }
        console_.Warning(job.input,
                         "the file's palette is not kept: the adjustments change its colours");
        return true;
    }
    // The file's own palette order survives where the format lets it.
    gba.indices = std::move(picture.indices);
    picture.indices.clear();
    // Fully transparent pixels are index 0 here too, whatever entry the file gave them.
    for (std::size_t i = 0; i < gba.indices.size(); ++i)
        if (clear_[i])
            gba.indices[i] = 0;
    for (const std::uint32_t entry : picture.palette)
        gba.palette.push_back(GbaColorOf(Rounded(), lumaq::RgbOfBgrWord(entry)));
    return true;
}

bool TileConversion::SwapTransparentIndex(lumaq::GbaPicture& gba, std::string& failure) const {
    if (!tiles_.transparentIndex)
        return true;
    const std::size_t swapped = std::size_t(*tiles_.transparentIndex);
    if (gba.indices.empty()) {
        failure = "--transparent-index needs the file's own palette: an indexed picture whose "
                  "colours are not adjusted";
        return false;
    }
    if (swapped >= gba.palette.size()) {
        failure = "--transparent-index " + std::to_string(swapped) +
                  " is beyond the file's palette of " + std::to_string(gba.palette.size()) +
                  " entries";
        return false;
    }
    std::swap(gba.palette[0], gba.palette[swapped]);
    for (std::uint8_t& index : gba.indices)
        index = index == 0 ? std::uint8_t(swapped) : index == swapped ? 0 : index;
    return true;
}

bool TileConversion::IndexIntoSharedPalette(const lumaq::Picture& picture, lumaq::GbaPicture& gba,
                                            std::string& failure) const {
    if (!shared_ || shared_->fromFiles)
        return true;
    // The shared palette stands for the file's: every picture's colours are in it.
    gba.palette = shared_->colors;
    return IndexIntoShared(*shared_, tiles_.bitsPerPixel, gba.colors, clear_, picture.width,
                           picture.height, gba.indices, failure);
}

bool TileConversion::MakeGraphics(lumaq::Picture& picture, lumaq::GbaPicture& gba,
                                  std::uint16_t transparent, Made& made,
                                  std::string& failure) const {
    const TileOptions& tiles = tiles_;
    const QuantizeOptions& quantize = options_.quantize;
    if (tiles.metatiles && tiles.map != lumaq::TileMap::None) {
        if (quantize.enabled || options_.maxTiles > 0) {
            failure = "a map of metatiles is written as the picture is: --quantize and "
                      "--max-tiles do not reduce it";
            return false;
        }
        return MakeMetatiles(gba, transparent, made, failure);
    }
    // With --quantize a picture is reduced only when it does not fit as it is, within --colors
    // and --banks where they are given. Fewer than 15 colours a bank cannot be read back from the
    // banks written, so that limit always reduces.
    const bool reduceAnyway = quantize.backdrop.has_value() ||
                              (tiles.bitsPerPixel == 4 &&
                               quantize.colors.value_or(lumaq::BankColors) < lumaq::BankColors);
    const auto withinLimits = [&](const lumaq::TiledGraphics& graphics) {
        if (tiles.bitsPerPixel == 8)
            return int(graphics.palette.size()) - 1 <=
                   quantize.colors.value_or(lumaq::IndexedColors);
        return graphics.banksUsed <= quantize.banks.value_or(lumaq::PaletteBankCount);
    };
    // More colours than any palette within the limits holds: no need to lay out (and merge) the
    // tiles of a picture that cannot fit.
    const auto tooManyColors = [&] {
        const int most =
            tiles.bitsPerPixel == 8
                ? 1 + quantize.colors.value_or(lumaq::IndexedColors)
                : 1 + lumaq::BankColors * quantize.banks.value_or(lumaq::PaletteBankCount);
        std::vector<bool> met(lumaq::GbaColorCount, false);
        int count = 0;
        for (const std::uint16_t color : gba.colors)
            if (!met[color & 0x7FFF]) {
                met[color & 0x7FFF] = true;
                if (++count > most)
                    return true;
            }
        return false;
    };
    bool reduce = false;
    try {
        const bool mustReduce = quantize.enabled && (reduceAnyway || tooManyColors());
        if (!mustReduce)
            made.graphics = MergedTiles(gba, made.used, made.merged);
        reduce = mustReduce || (quantize.enabled && !withinLimits(made.graphics));
    } catch (const lumaq::Exception& error) {
        if (!quantize.enabled) {
            failure = error.Message();
            return false;
        }
        reduce = true;
    }
    if (!reduce)
        return true;
    if (options_.palette == PaletteChoice::File) {
        failure = "the file's palette cannot be kept: the picture's colours are reduced";
        return false;
    }
    return MakeReduced(picture, gba, transparent, made, failure);
}

bool TileConversion::MakeMetatiles(const lumaq::GbaPicture& gba, std::uint16_t transparent,
                                   Made& made, std::string& failure) const {
    // The distinct metatiles stacked are converted as one flat-mapped picture, whose map is then
    // each metatile's entries in turn.
    const TileOptions& tiles = tiles_;
    try {
        made.metatiles = lumaq::CutIntoMetatiles(gba, tiles.spriteWidth / lumaq::TileSide,
                                                 tiles.spriteHeight / lumaq::TileSide,
                                                 tiles.blankFirstTile, transparent);
        if (made.metatiles->strip.height > lumaq::LargestTiledSide) {
            failure = std::to_string(made.metatiles->strip.height / tiles.spriteHeight) +
                      " distinct metatiles: more than lumaqc's metatile set holds (" +
                      std::to_string(lumaq::LargestTiledSide) +
                      " pixels of them, one below the other)";
            return false;
        }
        lumaq::TileSettings strip = made.used;
        strip.spriteWidth = 0;
        strip.spriteHeight = 0;
        strip.metatiles = false;
        made.graphics = lumaq::MakeTiledGraphics(made.metatiles->strip, strip);
    } catch (const lumaq::Exception& error) {
        failure = error.Message();
        return false;
    }
    return true;
}

int TileConversion::MergeLimit(const lumaq::TileSettings& with) const {
    // --max-tiles redraws the most alike tiles as one before the tiles are counted; --quantize
    // reduces tiles too: a map that cannot address them all gets the most alike merged instead
    // of a refusal.
    const bool shared = !lumaq::IsSpriteSheet(with) && with.map != lumaq::TileMap::None &&
                        with.reduction != lumaq::TileReduction::None;
    const int addressable = lumaq::TileLimitOf(with.map) - with.tileOffset;
    return !shared                     ? 0
           : options_.maxTiles > 0     ? options_.maxTiles
           : options_.quantize.enabled ? addressable
                                       : 0;
}

lumaq::TiledGraphics TileConversion::MergedTiles(const lumaq::GbaPicture& gba,
                                                 const lumaq::TileSettings& with,
                                                 int& merged) const {
    if (MergeLimit(with) <= 0)
        return lumaq::MakeTiledGraphics(gba, with);
    return MergedTiles(lumaq::GbaPicture(gba), with, merged);
}

lumaq::TiledGraphics TileConversion::MergedTiles(lumaq::GbaPicture&& gba,
                                                 const lumaq::TileSettings& with,
                                                 int& merged) const {
    const int limit = MergeLimit(with);
    if (limit > 0)
        merged = lumaq::MergeClosestTiles(gba, limit,
                                          with.map == lumaq::TileMap::Regular &&
                                              with.reduction == lumaq::TileReduction::Flips);
    return lumaq::MakeTiledGraphics(gba, with);
}

bool TileConversion::MakeReduced(lumaq::Picture& picture, lumaq::GbaPicture& gba,
                                 std::uint16_t transparent, Made& made,
                                 std::string& failure) const {
    // Index 0 is kept for what is transparent: pixels of alpha 0, and those of the colour
    // --transparent names, a key colour that no opaque pixel may show. No opaque pixel takes
    // it: on the console index 0 shows what lies below.
    const TileOptions& tiles = tiles_;
    lumaq::RgbPicture& source =
        made.reductionSource.emplace(ReductionSource(picture, gba.colors, options_));
    source.opaque.assign(gba.colors.size(), 1);
    for (std::size_t i = 0; i < gba.colors.size(); ++i) {
        const bool clear =
            clear_[i] || (tiles.transparentRgb.has_value() && gba.colors[i] == transparent);
        source.opaque[i] = clear ? 0 : 1;
    }
    // The reduction works from `source` alone.
    Release(picture.rgba);
    Release(gba.colors);
    // --backdrop gives index 0 a colour that the opaque pixels may show too.
    const std::optional<std::uint16_t> backdrop = BackdropColor(options_.quantize);
    const lumaq::IndexZero zero{backdrop.value_or(transparent), backdrop.has_value(),
                                tiles.transparentRgb.has_value()};
    // Index 0 named outright, so that the reduced picture's own top-left colour cannot take its
    // place.
    made.used.transparent = zero.color;
    made.used.filePalette = lumaq::FilePalette::WhenItFits;
    try {
        lumaq::GbaPicture reduced = ReduceTiles(source, made.used, options_.quantize, zero);
        // Kept only for the score that --verbose tells.
        if (!options_.verbose) {
            Release(source.pixels);
            Release(source.opaque);
        }
        made.graphics = MergedTiles(std::move(reduced), made.used, made.merged);
    } catch (const lumaq::Exception& error) {
        failure = error.Message();
        return false;
    }
    return true;
}

bool TileConversion::WriteBinary(const Job& job, const Made& made, const Packed& packed,
                                 OutputWriter& out) const {
    if (options_.paletteOnly)
        return out.WriteBytes(job.palette, packed.packedPalette.bytes);
    return out.WriteBytes(job.tiles, packed.tiles.bytes) &&
           (made.graphics.map.empty() || out.WriteBytes(job.map, packed.map.bytes)) &&
           (job.palette.empty() || out.WriteBytes(job.palette, packed.packedPalette.bytes));
}

std::vector<lumaq::SourceArray>
TileConversion::SourceArrays(const Job& job, const Made& made, const Packed& packed,
                             std::span<const std::uint8_t> metaMap) const {
    const TileOptions& tiles = tiles_;
    const lumaq::TiledGraphics& graphics = made.graphics;
    const std::string depth = std::to_string(tiles.bitsPerPixel) + "bpp";
    std::vector<lumaq::SourceArray> arrays;
    if (!options_.paletteOnly)
        arrays.push_back({job.label + "Tiles", packed.tiles.bytes, options_.wordBytes,
                          std::to_string(graphics.tilesAfterDedup) + " " + depth +
                              " tiles: " + DataSizeText(packed.tiles, graphics.tiles.size())});
    if (!graphics.map.empty() && !options_.paletteOnly) {
        const bool affine = made.used.map == lumaq::TileMap::Affine;
        arrays.push_back({job.label + (made.metatiles ? "MetaTiles" : "Map"), packed.map.bytes,
                          options_.mapWordBytes.value_or(
                              affine && packed.map.kind == lumaq::Compression::None ? 1 : 2),
                          std::string(affine ? "affine" : "regular") + " map of " +
                              SizeText(graphics.mapWidth, graphics.mapHeight) +
                              " entries: " + DataSizeText(packed.map, graphics.map.size())});
    }
    if (made.metatiles && !options_.paletteOnly)
        arrays.push_back({job.label + "MetaMap", metaMap, 2,
                          "map of " +
                              SizeText(made.metatiles->mapWidth, made.metatiles->mapHeight) +
                              " metatiles, each its index in " + job.label + "MetaTiles"});
    // Unmapped tiles of an indexed picture over several banks: the program picks each one's.
    const bool banked = std::any_of(graphics.tileBanks.begin(), graphics.tileBanks.end(),
                                    [](std::uint8_t bank) { return bank != 0; });
    if (banked && !options_.paletteOnly)
        arrays.push_back({job.label + "TileBanks", graphics.tileBanks, 1,
                          "the palette bank of each tile, counted from the offset"});
    if (!shared_ && !options_.noPalette)
        arrays.push_back({job.label + "Pal", packed.packedPalette.bytes, 2,
                          std::to_string(packed.palette.size() / 2) + " GBA colours: " +
                              DataSizeText(packed.packedPalette, packed.palette.size())});
    return arrays;
}

std::vector<std::pair<std::string, std::int64_t>>
TileConversion::SourceConstants(const Job& job, const lumaq::Picture& picture, const Made& made,
                                const Packed& packed) const {
    const TileOptions& tiles = tiles_;
    const lumaq::TiledGraphics& graphics = made.graphics;
    if (options_.paletteOnly)
        return {{job.label + "PalCompression", lumaq::StreamType(packed.packedPalette.kind)}};
    std::vector<std::pair<std::string, std::int64_t>> constants = {
        {job.label + "Width", picture.width},
        {job.label + "Height", picture.height},
        {job.label + "BitsPerPixel", tiles.bitsPerPixel},
        {job.label + "TileCount", graphics.tilesAfterDedup},
        {job.label + "PaletteOffset", tiles.paletteOffset},
        {job.label + "BanksUsed", graphics.banksUsed},
        {job.label + "TilesCompression", lumaq::StreamType(packed.tiles.kind)},
        {job.label + "PalCompression", lumaq::StreamType(packed.packedPalette.kind)}};
    if (shared_ || options_.noPalette)
        constants.pop_back();
    if (!graphics.map.empty()) {
        constants.push_back({job.label + "MapWidth", graphics.mapWidth});
        constants.push_back({job.label + "MapHeight", graphics.mapHeight});
        constants.push_back({job.label + "MapCompression", lumaq::StreamType(packed.map.kind)});
    }
    return constants;
}

GritSummary TileConversion::GritSummaryOf(const Job& job, const lumaq::Picture& picture,
                                          const Made& made, const Packed& packed,
                                          std::size_t metaMapBytes) const {
    const TileOptions& tiles = tiles_;
    GritSummary summary(job.label, picture.width, picture.height, tiles.bitsPerPixel);
    if (!shared_ && !options_.noPalette)
        summary.palette = {packed.packedPalette.kind, packed.packedPalette.bytes.size()};
    if (options_.paletteOnly)
        return summary;
    summary.graphics = {packed.tiles.kind, packed.tiles.bytes.size()};
    summary.tiles = int(made.graphics.tiles.size() / std::size_t(tiles.bitsPerPixel * 8));
    if (tiles.reduction != lumaq::TileReduction::None) {
        // 4bpp tiles alike but for their bank became one tile, each map entry keeping its bank:
        // grit's palette reduction, its p.
        const bool banks = tiles.bitsPerPixel == 4 && !tiles.foldBanks && !tiles.mapBank;
        summary.reduction = std::string("(t") +
                            (tiles.reduction == lumaq::TileReduction::Flips ? "|f" : "") +
                            (banks ? "|p" : "") + " reduced)";
    }
    if (tiles.spriteWidth != 0) {
        summary.metatileAcross = tiles.spriteWidth / lumaq::TileSide;
        summary.metatileDown = tiles.spriteHeight / lumaq::TileSide;
    }
    if (!made.graphics.map.empty())
        summary.map = GritSummaryMapOf(picture, made, packed, metaMapBytes);
    return summary;
}

GritSummaryMap TileConversion::GritSummaryMapOf(const lumaq::Picture& picture, const Made& made,
                                                const Packed& packed,
                                                std::size_t metaMapBytes) const {
    const TileOptions& tiles = tiles_;
    GritSummaryMap map;
    map.layout = made.used.map == lumaq::TileMap::Affine ? GritSummaryMap::Layout::Affine
                 : tiles.arrangement == lumaq::MapArrangement::Flat
                     ? GritSummaryMap::Layout::Flat
                     : GritSummaryMap::Layout::Screenblocks;
    map.array = {packed.map.kind, packed.map.bytes.size()};
    if (made.metatiles) {
        // grit counts the metatiles' entries as the map, then the map of metatiles.
        map.across = made.metatiles->mapWidth;
        map.down = made.metatiles->mapHeight;
        map.metatileAcross = tiles.spriteWidth / lumaq::TileSide;
        map.metatileDown = tiles.spriteHeight / lumaq::TileSide;
        map.metatileBytes = metaMapBytes;
    } else {
        map.across = picture.width / lumaq::TileSide;
        map.down = picture.height / lumaq::TileSide;
    }
    return map;
}

bool TileConversion::WriteSource(const Job& job, const lumaq::Picture& picture, const Made& made,
                                 const Packed& packed, OutputWriter& out) const {
    // Kept while the file refers to it.
    const std::vector<std::uint8_t> metaMap = made.metatiles
                                                  ? lumaq::HalfwordBytes(made.metatiles->metaMap)
                                                  : std::vector<std::uint8_t>{};
    lumaq::SourceFile file;
    file.origin = lumaq::ExtractFileName(job.input);
    file.headerName = job.header.empty() ? "" : lumaq::ExtractFileName(job.header);
    file.arrays = SourceArrays(job, made, packed, metaMap);
    file.constants = SourceConstants(job, picture, made, packed);
    std::string text = options_.format == OutputFormat::C ? lumaq::CSourceText(file)
                                                          : lumaq::GnuAssemblerText(file);
    std::string header = job.header.empty() ? "" : lumaq::CHeaderText(file);
    if (options_.gritSummary) {
        const GritSummary summary = GritSummaryOf(job, picture, made, packed, metaMap.size());
        text = GritSummaryText(summary, options_.format == OutputFormat::C ? "//" : "@") + text;
        if (!header.empty())
            header = GritSummaryText(summary, "//") + header;
    }
    return out.WriteText(job.output, text) &&
           (job.header.empty() || out.WriteText(job.header, header));
}

bool TileConversion::WritePreviewAndReport(const Job& job, const lumaq::Picture& picture,
                                           const Made& made, const Packed& packed,
                                           OutputWriter& out) const {
    const TileOptions& tiles = tiles_;
    const lumaq::TiledGraphics& graphics = made.graphics;
    // Drawn from what was written, so the preview and the score prove the round trip.
    std::vector<std::uint16_t> shown;
    // Index 0 is transparent where nothing shows a backdrop through it: a sprite, tiles without a
    // map, and the key colour --transparent names. The preview leaves those pixels clear.
    const bool clearZero = !options_.quantize.backdrop && (lumaq::IsSpriteSheet(made.used) ||
                                                           made.used.map == lumaq::TileMap::None ||
                                                           tiles.transparentRgb.has_value());
    std::vector<std::uint8_t> clear;
    if (!job.preview.empty() || (made.reductionSource && options_.verbose))
        shown = lumaq::RenderTiledGraphics(graphics, made.used, picture.width, picture.height,
                                           clearZero && !job.preview.empty() ? &clear : nullptr);
    if (!job.preview.empty()) {
        // Column by column the picture was converted with its tile grid transposed: turned back,
        // the preview shows it as given.
        const bool turned = tiles_.columnMajor;
        const std::vector<std::uint16_t> asGiven =
            turned ? lumaq::TransposeTileGrid(shown, picture.width, picture.height) : shown;
        if (turned && !clear.empty())
            clear = lumaq::TransposeTileGrid(clear, picture.width, picture.height);
        if (!out.WritePreview(turned ? picture.height : picture.width,
                              turned ? picture.width : picture.height, asGiven, clear))
            return false;
    }
    const std::string counts =
        std::to_string(tiles.bitsPerPixel) + "bpp, " + std::to_string(graphics.tilesBeforeDedup) +
        " tiles, " + std::to_string(graphics.tilesAfterDedup) + " after deduplication, " +
        (tiles.bitsPerPixel == 4
             ? std::to_string(graphics.banksUsed) +
                   (graphics.banksUsed == 1 ? " palette bank" : " palette banks")
             : std::to_string(graphics.palette.size()) + " colours") +
        (made.merged > 0 ? ", " + std::to_string(made.merged) + " merged" : "") +
        (made.reductionSource && options_.verbose
             ? ", reduced, PSNR " + PsnrText(ShownPsnr(*made.reductionSource, shown))
             : "");
    if (options_.paletteOnly) {
        console_.Verbose(job.input + " -> " +
                         (options_.format == OutputFormat::Binary ? job.palette : job.output) +
                         " (palette, " + std::to_string(packed.palette.size() / 2) + " entries)");
    } else if (options_.format == OutputFormat::Binary) {
        console_.Verbose(job.input + " -> " + job.tiles + " (" + counts + ")");
        if (!graphics.map.empty())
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
