// The dependency file of a run, as GCC writes one for make and ninja: which files the run read,
// and which it wrote.
#pragma once

#include "cli/Failure.h"

#include <string>
#include <vector>

namespace lumaqc {

class Console;
struct Job;
struct Options;

/// GCC's dependency flags as lumaqc takes them.
struct DependencyOptions {
    bool write = false; ///< -MD or -MF: a dependency file is written
    std::string file;   ///< -MF FILE; empty: beside the first output, as NAME.d
    /// -MT (as given) and -MQ (made safe for make); empty: every output of the run.
    std::vector<std::string> targets;
    bool phonyPrerequisites = false; ///< -MP: an empty rule for each prerequisite
};

/// Thrown for a dependency flag lumaqc does not know, or one without its value.
class DependencyFlagError : public Failure {
public:
    using Failure::Failure;
};

/// Reads one dependency flag from what follows its "-M" ("D", "P", "FFILE", "TTARGET",
/// "QTARGET"); a flag whose value is not attached takes `next` (nullptr when there is none).
/// Answers how many words it took: 1, or 2 with `next`. Throws `DependencyFlagError`.
int ReadDependencyFlag(const std::string& afterM, const char* next, DependencyOptions& into);

/// True for a word that is one of the dependency flags ("-MD", "-MF", "-MFdeps.d", ...).
bool IsDependencyFlag(const std::string& word);

/// `path` as a file name in a make rule: a space or tab after a backslash, `$` and `#` escaped as
/// GNU make (and ninja, and CMake) read them back. Throws `DependencyFlagError` for a name with a
/// line break, which no rule can hold.
std::string MakeQuoted(const std::string& path);

/// The rule "TARGETS: PREREQUISITES", targets taken as they are, prerequisites quoted; with
/// `phony`, an empty rule for each prerequisite too, so that a removed file does not stop make.
std::string DependencyText(const std::vector<std::string>& targets,
                           const std::vector<std::string>& prerequisites, bool phony);

/// Every file the jobs of `options` write, in the order they write them, the shared palette last.
std::vector<std::string> OutputsOfRun(const Options& options, const std::vector<Job>& jobs);

/// The dependency file's path: -MF's, or for -MD the first job's output (as -o names it) with its
/// extension changed to ".d".
std::string DependencyFilePath(const DependencyOptions& dependencies, const Job& firstJob);

/// Writes the dependency file `path` through the safe sink: `targets` from `dependencies`, else
/// every file of `outputs`; `prerequisites` every file the run read (a "-" for standard input is
/// left out). False after telling `console` why not.
bool WriteDependencyFile(const std::string& path, const DependencyOptions& dependencies,
                         const std::vector<std::string>& outputs,
                         const std::vector<std::string>& prerequisites, Console& console);

} // namespace lumaqc
