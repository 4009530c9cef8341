// Planning the outputs of a run and converting its inputs one after another in one workspace.
#include "Batch.h"

#include "Console.h"
#include "ConversionWorkspace.h"
#include "ConvertPixels.h"
#include "Exception.h"
#include "ExportWriters.h"
#include "PathNames.h"
#include "PictureColors.h"
#include "PictureFile.h"
#include "PictureReader.h"
#include "RandomSource.h"
#include "SafeFileSink.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <system_error>

namespace lumaqc {
namespace {

namespace fs = std::filesystem;

std::string PathIn(const Destination& destination, const std::string& input,
                   const std::string& extension) {
    if (destination.path.empty())
        return lumaq::ChangeFileExt(input, extension);
    if (!destination.folder)
        return destination.path;
    std::string folder = destination.path;
    if (folder.back() != '/')
        folder += '/';
    return folder + lumaq::ImageBaseName(input) + extension;
}

// The same file for every spelling of its path, through links and ".." alike.
std::string Identity(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path(path).lexically_normal().string() : canonical.string();
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Qt's log: the image readers' messages belong to the picture being read, anything else is a
// warning of the run.
Console* g_console = nullptr;

void QtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!TakeReaderMessage(message) && g_console != nullptr)
        g_console->Warning({}, message.toStdString());
}

const char* ModeName(int mode) {
    return mode == lumaq::Mode5Index ? "Mode 5" : mode == lumaq::Mode4Index ? "Mode 4" : "Mode 3";
}

// One input's conversion and outputs; reports its own failures and answers whether it succeeded.
class Conversion {
public:
    Conversion(const Options& options, Console& console)
        : options_(options), console_(console),
          workspace_(std::make_unique<lumaq::ConversionWorkspace>()) {
        workspace_->Brightness = options.brightness;
        workspace_->Contrast = options.contrast;
        workspace_->Saturation = options.saturation;
    }

    bool Run(const Job& job, const ReadPicture& read) {
        if (!read.failure.empty())
            return Fail(job, read.failure);
        const lumaq::LoadedPicture& picture = read.picture;
        const bool large = picture.width == lumaq::Mode3Geometry.width &&
                           picture.height == lumaq::Mode3Geometry.height;
        const bool small = picture.width == lumaq::Mode5Geometry.width &&
                           picture.height == lumaq::Mode5Geometry.height;
        if (!large && !small)
            return Fail(job, "the picture is " + SizeText(picture.width, picture.height) +
                                 "; it must be 240x160 or 160x128");
        const int mode = options_.mode.value_or(small ? lumaq::Mode5Index : lumaq::Mode3Index);
        if (small != (mode == lumaq::Mode5Index)) {
            const lumaq::ModeGeometry geometry = lumaq::GeometryOf(mode);
            console_.Warning(
                job.input,
                std::string("a ") + SizeText(picture.width, picture.height) + " picture in " +
                    ModeName(mode) +
                    (small ? " fills the top-left corner of " : " is cut to its top-left ") +
                    SizeText(geometry.width, geometry.height) + (small ? ", white around it" : ""));
        }
        if (lumaq::HasTranslucentPixels(picture))
            console_.Warning(job.input, "the picture has pixels that are not fully opaque; their "
                                        "colour is taken as it is and the alpha ignored");

        lumaq::ConversionWorkspace& ws = *workspace_;
        lumaq::CapturePixels(picture, ws.SourcePixels);
        // Each input starts the noise afresh, so its bytes do not depend on the rest of the batch.
        random_.Seed(options_.seed);
        if (lumaq::ConvertPixels(ws, mode, options_.dither, random_) ==
            lumaq::ConvertResult::Mode4Overflow) {
            // The scan stops at the row that overflows; a Mode 3 run counts the whole picture.
            lumaq::ConvertPixels(ws, lumaq::Mode3Index, lumaq::DitherNone, random_);
            return Fail(job, "Couldn't convert to Mode 4 - More than 256 unique colors! (the "
                             "picture has " +
                                 std::to_string(ws.ColorCount) + " GBA colours)");
        }

        if (!WriteData(job, mode) || (!job.preview.empty() && !WritePreview(job)))
            return false;
        console_.Verbose(job.input + " -> " + job.output + " (" + ModeName(mode) + ", " +
                         std::to_string(ws.ColorCount) + " colours)");
        if (!job.preview.empty())
            console_.Verbose(job.input + " -> " + job.preview + " (preview)");
        return true;
    }

private:
    bool Fail(const Job& job, const std::string& message) {
        console_.Error(job.input, message);
        return false;
    }

