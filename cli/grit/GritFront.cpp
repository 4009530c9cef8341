// lumaqc started as grit: grit's command line and option files, each picture converted by lumaqc.
#include "cli/grit/GritFront.h"

#include "cli/Batch.h"
#include "cli/Console.h"
#include "cli/grit/GritFlags.h"
#include "cli/grit/GritTranslation.h"
#include "cli/options/Options.h"
#include "cli/outputs/DependencyFile.h"
#include "cli/outputs/Outputs.h"
#include "engine/PathNames.h"
#include "engine/tiles/TiledGraphics.h"
#include "picture/PictureFile.h"
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

namespace lumaqc::grit {
namespace {

constexpr std::size_t LargestOptionFile = 1 << 20; // far beyond any flags a picture needs

const char* const HelpText =
    R"(Usage: grit PICTURE... [FLAGS]
lumaqc in grit's place: grit's flags and option files (PICTURE.grit, -ff FILE)
turned into lumaqc's own options for each picture. The same as lumaqc --grit.
See the manual page lumaqc(1), "Coming from grit", for the flags it supports.
)";

// The words of an option file, or why it cannot be read.
struct OptionFile {
    std::vector<std::string> words;
    std::string failure;
    bool read = false; ///< the file existed and was read
};

OptionFile ReadOptionFile(const std::string& path, bool required,
                          std::vector<std::string>& warnings) {
    OptionFile file;
    std::error_code ignored;
    if (!required && !std::filesystem::exists(path, ignored)) {
        // A link to nowhere was meant to be read: say so rather than convert without it.
        if (std::filesystem::is_symlink(path, ignored))
            warnings.push_back("the option file " + path +
                               " is a link to nothing; converted without it");
        return file;
    }
    // Only a regular file, opened without waiting and read no further than the limit: a named
    // pipe, a folder or /dev/zero named as an option file is refused, never waited on or read on.
    std::string reason;
    const gbakit::FileDescriptor fd = gbakit::OpenRegularFile(path, O_RDONLY, reason);
    if (!fd) {
        file.failure = errno == EINVAL ? "the option file " + path + " is not a regular file"
                                       : "cannot read the option file " + path + ": " + reason;
        return file;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            file.failure = "cannot read the option file " + path + ": " + std::strerror(errno);
            return file;
        }
        if (got == 0)
            break;
        if (text.size() + std::size_t(got) > LargestOptionFile) {
            file.failure = "the option file " + path + " is larger than " +
                           std::to_string(LargestOptionFile >> 20) + " MiB";
            return file;
        }
        text.append(buffer, std::size_t(got));
    }
    // A word cut at a NUL would name another file than the one meant.
    if (text.find('\0') != std::string::npos) {
        file.failure = "the option file " + path + " contains a NUL byte";
        return file;
    }
    file.read = true;
    file.words = OptionFileWords(text);
    if (!file.words.empty() && !file.words.front().starts_with("-"))
        file.failure = "the option file " + path + " names pictures ('" + file.words.front() +
                       "'), which lumaqc does not take from option files";
    return file;
}

PictureFacts FactsOf(const std::string& picture) {
    const lumaq::Picture read = lumaq::ReadPictureFile(
        picture, lumaq::PictureLimits{lumaq::LargestStripSide, lumaq::LargestStripSide,
                                      lumaq::LargestStripPixels});
    return {read.width, read.height, int(read.palette.size()), GritIndexBits(read)};
}

