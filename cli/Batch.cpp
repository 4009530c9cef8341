// Planning the outputs of a run and converting its inputs, several at once, reported in order.
#include "cli/Batch.h"

#include "cli/Console.h"
#include "cli/OrderedWork.h"
#include "cli/PosixProcess.h"
#include "cli/conversions/BitmapConversion.h"
#include "cli/conversions/InputPicture.h"
#include "cli/conversions/SharedPalette.h"
#include "cli/conversions/TileConversion.h"
#include "cli/outputs/DependencyFile.h"
#include "cli/outputs/InterruptCleanup.h"
#include "cli/outputs/Outputs.h"
#include "engine/Exception.h"
#include "engine/PathNames.h"
#include "engine/source/SourceWriters.h"
#include "engine/tiles/TiledGraphics.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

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

// The same file for every spelling of its path, through links and ".." alike; a stream of the
// process by its descriptor.
std::string Identity(const std::string& path) {
    if (const std::optional<int> stream = StreamDescriptor(path))
        return "fd:" + std::to_string(*stream);
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path(path).lexically_normal().string() : canonical.string();
}

// Not a stream of the process, nor a device or a pipe that exists: a file, or a name for one.
bool IsFileName(const std::string& path) {
    if (StreamDescriptor(path))
        return false;
    struct stat status {};
    return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// Each job defines its label followed by words that start with a capital ("Bitmap", "MapWidth"):
// two labels that are equal, or one of which is the other followed by a capital, could define the
// same name, and the files of one run are meant to be linked together.
void CheckLabelsApart(const std::vector<Job>& jobs) {
    std::vector<const Job*> sorted;
    for (const Job& job : jobs)
        sorted.push_back(&job);
    std::sort(sorted.begin(), sorted.end(),
              [](const Job* a, const Job* b) { return a->label < b->label; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::string& label = sorted[i]->label;
        for (std::size_t j = i + 1; j < sorted.size() && sorted[j]->label.starts_with(label); ++j) {
            const std::string& longer = sorted[j]->label;
            if (longer.size() == label.size() ||
                (longer[label.size()] >= 'A' && longer[label.size()] <= 'Z'))
                throw PlanError{sorted[i]->input + " and " + sorted[j]->input +
                                " would define names that clash (" + label + "..., " + longer +
                                "...): give them different names"};
        }
    }
}

// A folder for the outputs, or the folder of an output file: made when missing; anything else in
// its place is refused.
bool PrepareFolder(const Destination& destination, Console& console, std::vector<fs::path>& made) {
    if (destination.path.empty() || StreamDescriptor(destination.path))
        return true;
    std::string path =
        destination.folder ? destination.path : fs::path(destination.path).parent_path().string();
    if (path.empty())
        return true;
    std::error_code error;
    // The folders that do not exist yet, outermost first, are this run's to take back.
    std::vector<fs::path> missing;
    for (fs::path folder = fs::path(path).lexically_normal(); !folder.empty();
         folder = folder.parent_path()) {
        if (folder.filename().empty())
            folder = folder.parent_path();
        if (folder.empty() || folder == folder.root_path() || fs::exists(folder, error))
            break;
        missing.insert(missing.begin(), folder);
    }
    fs::create_directories(path, error);
    for (const fs::path& folder : missing)
        if (fs::is_directory(folder, error))
            made.push_back(folder);
    if (!error)
        return true;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        console.Error({}, (destination.folder ? destination.path : path) + " is not a folder");
    else
        console.Error(destination.folder ? destination.path : path, error.message());
    return false;
}

// The bitmap or tile conversion that the options ask for, with its own workspace.
class Converter {
public:
    Converter(const Options& options, const SharedPalette* shared, Console& console)
        : options_(options), console_(console), bitmaps_(options, shared, console),
          tiles_(options, shared, console) {}

    /// Every failure of the job, whatever raised it, is one line of its own: the other jobs go on.
    /// The picture is the job's own, to release step by step.
    bool Run(const Job& job, ReadPicture read) {
        try {
            if (read.failure.empty() && !TargetsFree(job))
                return false;
            OutputWriter out(job, console_);
            lumaq::Picture cropped;
            lumaq::Picture* picture = PictureToConvert(read, options_.area, cropped, out);
            if (!picture)
                return false;
            return options_.tiles ? tiles_.Run(job, *picture, out)
                                  : bitmaps_.Run(job, *picture, out);
        } catch (const lumaq::Exception& error) {
            console_.Error(job.input, error.Message());
        } catch (const std::bad_alloc&) {
            console_.Error(job.input, OutOfMemory);
        } catch (const std::exception& error) {
            console_.Error(job.input, error.what());
        }
        return false;
    }

private:
    // A folder in the place of any of the job's files fails it before one of them is replaced.
    bool TargetsFree(const Job& job) {
        const bool tiledBinary = !job.tiles.empty();
        for (const std::string* path : {tiledBinary ? &job.tiles : &job.output, &job.map,
                                        &job.palette, &job.header, &job.preview}) {
            std::error_code error;
            if (!path->empty() && fs::is_directory(*path, error)) {
                console_.Error(job.input, "cannot write " + *path + ": Is a directory");
                return false;
            }
        }
        return true;
    }

    const Options& options_;
    Console& console_;
    BitmapConversion bitmaps_;
    TileConversion tiles_;
};

// What one thread of a batch keeps: its conversions, and what they tell the user until shown.
struct Worker {
    Worker(const Options& options, const SharedPalette* shared, const Console& like)
        : console(Console::Keeping(like)), converter(options, shared, console) {}

    Console console;
    Converter converter;
};

struct Outcome {
    bool converted = false;
    Console told;
};

// The shared palette's own file (and header), once every picture is converted.
bool WriteSharedPalette(const Options& options, const SharedPalette& shared, Console& console) {
    const Job job = SharedPaletteJob(options);
    OutputWriter out(job, console);
    const std::vector<std::uint8_t> palette = PaletteArray(shared.colors, options.paletteRange);
    const PackedData packed = Pack(palette, options.paletteCompression);
    if (options.format == OutputFormat::Binary)
        return out.WriteBytes(job.output, packed.bytes);
    lumaq::SourceFile file;
    file.origin = "shared palette of " + std::to_string(options.inputs.size()) + " pictures";
    file.headerName = job.header.empty() ? "" : lumaq::ExtractFileName(job.header);
    file.arrays.push_back({job.label + "Pal", packed.bytes, 2,
                           "shared palette: " + std::to_string(palette.size() / 2) +
                               " GBA colours, " + DataSizeText(packed, palette.size())});
    file.constants = {{job.label + "PalCompression", lumaq::StreamType(packed.kind)}};
    const std::string text = options.format == OutputFormat::C ? lumaq::CSourceText(file)
                                                               : lumaq::GnuAssemblerText(file);
    if (!out.WriteText(job.output, text) ||
        (!job.header.empty() && !out.WriteText(job.header, lumaq::CHeaderText(file))))
        return false;
    console.Verbose("shared palette -> " + job.output + " (" + std::to_string(palette.size() / 2) +
                    " entries)");
    return true;
}

// Who writes each output, by the file's identity: no two writes may meet, and no output may
// replace an input.
class OutputClaims {
public:
    explicit OutputClaims(const std::vector<std::string>& inputs) {
        for (const std::string& input : inputs)
            if (input != "-")
                inputs_.emplace(Identity(input), input);
    }

    /// Throws `PlanError` when `path` is an input or already claimed.
    void Claim(const std::string& path, const std::string& input, const char* option) {
        const std::string identity = Identity(path);
        if (const auto reader = inputs_.find(identity); reader != inputs_.end())
            throw PlanError{path + " would replace the input " + reader->second};
        const auto [writer, added] = writers_.emplace(identity, Writer{input, option});
        if (added)
            return;
        if (writer->second.input == input)
            throw PlanError{std::string(writer->second.option) + " and " + option +
                            " would both write " + path};
        throw PlanError{writer->second.input + " and " + input + " would both write " + path};
    }

    /// Every file of `job`, in the order they are written.
    void Claim(const Job& job) {
        if (!job.tiles.empty()) {
            Claim(job.tiles, job.input, "--output");
            if (!job.map.empty())
                Claim(job.map, job.input, "--output");
            if (!job.palette.empty())
                Claim(job.palette, job.input, "--output");
        } else {
            Claim(job.palette.empty() ? job.output : job.palette, job.input, "--output");
        }
        if (!job.header.empty())
            Claim(job.header, job.input, "--header");
        if (!job.preview.empty())
            Claim(job.preview, job.input, "--preview");
    }

private:
    struct Writer {
        std::string input;
        const char* option;
    };
    std::map<std::string, Writer> writers_; // output identity -> who writes it
    std::map<std::string, std::string> inputs_;
};

// Tiles, and bitmaps split as grit splits them, are written as bin in files of their own: the
// data, the map and the palette.
bool SeveralBinaryFiles(const Options& options) {
    return (options.tiles || options.splitBinary) && options.format == OutputFormat::Binary &&
           !options.paletteOnly;
}

// The files `input` gives and its label, named as the options say.
Job JobOf(const Options& options, const std::string& input) {
    const bool paletteBinary = options.paletteOnly && options.format == OutputFormat::Binary;
    const bool tiledBinary = SeveralBinaryFiles(options);
    // Standard input has no name of its own: the output's, or --name, names it.
    const std::string named = input != "-"            ? input
                              : options.output.folder ? options.name
                                                      : options.output.path;
    Job job;
    job.input = input;
    job.output = PathIn(options.output, named, ExtensionOf(options.format));
    job.label = options.name.empty() || options.sharedPalette
                    ? IdentifierFrom(lumaq::ImageBaseName(named))
                    : options.name;
    const std::string base = lumaq::ChangeFileExt(job.output, "");
    if (paletteBinary) {
        // A stream or a device takes the palette's bytes as it is: "-.pal.bin" names nothing meant.
        const bool toFile =
            options.output.folder || options.output.path.empty() || IsFileName(options.output.path);
        job.palette = toFile ? base + ".pal.bin" : job.output;
    } else if (tiledBinary) {
        job.tiles = base + ".img.bin";
        if (options.tiles && options.tiles->map != lumaq::TileMap::None)
            job.map = base + ".map.bin";
        const bool palette = options.tiles || options.mode == lumaq::GbaMode::Mode4;
        if (palette && !options.noPalette && !options.sharedPalette)
            job.palette = base + ".pal.bin";
    }
    if (options.header)
        job.header = lumaq::ChangeFileExt(job.output, ".h");
    if (!options.preview.path.empty())
        job.preview = PathIn(options.preview, named, ".png");
    return job;
}

// Refuses, before any job, the outputs that a whole run cannot name.
void CheckOutputsNameable(const Options& options) {
    const bool tiledBinary = SeveralBinaryFiles(options);
    const std::string severalFiles = options.tiles ? "tiles as bin are two or three files"
                                                   : "--split-bin names its files after the output";
    if (tiledBinary && options.output.path == "-")
        throw PlanError{severalFiles + ": give --output a file name"};
    if (options.inputs.front() == "-" && options.output.folder && options.name.empty())
        throw PlanError{"- (standard input) has no name of its own: give --name, or --output a "
                        "file name"};
    // Names made from the output's (NAME.h, NAME.img.bin) need a file, not a stream or a device.
    if ((tiledBinary || options.header) && !options.output.folder && !options.output.path.empty() &&
        !IsFileName(options.output.path))
        throw PlanError{(tiledBinary ? severalFiles : "--header needs a file to write beside") +
                        ": give --output a file name"};
}

} // namespace

std::vector<Job> PlanJobs(const Options& options) {
    CheckOutputsNameable(options);
    OutputClaims claims(options.inputs);
    std::vector<Job> jobs;
    for (const std::string& input : options.inputs) {
        jobs.push_back(JobOf(options, input));
        claims.Claim(jobs.back());
    }
    if (options.sharedPalette) {
        const Job shared = SharedPaletteJob(options);
        claims.Claim(shared.output, "--shared-palette", "--shared-palette");
        if (!shared.header.empty())
            claims.Claim(shared.header, "--shared-palette", "--shared-palette");
    }
    if (options.dependencies.write) {
        if (options.dependencies.file.empty() && StreamDescriptor(jobs.front().output))
            throw PlanError{"-MD writes NAME.d beside the first output, which is a stream: give "
                            "-MF FILE"};
        claims.Claim(DependencyFilePath(options.dependencies, jobs.front()), "the dependency file",
                     "-MF");
    }
    if (options.format != OutputFormat::Binary)
        CheckLabelsApart(jobs);
    return jobs;
}

void CheckJobsApart(const std::vector<Job>& jobs, bool labels) {
    std::vector<std::string> inputs;
    for (const Job& job : jobs)
        inputs.push_back(job.input);
    OutputClaims claims(inputs);
    for (const Job& job : jobs)
        claims.Claim(job);
    if (labels)
        CheckLabelsApart(jobs);
}

Job SharedPaletteJob(const Options& options) {
    // In the output folder, else beside the first input.
    std::string folder = options.output.folder
                             ? options.output.path
                             : fs::path(options.inputs.front()).parent_path().string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    Job job;
    job.input = options.name;
    job.label = options.name;
    job.output =
        folder + options.name +
        (options.format == OutputFormat::Binary ? ".pal.bin" : ExtensionOf(options.format));
    job.palette = job.output;
    if (options.header)
        job.header = folder + options.name + ".h";
    return job;
}

namespace {

// The output folders a run made: a run that fails takes back those it left empty, innermost first.
class FoldersMade {
public:
    ~FoldersMade() {
        std::error_code ignored;
        for (auto folder = made.rbegin(); failed && folder != made.rend(); ++folder)
            if (fs::is_empty(*folder, ignored))
                fs::remove(*folder, ignored);
    }
    int Status(int status) {
        failed = status != 0;
        return status;
    }

    std::vector<fs::path> made;
    bool failed = true;
};

int RunJobsIn(const Options& options, const std::vector<Job>& jobs, Console& console,
              std::vector<fs::path>& made) {
    if (!options.tiles && options.mode == lumaq::GbaMode::Mode4 &&
        options.dither != lumaq::NoiseDithering::None)
        console.Warning({}, "dithering has no effect in Mode 4");
    if (!PrepareFolder(options.output, console, made) ||
        !PrepareFolder(options.preview, console, made))
        return 1;
    // A bitmap of the picture's own size, a part of it or its palette may come from any picture
    // that tiles could.
    const bool anySize = options.tiles || options.mode || options.area || options.paletteOnly;
    std::optional<SharedPalette> sharedPalette;
    if (options.sharedPalette) {
        try {
            sharedPalette = MakeSharedPalette(options, options.inputs);
        } catch (const std::runtime_error& error) {
            console.Error({}, error.what());
            return 1;
        }
    }
    const SharedPalette* shared = sharedPalette ? &*sharedPalette : nullptr;
    const lumaq::PictureLimits limits =
        options.area ? lumaq::PictureLimits{LargestPictureToCut, LargestPictureToCut}
        : anySize    ? lumaq::PictureLimits{lumaq::LargestStripSide, lumaq::LargestStripSide,
                                         lumaq::LargestStripPixels}
                     : lumaq::PictureLimits{lumaq::GridWidth, lumaq::GridHeight};
    if (jobs.size() == 1) {
        // One picture has nothing to overlap with: it runs here, with no thread to start.
        Converter converter(options, shared, console);
        const bool converted = converter.Run(jobs.front(), ReadInput(jobs.front().input, limits));
        const bool paletteWritten = !shared || WriteSharedPalette(options, *shared, console);
        return converted && paletteWritten ? 0 : 1;
    }

    // Decoding, converting and writing run for several pictures at once, one per processor; what
    // each tells its user is kept and shown in the inputs' order.
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, jobs.size());
    std::vector<std::unique_ptr<Worker>> workers(threads);
    // The threads inherit the blocked interruptions, so their taker starts first.
    WatchInterruptions();
    OrderedWork<Outcome> work(jobs.size(), threads, [&](std::size_t index, std::size_t thread) {
        if (!workers[thread])
            workers[thread] = std::make_unique<Worker>(options, shared, console);
        Worker& worker = *workers[thread];
        const bool converted =
            worker.converter.Run(jobs[index], ReadInput(jobs[index].input, limits));
        return Outcome{converted, worker.console.TakeKept()};
    });
    bool allConverted = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        console.Progress(i + 1, jobs.size(), lumaq::ExtractFileName(jobs[i].input));
        Outcome outcome = work.Take();
        outcome.told.ShowKeptOn(console);
        allConverted = outcome.converted && allConverted;
    }
    console.EndProgress();
    const bool paletteWritten = !shared || WriteSharedPalette(options, *shared, console);
    return allConverted && paletteWritten ? 0 : 1;
}

} // namespace

int RunJobs(const Options& options, const std::vector<Job>& jobs, Console& console) {
    FoldersMade folders;
    return folders.Status(RunJobsIn(options, jobs, console, folders.made));
}

} // namespace lumaqc
