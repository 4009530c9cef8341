// Planning the outputs of a run and converting its inputs, several at once, reported in order.
#pragma once

#include "cli/Failure.h"
#include "cli/options/Options.h"

#include <string>
#include <vector>

namespace lumaqc {

class Console;

/// One input and the files it is to give.
struct Job {
    std::string input;
    std::string output; ///< the data file; for tiles as binary, the name the three files share
    std::string header; ///< the C header; empty for none
    std::string tiles;  ///< tiles as binary: NAME.img.bin, NAME.map.bin (empty without a map),
    std::string map;    ///< NAME.pal.bin (alone for --palette-only); all empty otherwise
    std::string palette;
    std::string preview; ///< the preview PNG; empty for none
    std::string label;   ///< base name of the labels and arrays in .asm, .c and .s
};

/// The outputs of every input, with their names. Throws `PlanError` when two inputs would write
/// the same file or an output would replace an input; looks at the file system only to compare
/// paths.
std::vector<Job> PlanJobs(const Options& options);

/// Where `--shared-palette` writes NAMEPal: the output folder, else beside the first input.
Job SharedPaletteJob(const Options& options);

/// The jobs of runs planned apart (grit's pictures, each with options of its own) held to one
/// run's rules: no two write one file and none replaces an input; with `labels`, no two define
/// names that clash. Throws `PlanError`.
void CheckJobsApart(const std::vector<Job>& jobs, bool labels);

/// Thrown by `PlanJobs`.
class PlanError : public Failure {
public:
    using Failure::Failure;
};

/// Converts and writes every job, reporting each failure and going on with the next. Answers the
/// exit status: 0 when every job succeeded, 1 otherwise.
int RunJobs(const Options& options, const std::vector<Job>& jobs, Console& console);

} // namespace lumaqc