PicturePlan PlanPicture(const std::string& picture, const std::vector<std::string>& lineWords) {
    PicturePlan plan;
    plan.picture = picture;
    try {
        std::vector<std::string> ignored;
        const std::vector<Flag> lineFlags = ReadFlags(lineWords, ignored);
        const Flag* optionFile = FirstFlag(lineFlags, "-ff");
        const std::string path =
            optionFile != nullptr
                ? optionFile->value
                : std::filesystem::path(picture).replace_extension(".grit").string();
        const OptionFile file = ReadOptionFile(path, optionFile != nullptr, plan.warnings);
        if (!file.failure.empty()) {
            plan.failure = file.failure;
            return plan;
        }
        if (file.read)
            plan.optionFile = path;
        std::vector<std::string> words = lineWords;
        words.insert(words.end(), file.words.begin(), file.words.end());
        ignored.clear();
        const std::vector<Flag> flags = ReadFlags(words, ignored);
        // grit passes over words it does not know without a word; a typo would go unseen.
        for (const std::string& word : ignored)
            plan.warnings.push_back("'" + word +
                                    "' is not one of grit's flags; ignored, as grit "
                                    "ignores it");
        plan.arguments = TranslateFlags(picture, flags, [&picture] { return FactsOf(picture); });
    } catch (const Failure& error) {
        plan.failure = error.message;
    } catch (const std::bad_alloc&) {
        plan.failure = OutOfMemory;
    } catch (const std::exception& error) {
        plan.failure = std::string("cannot read the picture: ") + error.what();
    }
    return plan;
}

// What the run's pictures have written and read so far, carried from each picture to the next and
// to the dependency file.
struct GritRun {
    int status = 0;
    /// Every picture's files so far, and those of sources: the run's pictures are held apart as
    /// lumaqc's own inputs are, though each is planned with options of its own.
    std::vector<Job> written, sources;
    std::vector<std::string> outputs; ///< the dependency file's targets
    std::vector<std::string> read;    ///< and what they depend on
    std::optional<Job> firstJob;      ///< names the dependency file
};

// Adds `jobs` to the run's, held with the earlier pictures' to one run's rules (a `source` also to
// names that do not clash); throws `PlanError`, and then adds none.
void KeepApartFromEarlier(const std::vector<Job>& jobs, bool source, GritRun& run) {
    std::vector<Job> all = run.written;
    all.insert(all.end(), jobs.begin(), jobs.end());
    CheckJobsApart(all, false);
    if (source) {
        std::vector<Job> named = run.sources;
        named.insert(named.end(), jobs.begin(), jobs.end());
        CheckJobsApart(named, true);
        run.sources = std::move(named);
    }
    run.written = std::move(all);
}

// Converts one planned picture with lumaqc's own options; answers why it could not, or nothing
// once its jobs ran (their own failures told by them and counted in `run.status`).
std::string ConvertPlannedPicture(const PicturePlan& plan, GritRun& run, std::FILE* errors) {
    if (!plan.failure.empty())
        return plan.failure;
    const ParsedCommandLine parsed = ParseCommandLine(plan.arguments);
    if (parsed.action != ParsedCommandLine::Action::Run)
        return parsed.text;
    Console own(parsed.options.quiet, parsed.options.verbose, false, errors, stdout);
    try {
        const std::vector<Job> jobs = PlanJobs(parsed.options);
        KeepApartFromEarlier(jobs, parsed.options.format != OutputFormat::Binary, run);
        run.status = std::max(run.status, RunJobs(parsed.options, jobs, own));
        if (!run.firstJob && !jobs.empty())
            run.firstJob = jobs.front();
        const std::vector<std::string> written = OutputsOfRun(parsed.options, jobs);
        run.outputs.insert(run.outputs.end(), written.begin(), written.end());
        run.read.push_back(plan.picture);
        if (!plan.optionFile.empty())
            run.read.push_back(plan.optionFile);
    } catch (const Failure& error) {
        return error.message;
    }
    return {};
}

// The dependency file of a run whose every picture was converted; `fromEnvironment`
// (LUMAQC_DEPFILE) names it where the line does not, each '%' standing for the first output
// without its extension. Answers false once the failure is told.
bool WriteRunDependencies(DependencyOptions dependencies, const std::string& fromEnvironment,
                          const GritRun& run, Console& console) {
    if (dependencies.file.empty() && !fromEnvironment.empty()) {
        dependencies.file = fromEnvironment;
        const std::string stem = lumaq::ChangeFileExt(run.firstJob->output, "");
        for (std::size_t at = dependencies.file.find('%'); at != std::string::npos;
             at = dependencies.file.find('%', at + stem.size()))
            dependencies.file.replace(at, 1, stem);
    }
    return WriteDependencyFile(DependencyFilePath(dependencies, *run.firstJob), dependencies,
                               run.outputs, run.read, console);
}

} // namespace