    bool FailWrite(const Job& job, const std::string& path, const SafeFileSink& sink) {
        return Fail(job, "cannot write " + path + ": " +
                             (sink.Failure().empty() ? "write error" : sink.Failure()));
    }

    bool WriteData(const Job& job, int mode) {
        const lumaq::ConversionWorkspace& ws = *workspace_;
        const lumaq::ExportData data{
            mode, std::span(ws.BitmapData.data(), std::size_t(ws.BitmapDataSize)), ws.PaletteData};
        SafeFileSink sink;
        bool written = false;
        if (options_.format == OutputFormat::Binary) {
            written = lumaq::WriteBinaryExport(sink, job.output, data) ==
                      lumaq::BinaryWriteOutcome::Complete;
        } else {
            const lumaq::ImageNames names{lumaq::ExtractFileName(job.input), job.label};
            const std::string text = options_.format == OutputFormat::C
                                         ? lumaq::CExportText(data, names)
                                         : lumaq::AssemblerExportText(data, names);
            try {
                lumaq::SaveExportText(sink, job.output, text);
                written = true;
            } catch (const lumaq::Exception&) {
                // The sink knows the reason; the exception names the temporary file.
            }
        }
        return (written && sink.Commit()) || FailWrite(job, job.output, sink);
    }

    bool WritePreview(const Job& job) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        lumaq::PreviewImage(*workspace_).save(&buffer, "png");
        SafeFileSink sink;
        const bool written = sink.Create(job.preview) &&
                             sink.Write(png.constData(), std::size_t(png.size())) == png.size();
        return (written && sink.Commit()) || FailWrite(job, job.preview, sink);
    }

    const Options& options_;
    Console& console_;
    std::unique_ptr<lumaq::ConversionWorkspace> workspace_;
    lumaq::LinearCongruentialRandom random_;
};

} // namespace

std::vector<Job> PlanJobs(const Options& options) {
    std::vector<Job> jobs;
    std::map<std::string, std::string> writers; // output identity -> the input that writes it
    std::map<std::string, std::string> inputs;
    for (const std::string& input : options.inputs)
        inputs.emplace(Identity(input), input);
    const auto claim = [&](const std::string& path, const std::string& input) {
        const std::string identity = Identity(path);
        if (const auto reader = inputs.find(identity); reader != inputs.end())
            throw PlanError{path + " would replace the input " + reader->second};
        const auto [writer, added] = writers.emplace(identity, input);
        if (!added)
            throw PlanError{writer->second + " and " + input + " would both write " + path};
    };
    for (const std::string& input : options.inputs) {
        Job job{input,
                PathIn(options.output, input, ExtensionOf(options.format)),
                {},
                options.name.empty() ? IdentifierFrom(lumaq::ImageBaseName(input)) : options.name};
        claim(job.output, input);
        if (!options.preview.path.empty()) {
            job.preview = PathIn(options.preview, input, ".png");
            claim(job.preview, input);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

int RunJobs(const Options& options, const std::vector<Job>& jobs, Console& console,
            const StandardErrorCapture& capture) {
    if (options.mode == lumaq::Mode4Index && options.dither != lumaq::DitherNone)
        console.Warning({}, "dithering has no effect in Mode 4");
    for (const Destination* destination : {&options.output, &options.preview}) {
        std::error_code error;
        if (destination->folder && (fs::create_directories(destination->path, error), error)) {
            console.Error(destination->path, error.message());
            return 1;
        }
    }
    g_console = &console;
    qInstallMessageHandler(QtMessage);
    Conversion conversion(options, console);
    PictureReader reader(options.inputs, capture);
    bool allConverted = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        console.Progress(i + 1, jobs.size(), lumaq::ExtractFileName(jobs[i].input));
        allConverted = conversion.Run(jobs[i], reader.Next()) && allConverted;
    }
    console.EndProgress();
    return allConverted ? 0 : 1;
}

} // namespace lumaqc
