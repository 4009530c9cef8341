// Planning the outputs of a run and converting its inputs one after another in one workspace.
#pragma once

#include "Options.h"

#include <string>
#include <vector>

namespace lumaqc {

class Console;
class StandardErrorCapture;

/// One input and the files it is to give.
struct Job {
    std::string input;
    std::string output;  ///< the data file
    std::string preview; ///< the preview PNG; empty for none
    std::string label;   ///< base name of the labels and arrays in .asm and .c
};

/// The outputs of every input, with their names. Throws `PlanError` when two inputs would write
/// the same file or an output would replace an input; looks at the file system only to compare
/// paths.
std::vector<Job> PlanJobs(const Options& options);

/// Thrown by `PlanJobs`.
struct PlanError {
    std::string message;
};

/// Converts and writes every job, reporting each failure and going on with the next; what image
/// libraries print on their own goes into `capture` and becomes part of the failure it explains.
/// Answers the exit status: 0 when every job succeeded, 1 otherwise.
int RunJobs(const Options& options, const std::vector<Job>& jobs, Console& console,
            const StandardErrorCapture& capture);

} // namespace lumaqc