std::vector<PicturePlan> PlanGritRun(const std::vector<std::string>& words) {
    const auto firstFlag = std::find_if(
        words.begin(), words.end(), [](const std::string& word) { return word.starts_with("-"); });
    const std::vector<std::string> pictures(words.begin(), firstFlag);
    const std::vector<std::string> lineWords(firstFlag, words.end());
    std::vector<PicturePlan> plans;
    std::string lineFailure;
    if (pictures.size() > 1) {
        // grit's own rules for several pictures: one output file or name cannot serve them all,
        // whether the line gives it or the option file that -ff gives every picture.
        std::vector<std::string> sharedWords = lineWords;
        try {
            const std::vector<Flag> lineFlags = ReadFlags(lineWords);
            if (const Flag* optionFile = FirstFlag(lineFlags, "-ff")) {
                // Its warnings, if any, reach the user through each picture's own plan.
                std::vector<std::string> warnings;
                const OptionFile file = ReadOptionFile(optionFile->value, true, warnings);
                sharedWords.insert(sharedWords.end(), file.words.begin(), file.words.end());
            }
        } catch (const FlagError&) {
            // Each picture's plan reports the line's own fault.
        }
        for (const std::string& word : sharedWords) {
            if (word.starts_with("-o"))
                lineFailure = "grit's -o with several pictures needs -fa (appending), which lumaqc "
                              "does not support";
            else if (word.starts_with("-s"))
                lineFailure = "grit's -s takes one picture only";
        }
    }
    for (const std::string& picture : pictures) {
        if (!lineFailure.empty()) {
            PicturePlan refused;
            refused.picture = picture;
            refused.failure = lineFailure;
            plans.push_back(refused);
        } else {
            plans.push_back(PlanPicture(picture, lineWords));
        }
    }
    return plans;
}

DependencyOptions TakeDependencyFlags(std::vector<std::string>& words) {
    DependencyOptions dependencies;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!IsDependencyFlag(words[i])) {
            kept.push_back(words[i]);
            continue;
        }
        const char* next = i + 1 < words.size() ? words[i + 1].c_str() : nullptr;
        i += std::size_t(ReadDependencyFlag(words[i].substr(2), next, dependencies) - 1);
    }
    words = kept;
    return dependencies;
}

bool StartedAsGrit(const std::string& programPath) {
    const std::string name = std::filesystem::path(programPath).filename().string();
    return name == "grit" || name == "grit.exe";
}

int RunGrit(const std::vector<std::string>& words, std::FILE* errors) {
    if (words.empty() || words.front() == "-?" || words.front() == "--help") {
        std::fputs(HelpText, stdout);
        return 0;
    }
    std::vector<std::string> gritWords = words;
    DependencyOptions dependencies;
    try {
        dependencies = TakeDependencyFlags(gritWords);
    } catch (const Failure& error) {
        Console(false, false, false, errors, stdout).Error({}, error.message);
        return 1;
    }
    // For a Makefile whose grit rule cannot take more flags: a '%' in the name stands for the
    // first output without its extension, so that one setting serves every picture.
    const char* const environment = std::getenv("LUMAQC_DEPFILE");
    const std::string fromEnvironment = environment != nullptr ? environment : "";
    if (!fromEnvironment.empty() && dependencies.file.empty())
        dependencies.write = true;
    const std::vector<PicturePlan> plans = PlanGritRun(gritWords);
    if (plans.empty()) {
        Console(false, false, false, errors, stdout)
            .Error({}, "no pictures: grit's line starts with them, before its flags");
        return 1;
    }
    Console console(false, false, false, errors, stdout);
    GritRun run;
    for (const PicturePlan& plan : plans) {
        for (const std::string& warning : plan.warnings)
            console.Warning(plan.picture, warning);
        const std::string failure = ConvertPlannedPicture(plan, run, errors);
        if (!failure.empty()) {
            console.Error(plan.picture, failure);
            run.status = 1;
        }
    }
    if (run.status == 0 && dependencies.write && run.firstJob &&
        !WriteRunDependencies(dependencies, fromEnvironment, run, console))
        run.status = 1;
    return run.status;
}

} // namespace lumaqc::grit
