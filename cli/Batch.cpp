// Planning the outputs of a run and converting its inputs one after another.
#include "Batch.h"

#include "BitmapConversion.h"
#include "Console.h"
#include "PathNames.h"
#include "PictureReader.h"
#include "Platform.h"
#include "TileConversion.h"
#include "TiledGraphics.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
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

// The same file for every spelling of its path, through links and ".." alike; a stream of the
// process by its descriptor.
std::string Identity(const std::string& path) {
    if (const std::optional<int> stream = StreamDescriptor(path))
        return "fd:" + std::to_string(*stream);
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path(path).lexically_normal().string() : canonical.string();
}

// A folder for the outputs: made when missing; anything else in its place is refused.
bool PrepareFolder(const Destination& destination, Console& console) {
    if (!destination.folder)
        return true;
    std::error_code error;
    fs::create_directories(destination.path, error);
    if (!error)
        return true;
    std::string path = destination.path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        console.Error({}, destination.path + " is not a folder");
    else
        console.Error(destination.path, error.message());
    return false;
}

} // namespace

std::vector<Job> PlanJobs(const Options& options) {
    std::vector<Job> jobs;
    std::map<std::string, std::string> writers; // output identity -> the input that writes it
    std::map<std::string, std::string> inputs;
    for (const std::string& input : options.inputs)
        if (input != "-")
            inputs.emplace(Identity(input), input);
    const auto claim = [&](const std::string& path, const std::string& input) {
        const std::string identity = Identity(path);
        if (const auto reader = inputs.find(identity); reader != inputs.end())
            throw PlanError{path + " would replace the input " + reader->second};
        const auto [writer, added] = writers.emplace(identity, input);
        if (!added)
            throw PlanError{writer->second + " and " + input + " would both write " + path};
    };
    const bool tiledBinary = options.tiles && options.format == OutputFormat::Binary;
    if (tiledBinary && options.output.path == "-")
        throw PlanError{"tiles as bin are two or three files: give --output a file name"};
    for (const std::string& input : options.inputs) {
        // Standard input has no name of its own: the output's names it.
        const std::string named = input == "-" ? options.output.path : input;
        Job job;
        job.input = input;
        job.output = PathIn(options.output, input, ExtensionOf(options.format));
        job.label =
            options.name.empty() ? IdentifierFrom(lumaq::ImageBaseName(named)) : options.name;
        if (tiledBinary) {
            const std::string base = lumaq::ChangeFileExt(job.output, "");
            job.tiles = base + ".img.bin";
            claim(job.tiles, input);
            if (options.tiles->map != MapLayout::None) {
                job.map = base + ".map.bin";
                claim(job.map, input);
            }
            job.palette = base + ".pal.bin";
            claim(job.palette, input);
        } else {
            claim(job.output, input);
        }
        if (options.header) {
            job.header = lumaq::ChangeFileExt(job.output, ".h");
            claim(job.header, input);
        }
        if (!options.preview.path.empty()) {
            job.preview = PathIn(options.preview, input, ".png");
            claim(job.preview, input);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

int RunJobs(const Options& options, const std::vector<Job>& jobs, Console& console) {
    if (!options.tiles && options.mode == lumaq::Mode4Index && options.dither != lumaq::DitherNone)
        console.Warning({}, "dithering has no effect in Mode 4");
    if (!PrepareFolder(options.output, console) || !PrepareFolder(options.preview, console))
        return 1;
    BitmapConversion bitmaps(options, console);
    TileConversion tiles(options, console);
    const lumaq::PictureLimits limits =
        options.tiles ? lumaq::PictureLimits{lumaq::LargestTiledSide, lumaq::LargestTiledSide}
                      : lumaq::PictureLimits{lumaq::GridWidth, lumaq::GridHeight};
    PictureReader reader(options.inputs, limits);
    bool allConverted = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        console.Progress(i + 1, jobs.size(), lumaq::ExtractFileName(jobs[i].input));
        const ReadPicture read = reader.Next();
        const bool converted =
            options.tiles ? tiles.Run(jobs[i], read) : bitmaps.Run(jobs[i], read);
        allConverted = converted && allConverted;
    }
    console.EndProgress();
    return allConverted ? 0 : 1;
}

} // namespace lumaqc
