// One picture converted into a GBA bitmap mode and written in the chosen form.
#include "BitmapConversion.h"

#include "ColorReduction.h"
#include "Console.h"
#include "ConvertPixels.h"
#include "ExportWriters.h"
#include "GbaFormats.h"
#include "InputPicture.h"
#include "Outputs.h"
#include "PathNames.h"
#include "PictureCapture.h"
#include "SourceWriters.h"

#include <optional>
#include <span>

namespace lumaqc {

const char* ModeName(int mode) {
    return mode == lumaq::Mode5Index ? "Mode 5" : mode == lumaq::Mode4Index ? "Mode 4" : "Mode 3";
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

BitmapConversion::BitmapConversion(const Options& options, Console& console)
    : options_(options), console_(console),
      workspace_(std::make_unique<lumaq::ConversionWorkspace>()) {
    workspace_->Brightness = options.brightness;
    workspace_->Contrast = options.contrast;
    workspace_->Saturation = options.saturation;
}

bool BitmapConversion::Run(const Job& job, const ReadPicture& read) {
    OutputWriter out(job, console_);
    if (!read.failure.empty())
        return out.Fail(read.failure);
    const lumaq::Picture& picture = read.picture;
    const bool large = picture.width == lumaq::Mode3Geometry.width &&
                       picture.height == lumaq::Mode3Geometry.height;
    const bool small = picture.width == lumaq::Mode5Geometry.width &&
                       picture.height == lumaq::Mode5Geometry.height;
    if (!large && !small)
        return out.Fail("the picture is " + SizeText(picture.width, picture.height) +
                        "; it must be 240x160 or 160x128");
    for (const std::string& warning : picture.warnings)
        console_.Warning(job.input, warning);
    const int mode = options_.mode.value_or(small ? lumaq::Mode5Index : lumaq::Mode3Index);
    if (small != (mode == lumaq::Mode5Index)) {
        const lumaq::ModeGeometry geometry = lumaq::GeometryOf(mode);
        console_.Warning(
            job.input, std::string("a ") + SizeText(picture.width, picture.height) +
                           " picture in " + ModeName(mode) +
                           (small ? " fills the top-left corner of " : " is cut to its top-left ") +
                           SizeText(geometry.width, geometry.height) +
                           (small ? ", white around it" : ""));
    }
    if (lumaq::HasTranslucentPixels(picture))
        console_.Warning(job.input, "the picture has pixels that are not fully opaque; their "
                                    "colour is taken as it is and the alpha ignored");

    lumaq::ConversionWorkspace& ws = *workspace_;
    lumaq::CapturePixels(picture, ws.SourcePixels);
    // Each input starts the noise afresh, so its bytes do not depend on the rest of the batch.
    random_.Seed(options_.seed);
    const bool overflow = lumaq::ConvertPixels(ws, mode, options_.dither, random_) ==
                          lumaq::ConvertResult::Mode4Overflow;
    const QuantizeOptions& quantize = options_.quantize;
    std::optional<double> psnr;
    // lumaqc's own palette rounds each channel to the nearest level the console shows, where the
    // window's truncates; a picture that fits keeps every one of its colours either way.
    if (mode == lumaq::Mode4Index && quantize.enabled) {
        psnr = ReduceMode4(Mode4Source(), quantize, ws);
    } else if (overflow) {
        // The scan stops at the row that overflows; a Mode 3 run counts the whole picture.
        lumaq::ConvertPixels(ws, lumaq::Mode3Index, lumaq::DitherNone, random_);
        return out.Fail("Couldn't convert to Mode 4 - More than 256 unique colors! (the picture "
                        "has " +
                        std::to_string(ws.ColorCount) + " GBA colours)");
    }

    if (!WriteData(job, mode))
        return false;
    if (!job.preview.empty()) {
        std::vector<std::uint32_t> preview;
        preview.reserve(std::size_t(ws.GBAWidth) * std::size_t(ws.GBAHeight));
        for (int y = 0; y < ws.GBAHeight; ++y)
            for (int x = 0; x < ws.GBAWidth; ++x)
                preview.push_back(ws.PreviewPixels[lumaq::CellIndex(x, y)]);
        if (!out.WritePreview(ws.GBAWidth, ws.GBAHeight, preview))
            return false;
    }
    console_.Verbose(job.input + " -> " + job.output + " (" + ModeName(mode) + ", " +
                     std::to_string(ws.ColorCount) + " colours" +
                     (psnr ? ", reduced, PSNR " + PsnrText(*psnr) : "") + ")");
    if (!job.header.empty())
        console_.Verbose(job.input + " -> " + job.header + " (header)");
    if (!job.preview.empty())
        console_.Verbose(job.input + " -> " + job.preview + " (preview)");
    return true;
}

lumaq::RgbPicture BitmapConversion::Mode4Source() {
    lumaq::ConversionWorkspace& ws = *workspace_;
    const lumaq::ModeGeometry geometry = lumaq::Mode4Geometry;
    lumaq::RgbPicture source{geometry.width, geometry.height, {}, {}};
    const bool unchanged = options_.brightness == 0 && options_.contrast == 0 &&
                           options_.saturation == 0 && options_.dither == lumaq::DitherNone;
    if (!unchanged) {
        // The adjustments and noise as Mode 3 makes them, one GBA colour a pixel, row by row.
        random_.Seed(options_.seed);
        lumaq::ConvertPixels(ws, lumaq::Mode3Index, options_.dither, random_);
    }
    for (int y = 0; y < geometry.height; ++y) {
        for (int x = 0; x < geometry.width; ++x) {
            if (unchanged) {
                const std::uint32_t cell = ws.SourcePixels[std::size_t(lumaq::CellIndex(x, y))];
                source.pixels.push_back({int(cell & 0xFF), int((cell >> 8) & 0xFF),
                                         int((cell >> 16) & 0xFF)});
            } else {
                const std::size_t at = 2 * (std::size_t(y) * std::size_t(geometry.width) + x);
                source.pixels.push_back(lumaq::ShownColor(
                    std::uint16_t(ws.BitmapData[at] | ws.BitmapData[at + 1] << 8)));
            }
        }
    }
    return source;
}

bool BitmapConversion::WriteData(const Job& job, int mode) {
    const lumaq::ConversionWorkspace& ws = *workspace_;
    const std::span<const std::uint8_t> bitmap(ws.BitmapData.data(),
                                               std::size_t(ws.BitmapDataSize));
    const lumaq::ExportData data{mode, bitmap, ws.PaletteData};
    const lumaq::ImageNames names{lumaq::ExtractFileName(job.input), job.label};
    OutputWriter out(job, console_);
    const bool mode4 = mode == lumaq::Mode4Index;
    switch (options_.format) {
    case OutputFormat::Assembler:
        return out.WriteText(job.output, lumaq::AssemblerExportText(data, names));
    case OutputFormat::WindowC:
        return out.WriteText(job.output, lumaq::CExportText(data, names));
    case OutputFormat::Binary: {
        if (options_.compression == CompressionChoice::None)
            return out.WriteWith(job.output, [&](lumaq::FileSink& sink) {
                return lumaq::WriteBinaryExport(sink, job.output, data) ==
                       lumaq::BinaryWriteOutcome::Complete;
            });
        const PackedData packed = Pack(bitmap, options_.compression);
        std::vector<std::uint8_t> bytes;
        if (mode4)
            bytes.assign(ws.PaletteData.begin(), ws.PaletteData.end());
        bytes.insert(bytes.end(), packed.bytes.begin(), packed.bytes.end());
        return out.WriteBytes(job.output, bytes);
    }
    case OutputFormat::C:
    case OutputFormat::GnuAssembler:
        break;
    }
    const PackedData packed = Pack(bitmap, options_.compression);
    const lumaq::ModeGeometry geometry = lumaq::GeometryOf(mode);
    const std::string size = SizeText(geometry.width, geometry.height);
    lumaq::SourceFile file;
    file.origin = names.fileName;
    file.headerName = job.header.empty() ? "" : lumaq::ExtractFileName(job.header);
    if (mode4)
        file.arrays.push_back({job.label + "Palette", ws.PaletteData, 2,
                               "Mode 4 palette: 256 GBA colours, 512 bytes"});
    file.arrays.push_back({job.label + "Bitmap", packed.bytes,
                           packed.kind == lumaq::Compression::None ? 2 : 4,
                           std::string(ModeName(mode)) + " bitmap, " + size + ": " +
                               DataSizeText(packed, bitmap.size())});
    file.constants = {{job.label + "Mode", mode == lumaq::Mode5Index   ? 5
                                           : mode == lumaq::Mode4Index ? 4
                                                                       : 3},
                      {job.label + "Width", geometry.width},
                      {job.label + "Height", geometry.height},
                      {job.label + "BitmapCompression", CompressionType(packed.kind)},
                      {job.label + "BitmapUnpackedLen", std::int64_t(bitmap.size())}};
    const std::string text = options_.format == OutputFormat::C ? lumaq::CSourceText(file)
                                                                : lumaq::GnuAssemblerText(file);
    return out.WriteText(job.output, text) &&
           (job.header.empty() || out.WriteText(job.header, lumaq::CHeaderText(file)));
}

} // namespace lumaqc
