// One picture converted into a GBA bitmap mode and written in the chosen form.
#include "cli/conversions/BitmapConversion.h"

#include "cli/Console.h"
#include "cli/conversions/ColorLevels.h"
#include "cli/conversions/ColorReduction.h"
#include "cli/conversions/SharedPalette.h"
#include "cli/grit/GritSummary.h"
#include "cli/outputs/Outputs.h"
#include "engine/ConvertPixels.h"
#include "engine/ExportWriters.h"
#include "engine/GbaFormats.h"
#include "engine/IndexedBitmap.h"
#include "engine/LittleEndian.h"
#include "engine/PathNames.h"
#include "engine/source/SourceWriters.h"
#include "engine/tiles/TileLayouts.h"
#include "engine/tiles/TiledGraphics.h"
#include "picture/PictureCapture.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>

namespace lumaqc {

std::string ModeName(lumaq::GbaMode mode) {
    return "Mode " + std::to_string(lumaq::ModeNumber(mode));
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

namespace {

// The two screen sizes the window's bitmaps have, Mode 3's (and Mode 4's) and Mode 5's.
std::string ScreenSizesText(const char* between = " or ") {
    return SizeText(lumaq::Mode3Geometry.width, lumaq::Mode3Geometry.height) + between +
           SizeText(lumaq::Mode5Geometry.width, lumaq::Mode5Geometry.height);
}

} // namespace

BitmapConversion::BitmapConversion(const Options& options, const SharedPalette* shared,
                                   Console& console)
    : options_(options), shared_(shared), console_(console),
      // Each job captures its picture before it reads the workspace.
      workspace_(std::make_unique_for_overwrite<lumaq::ConversionWorkspace>()) {
    workspace_->Brightness = options.brightness;
    workspace_->Contrast = options.contrast;
    workspace_->Saturation = options.saturation;
}

bool BitmapConversion::Run(const Job& job, const lumaq::Picture& picture, OutputWriter& out) {
    for (const std::string& warning : picture.warnings)
        console_.Warning(job.input, warning);
    if (options_.paletteOnly)
        return RunPaletteOnly(job, picture);
    const bool large = picture.width == lumaq::Mode3Geometry.width &&
                       picture.height == lumaq::Mode3Geometry.height;
    const bool small = picture.width == lumaq::Mode5Geometry.width &&
                       picture.height == lumaq::Mode5Geometry.height;
    // grit's bitmaps are as large as their picture, a 160x128 one in Mode 3 or 4 too.
    const bool ownSize =
        options_.ownSize && small && options_.mode && *options_.mode != lumaq::GbaMode::Mode5;
    if ((!large && !small) || ownSize) {
        if (!options_.mode)
            return out.Fail("the picture is " + SizeText(picture.width, picture.height) +
                            "; it must be " + ScreenSizesText() +
                            ", or give --mode for a bitmap of its own size");
        if (options_.window || options_.format == OutputFormat::Assembler)
            return out.Fail("the picture is " + SizeText(picture.width, picture.height) +
                            "; the window's forms hold " + ScreenSizesText(" and ") +
                            " bitmaps only");
        if (!picture.Decoded())
            return out.Fail("the picture is " + SizeText(picture.width, picture.height) +
                            "; a bitmap is at most " + lumaq::LargestTiledSizeText(false));
        return RunAnySize(job, picture, *options_.mode);
    }
    const lumaq::GbaMode mode =
        options_.mode.value_or(small ? lumaq::GbaMode::Mode5 : lumaq::GbaMode::Mode3);
    if (small != (mode == lumaq::GbaMode::Mode5)) {
        const lumaq::ModeGeometry geometry = lumaq::GeometryOf(mode);
        console_.Warning(
            job.input, std::string("a ") + SizeText(picture.width, picture.height) +
                           " picture in " + ModeName(mode) +
                           (small ? " fills the top-left corner of " : " is cut to its top-left ") +
                           SizeText(geometry.width, geometry.height) +
                           (small ? ", white around it" : ""));
    }
    return RunScreenSize(job, picture, mode);
}

bool BitmapConversion::RunScreenSize(const Job& job, const lumaq::Picture& picture,
                                     lumaq::GbaMode mode) {
    OutputWriter out(job, console_);
    WarnOfTranslucentPixels(job, picture);
    lumaq::ConversionWorkspace& ws = *workspace_;
    lumaq::CapturePixels(picture, ws.SourcePixels);
    const bool noise =
        mode != lumaq::GbaMode::Mode4 && options_.dither != lumaq::NoiseDithering::None;
    if (RoundsColors(options_, noise)) {
        const lumaq::ModeGeometry geometry = lumaq::GeometryOf(mode);
        return RunColors(job, picture, mode, RoundedFrameColors(geometry), geometry.width,
                         geometry.height, [this] { return Mode4Source(); });
    }
    // Each input starts the noise afresh, so its bytes do not depend on the rest of the batch.
    random_.Seed(options_.seed);
    const bool overflow = lumaq::ConvertPixels(ws, mode, options_.dither, random_) ==
                          lumaq::ConvertResult::Mode4Overflow;
    if (mode == lumaq::GbaMode::Mode4 && options_.quantize.enabled &&
        (overflow || options_.quantize.backdrop ||
         ws.ColorCount > options_.quantize.colors.value_or(lumaq::PaletteEntries)))
        return RunReduced(job, Mode4Source(), mode);
    if (overflow) {
        // The scan stops at the row that overflows; a Mode 3 run counts the whole picture.
        lumaq::ConvertPixels(ws, lumaq::GbaMode::Mode3, lumaq::NoiseDithering::None, random_);
        return out.Fail(Mode4Overflow(ws.ColorCount));
    }
    if (!TakeConvertedBitmap(job, picture, mode))
        return false;
    return WriteFilesAndReport(job, mode, ws.GBAWidth, ws.GBAHeight, ws.ColorCount,
                               ConvertedPreview());
}

std::vector<std::uint16_t>
BitmapConversion::RoundedFrameColors(const lumaq::ModeGeometry& geometry) const {
    const lumaq::ConversionWorkspace& ws = *workspace_;
    std::vector<std::uint16_t> colors;
    colors.reserve(std::size_t(geometry.width) * std::size_t(geometry.height));
    for (int y = 0; y < geometry.height; ++y)
        for (int x = 0; x < geometry.width; ++x) {
            const std::uint32_t cell = ws.SourcePixels[std::size_t(lumaq::CellIndex(x, y))];
            colors.push_back(lumaq::NearestGbaColor(lumaq::RgbOfBgrWord(cell)));
        }
    return colors;
}

bool BitmapConversion::TakeConvertedBitmap(const Job& job, const lumaq::Picture& picture,
                                           lumaq::GbaMode mode) {
    const lumaq::ConversionWorkspace& ws = *workspace_;
    bitmap_.assign(ws.BitmapData.begin(), ws.BitmapData.begin() + ws.BitmapDataSize);
    palette_.clear();
    if (mode != lumaq::GbaMode::Mode4)
        return true;
    for (int entry = 0; entry < lumaq::PaletteEntries; ++entry)
        palette_.push_back(lumaq::LoadHalfword(&ws.PaletteData[std::size_t(2 * entry)]));
    if (options_.window)
        return true;
    // The colours as converted, row by row: what any palette must show.
    std::vector<std::uint16_t> colors;
    colors.reserve(bitmap_.size());
    for (const std::uint8_t index : bitmap_)
        colors.push_back(palette_[index]);
    return IndexMode4(job, picture, colors, ws.GBAWidth, ws.GBAHeight, true);
}

std::vector<std::uint32_t> BitmapConversion::ConvertedPreview() const {
    const lumaq::ConversionWorkspace& ws = *workspace_;
    std::vector<std::uint32_t> preview;
    preview.reserve(std::size_t(ws.GBAWidth) * std::size_t(ws.GBAHeight));
    for (int y = 0; y < ws.GBAHeight; ++y)
        for (int x = 0; x < ws.GBAWidth; ++x)
            preview.push_back(ws.PreviewPixels[lumaq::CellIndex(x, y)]);
    return preview;
}

bool BitmapConversion::RunAnySize(const Job& job, const lumaq::Picture& picture,
                                  lumaq::GbaMode mode) {
    WarnOfTranslucentPixels(job, picture);
    const std::vector<std::uint16_t> colors = GbaColorsOf(picture, mode);
    return RunColors(job, picture, mode, colors, picture.width, picture.height,
                     [&] { return ReductionSource(picture, colors, options_); });
}

bool BitmapConversion::RunColors(const Job& job, const lumaq::Picture& picture, lumaq::GbaMode mode,
                                 const std::vector<std::uint16_t>& colors, int width, int height,
                                 const std::function<lumaq::RgbPicture()>& reductionSource) {
    // A build asks for no preview and wants its picture at once: nothing is drawn for nobody.
    std::vector<std::uint32_t> preview;
    if (!job.preview.empty()) {
        preview.resize(colors.size());
        std::transform(colors.begin(), colors.end(), preview.begin(), lumaq::PreviewColor);
    }
    std::vector<bool> met(lumaq::GbaColorCount, false);
    int colorCount = 0;
    for (const std::uint16_t color : colors)
        if (!met[color & 0x7FFF]) {
            met[color & 0x7FFF] = true;
            ++colorCount;
        }
    palette_.clear();
    if (mode == lumaq::GbaMode::Mode4) {
        if (options_.quantize.enabled &&
            (options_.quantize.backdrop ||
             colorCount > options_.quantize.colors.value_or(lumaq::PaletteEntries)))
            return RunReduced(job, reductionSource(), mode);
        if (colorCount > lumaq::PaletteEntries)
            return OutputWriter(job, console_).Fail(Mode4Overflow(colorCount));
        if (!IndexMode4(job, picture, colors, width, height, true))
            return false;
    } else {
        bitmap_ = lumaq::HalfwordBytes(colors);
    }
    return WriteFilesAndReport(job, mode, width, height, colorCount, preview);
}

bool BitmapConversion::RunPaletteOnly(const Job& job, const lumaq::Picture& picture) {
    OutputWriter out(job, console_);
    if (!picture.Decoded())
        return out.Fail("the picture is " + SizeText(picture.width, picture.height) +
                        "; a palette is taken from at most " + lumaq::LargestTiledSizeText(false));
    const std::vector<std::uint16_t> colors = GbaColorsOf(picture, lumaq::GbaMode::Mode4);
    const std::set<std::uint16_t> distinct(colors.begin(), colors.end());
    if (distinct.size() > std::size_t(lumaq::PaletteEntries))
        return out.Fail("the picture has " + std::to_string(distinct.size()) +
                        " GBA colours; a palette holds at most 256");
    if (!IndexMode4(job, picture, colors, picture.width, picture.height, false))
        return false;
    const std::vector<std::uint8_t> palette = PaletteArray(palette_, options_.paletteRange);
    const PackedData packed = Pack(palette, options_.paletteCompression);
    bool written = false;
    if (options_.format == OutputFormat::Binary) {
        written = out.WriteBytes(job.palette, packed.bytes);
    } else {
        lumaq::SourceFile file;
        file.origin = lumaq::ExtractFileName(job.input);
        file.headerName = job.header.empty() ? "" : lumaq::ExtractFileName(job.header);
        file.arrays.push_back({job.label + "Pal", packed.bytes, 2,
                               "palette: " + std::to_string(palette.size() / 2) + " GBA colours, " +
                                   DataSizeText(packed, palette.size())});
        file.constants = {{job.label + "PalCompression", lumaq::StreamType(packed.kind)}};
        std::optional<GritSummary> summary;
        if (options_.gritSummary) {
            summary.emplace(job.label, picture.width, picture.height, 8);
            summary->palette = {packed.kind, packed.bytes.size()};
        }
        written = WriteSources(job, file, summary, out);
    }
    if (!written)
        return false;
    console_.Verbose(job.input + " -> " +
                     (options_.format == OutputFormat::Binary ? job.palette : job.output) +
                     " (palette, " + std::to_string(palette.size() / 2) + " entries)");
    if (!job.header.empty())
        console_.Verbose(job.input + " -> " + job.header + " (header)");
    return true;
}

std::vector<std::uint16_t> BitmapConversion::GbaColorsOf(const lumaq::Picture& picture,
                                                         lumaq::GbaMode mode) {
    random_.Seed(options_.seed);
    // Mode 4 is never dithered, as the window converts it.
    return PictureGbaColors(
        picture, options_,
        mode != lumaq::GbaMode::Mode4 && options_.dither != lumaq::NoiseDithering::None, random_);
}

void BitmapConversion::WarnOfTranslucentPixels(const Job& job, const lumaq::Picture& picture) {
    if (lumaq::HasTranslucentPixels(picture))
        console_.Warning(job.input, "the picture has pixels that are not fully opaque; their "
                                    "colour is taken as it is and the alpha ignored");
}

bool BitmapConversion::IndexMode4(const Job& job, const lumaq::Picture& picture,
                                  std::span<const std::uint16_t> colors, int width, int height,
                                  bool wholeBlock) {
    if (shared_ && !shared_->fromFiles) {
        const std::vector<std::uint16_t> shown(colors.begin(), colors.end());
        std::string failure;
        if (!IndexIntoShared(*shared_, 8, shown, std::vector<bool>(shown.size(), false), width,
                             height, bitmap_, failure))
            return OutputWriter(job, console_).Fail(failure);
        palette_ = shared_->colors;
        palette_.resize(lumaq::PaletteEntries, 0);
        return true;
    }
    std::string misfit;
    if (options_.palette != PaletteChoice::Used) {
        if (picture.indices.empty())
            misfit = "the picture has no palette of its own";
        else if (options_.AdjustsColors())
            misfit = "the adjustments change its colours";
        else if (picture.width != width || picture.height != height)
            misfit = "the picture is not the size of the bitmap";
        else {
            // The entries are colours like any other: converted as the pixels are (Mode 4 takes
            // no noise).
            const bool rounded = RoundsColors(options_, false);
            std::vector<std::uint16_t> filePalette;
            for (const std::uint32_t entry : picture.palette)
                filePalette.push_back(GbaColorOf(rounded, lumaq::RgbOfBgrWord(entry)));
            misfit = lumaq::FilePaletteMisfit(picture.indices, filePalette, colors, width);
            if (misfit.empty()) {
                bitmap_ = picture.indices;
                palette_ = std::move(filePalette);
                if (options_.wholePalette)
                    palette_ = PaletteOfFileDepth(palette_, GritIndexBits(picture));
                return true;
            }
        }
        if (options_.palette == PaletteChoice::File || shared_)
            return OutputWriter(job, console_).Fail("the file's palette cannot be kept: " + misfit);
        if (!picture.indices.empty())
            console_.Warning(job.input, "the file's palette is not kept: " + misfit);
    }
    lumaq::IndexedBitmap indexed = lumaq::IndexByColorOrder(colors);
    bitmap_ = std::move(indexed.indices);
    palette_ = std::move(indexed.palette);
    // The palette block keeps its full size unless only the used entries are asked for.
    if (wholeBlock && options_.palette != PaletteChoice::Used)
        palette_.resize(lumaq::PaletteEntries, 0);
    return true;
}

bool BitmapConversion::WriteFilesAndReport(const Job& job, lumaq::GbaMode mode, int width,
                                           int height, int colorCount,
                                           std::span<const std::uint32_t> preview) {
    OutputWriter out(job, console_);
    if (!WriteData(job, mode, width, height))
        return false;
    if (!job.preview.empty() && !out.WritePreview(width, height, preview))
        return false;
    console_.Verbose(job.input + " -> " + job.output + " (" + ModeName(mode) + ", " +
                     std::to_string(colorCount) + " colours" +
                     (reducedPsnr_ ? ", reduced, PSNR " + PsnrText(*reducedPsnr_) : "") + ")");
    if (!job.header.empty())
        console_.Verbose(job.input + " -> " + job.header + " (header)");
    if (!job.preview.empty())
        console_.Verbose(job.input + " -> " + job.preview + " (preview)");
    return true;
}

bool BitmapConversion::RunReduced(const Job& job, const lumaq::RgbPicture& source,
                                  lumaq::GbaMode mode) {
    if (options_.palette == PaletteChoice::File)
        return OutputWriter(job, console_)
            .Fail("the file's palette cannot be kept: the picture's colours are reduced");
    lumaq::ReducedBitmap reduced = ReduceMode4(source, options_.quantize);
    std::vector<std::uint16_t> shown(reduced.indices.size());
    std::vector<std::uint32_t> preview(reduced.indices.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i] = reduced.palette[reduced.indices[i]];
        preview[i] = lumaq::PreviewColor(shown[i]);
    }
    const int colorCount = static_cast<int>(reduced.palette.size());
    bitmap_ = std::move(reduced.indices);
    palette_ = std::move(reduced.palette);
    // The palette block keeps its full size unless only the used entries are asked for.
    if (options_.palette != PaletteChoice::Used)
        palette_.resize(lumaq::PaletteEntries, 0);
    reducedPsnr_ = lumaq::Psnr(source, shown);
    const bool finished =
        WriteFilesAndReport(job, mode, source.width, source.height, colorCount, preview);
    reducedPsnr_.reset();
    return finished;
}

lumaq::RgbPicture BitmapConversion::Mode4Source() {
    lumaq::ConversionWorkspace& ws = *workspace_;
    const lumaq::ModeGeometry geometry = lumaq::Mode4Geometry;
    lumaq::RgbPicture source{geometry.width, geometry.height, {}, {}};
    const bool unchanged = !options_.AdjustsColors();
    if (!unchanged) {
        // The adjustments as Mode 3 makes them (Mode 4 takes no noise), row by row.
        lumaq::ConvertPixels(ws, lumaq::GbaMode::Mode3, lumaq::NoiseDithering::None, random_);
    }
    for (int y = 0; y < geometry.height; ++y) {
        for (int x = 0; x < geometry.width; ++x) {
            if (unchanged) {
                const std::uint32_t cell = ws.SourcePixels[std::size_t(lumaq::CellIndex(x, y))];
                source.pixels.push_back(lumaq::RgbOfBgrWord(cell));
            } else {
                const std::size_t at = 2 * (std::size_t(y) * std::size_t(geometry.width) + x);
                source.pixels.push_back(lumaq::ShownColor(
                    std::uint16_t(ws.BitmapData[at] | ws.BitmapData[at + 1] << 8)));
            }
        }
    }
    return source;
}

bool BitmapConversion::WriteData(const Job& job, lumaq::GbaMode mode, int width, int height) {
    const std::span<const std::uint8_t> bitmap(bitmap_);
    // The window's forms hold the whole 256-entry palette block.
    std::array<std::uint8_t, lumaq::PaletteBytes> paletteBlock{};
    for (std::size_t entry = 0; entry < palette_.size() && entry < lumaq::PaletteEntries; ++entry) {
        lumaq::StoreHalfword(&paletteBlock[2 * entry], palette_[entry]);
    }
    const lumaq::ExportData data{mode, bitmap, paletteBlock};
    const lumaq::ImageNames names{lumaq::ExtractFileName(job.input), job.label};
    OutputWriter out(job, console_);
    switch (options_.format) {
    case OutputFormat::Assembler:
        return out.WriteText(job.output, lumaq::AssemblerExportText(data, names));
    case OutputFormat::WindowC:
        return out.WriteText(job.output, lumaq::CExportText(data, names));
    case OutputFormat::Binary:
        return WriteBinaryData(job, mode, paletteBlock, out);
    case OutputFormat::C:
    case OutputFormat::GnuAssembler:
        break;
    }
    return WriteSourceData(job, mode, width, height, out);
}

bool BitmapConversion::WriteBinaryData(const Job& job, lumaq::GbaMode mode,
                                       std::span<const std::uint8_t> paletteBlock,
                                       OutputWriter& out) {
    const bool mode4 = mode == lumaq::GbaMode::Mode4;
    const PackedData packed = Pack(bitmap_, options_.compression);
    if (options_.splitBinary) {
        if (!out.WriteBytes(job.tiles, packed.bytes))
            return false;
        if (!mode4 || job.palette.empty())
            return true;
        const std::vector<std::uint8_t> palette = PaletteArray(palette_, options_.paletteRange);
        return out.WriteBytes(job.palette, Pack(palette, options_.paletteCompression).bytes);
    }
    // The window's layout: the palette block (Mode 4), then the pixel data.
    std::vector<std::uint8_t> bytes;
    if (mode4 && !options_.noPalette)
        bytes.assign(paletteBlock.begin(), paletteBlock.end());
    bytes.insert(bytes.end(), packed.bytes.begin(), packed.bytes.end());
    return out.WriteBytes(job.output, bytes);
}

bool BitmapConversion::WriteSourceData(const Job& job, lumaq::GbaMode mode, int width, int height,
                                       OutputWriter& out) {
    const std::span<const std::uint8_t> bitmap(bitmap_);
    const bool mode4 = mode == lumaq::GbaMode::Mode4;
    PackedData packed = Pack(bitmap, options_.compression);
    // A bitmap of an odd width in Mode 4 ends within a word: zeros fill its last element.
    while (packed.bytes.size() % std::size_t(options_.wordBytes) != 0)
        packed.bytes.push_back(0);
    const std::string size = SizeText(width, height);
    lumaq::SourceFile file;
    file.origin = lumaq::ExtractFileName(job.input);
    file.headerName = job.header.empty() ? "" : lumaq::ExtractFileName(job.header);
    const std::vector<std::uint8_t> palette = PaletteArray(palette_, options_.paletteRange);
    const PackedData packedPalette = Pack(palette, options_.paletteCompression);
    const bool palette4 = mode4 && !options_.noPalette && !shared_;
    if (palette4) {
        file.arrays.push_back({job.label + "Pal", packedPalette.bytes, 2,
                               "Mode 4 palette: " + std::to_string(palette.size() / 2) +
                                   " GBA colours, " + DataSizeText(packedPalette, palette.size())});
        // The name of earlier releases, for one release more.
        file.aliases.push_back({job.label + "Palette", job.label + "Pal"});
    }
    file.arrays.push_back(
        {job.label + "Bitmap", packed.bytes, options_.wordBytes,
         ModeName(mode) + " bitmap, " + size + ": " + DataSizeText(packed, bitmap.size())});
    file.constants = {{job.label + "Mode", lumaq::ModeNumber(mode)},
                      {job.label + "Width", width},
                      {job.label + "Height", height},
                      {job.label + "BitmapCompression", lumaq::StreamType(packed.kind)},
                      {job.label + "BitmapUnpackedLen", std::int64_t(bitmap.size())}};
    if (palette4)
        file.constants.push_back(
            {job.label + "PalCompression", lumaq::StreamType(packedPalette.kind)});
    std::optional<GritSummary> summary;
    if (options_.gritSummary) {
        summary.emplace(job.label, width, height, mode4 ? 8 : 16);
        if (palette4)
            summary->palette = {packedPalette.kind, packedPalette.bytes.size()};
        summary->graphics = {packed.kind, packed.bytes.size()};
        summary->bitmap = true;
    }
    return WriteSources(job, file, summary, out);
}

bool BitmapConversion::WriteSources(const Job& job, const lumaq::SourceFile& file,
                                    const std::optional<GritSummary>& summary,
                                    OutputWriter& out) const {
    const bool c = options_.format == OutputFormat::C;
    std::string text = c ? lumaq::CSourceText(file) : lumaq::GnuAssemblerText(file);
    std::string header = job.header.empty() ? "" : lumaq::CHeaderText(file);
    if (summary) {
        text = GritSummaryText(*summary, c ? "//" : "@") + text;
        if (!header.empty())
            header = GritSummaryText(*summary, "//") + header;
    }
    return out.WriteText(job.output, text) &&
           (job.header.empty() || out.WriteText(job.header, header));
}

std::string Mode4Overflow(int colorCount) {
    return "Couldn't convert to Mode 4 - More than 256 unique colors! (the picture has " +
           std::to_string(colorCount) + " GBA colours)";
}

} // namespace lumaqc
