// lumaqc started as grit: grit's command line and option files, each picture converted by lumaqc.
#include "GritFront.h"

#include "Batch.h"
#include "Console.h"
#include "GritFlags.h"
#include "GritTranslation.h"
#include "Options.h"
#include "Outputs.h"
#include "PictureFile.h"
#include "TiledGraphics.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        file.failure = "cannot read the option file " + path;
        return file;
    }
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad() || text.str().size() > LargestOptionFile) {
        file.failure = "cannot read the option file " + path;
        return file;
    }
    file.words = OptionFileWords(text.str());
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
    PicturePlan plan{picture, {}, {}};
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
    } catch (const FlagError& error) {
        plan.failure = error.message;
    } catch (const TranslationError& error) {
        plan.failure = error.message;
    } catch (const std::exception& error) {
        plan.failure = std::string("cannot read the picture: ") + error.what();
    }
    return plan;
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
        // grit's own rules for several pictures: one output file or name cannot serve them all.
        for (const std::string& word : lineWords) {
            if (word.starts_with("-o"))
                lineFailure = "grit's -o with several pictures needs -fa (appending), which lumaqc "
                              "does not support";
            else if (word.starts_with("-s"))
                lineFailure = "grit's -s takes one picture only";
        }
    }
    for (const std::string& picture : pictures) {
        if (!lineFailure.empty())
            plans.push_back({picture, {}, lineFailure});
        else
            plans.push_back(PlanPicture(picture, lineWords));
    }
    return plans;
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
    const std::vector<PicturePlan> plans = PlanGritRun(words);
    if (plans.empty()) {
        Console(false, false, false, errors, stdout)
            .Error({}, "no pictures: grit's line starts with them, before its flags");
        return 1;
    }
    int status = 0;
    Console console(false, false, false, errors, stdout);
    // Every picture's files so far, and those of sources: the run's pictures are held apart as
    // lumaqc's own inputs are, though each is planned with options of its own.
    std::vector<Job> written, sources;
    for (const PicturePlan& plan : plans) {
        std::string failure = plan.failure;
        for (const std::string& warning : plan.warnings)
            console.Warning(plan.picture, warning);
        if (failure.empty()) {
            const ParsedCommandLine parsed = ParseCommandLine(plan.arguments);
            if (parsed.action != ParsedCommandLine::Action::Run) {
                failure = parsed.text;
            } else {
                Console own(parsed.options.quiet, parsed.options.verbose, false, errors, stdout);
                try {
                    const std::vector<Job> jobs = PlanJobs(parsed.options);
                    const bool source = parsed.options.format != OutputFormat::Binary;
                    std::vector<Job> all = written;
                    all.insert(all.end(), jobs.begin(), jobs.end());
                    CheckJobsApart(all, false);
                    if (source) {
                        std::vector<Job> named = sources;
                        named.insert(named.end(), jobs.begin(), jobs.end());
                        CheckJobsApart(named, true);
                        sources = std::move(named);
                    }
                    written = std::move(all);
                    status = std::max(status, RunJobs(parsed.options, jobs, own));
                } catch (const PlanError& error) {
                    failure = error.message;
                }
            }
        }
        if (!failure.empty()) {
            console.Error(plan.picture, failure);
            status = 1;
        }
    }
    return status;
}

} // namespace lumaqc::grit
