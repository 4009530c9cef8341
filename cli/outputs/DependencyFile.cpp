// The dependency file of a run, in the make syntax that GCC writes and make, ninja and CMake read.
#include "cli/outputs/DependencyFile.h"

#include "cli/Batch.h"
#include "cli/Console.h"
#include "cli/options/Options.h"
#include "cli/outputs/Outputs.h"
#include "engine/PathNames.h"

#include <algorithm>

namespace lumaqc {

// Reads the text after "-M". "D" and "P" must match exactly, so a word like "-MDX" is refused
// below because its first letter is not F, T or Q. A value is either attached ("-MFdeps.d" takes 1
// word) or the next word ("-MF" then "deps.d" takes 2).
int ReadDependencyFlag(const std::string& afterM, const char* next, DependencyOptions& into) {
    // Only the flag's letter is kept for messages, so a bad "-MTfoo" is reported as "-MT".
    const std::string flag = "-M" + afterM.substr(0, 1);
    if (afterM == "D") {
        into.write = true;
        return 1;
    }
    if (afterM == "P") {
        into.phonyPrerequisites = true;
        return 1;
    }
    // A bare "-M" (empty `afterM`) lands here as well.
    if (afterM.empty() || (afterM[0] != 'F' && afterM[0] != 'T' && afterM[0] != 'Q'))
        throw DependencyFlagError{"unknown option '-M" + afterM +
                                  "' (lumaqc takes -MD, -MF FILE, -MT TARGET, -MQ TARGET, -MP)"};
    const bool attached = afterM.size() > 1;
    if (!attached && next == nullptr)
        throw DependencyFlagError{"missing value after '" + flag + "'"};
    const std::string value = attached ? afterM.substr(1) : std::string(next);
    // An attached value always has at least one character, so this only catches an empty next
    // word, as in `-MT ""`.
    if (value.empty())
        throw DependencyFlagError{"missing value after '" + flag + "'"};
    if (afterM[0] == 'F') {
        into.write = true;
        into.file = value;
    } else {
        // Targets accumulate in command-line order. -MQ is quoted now because `DependencyText`
        // writes targets as they are.
        into.targets.push_back(afterM[0] == 'Q' ? MakeQuoted(value) : value);
    }
    return attached ? 1 : 2;
}

// -MD and -MP must match exactly. The other three are matched by prefix because their value may be
// attached.
bool IsDependencyFlag(const std::string& word) {
    return word == "-MD" || word == "-MP" || word.starts_with("-MF") || word.starts_with("-MT") ||
           word.starts_with("-MQ");
}

std::string MakeQuoted(const std::string& path) {
    if (path.find_first_of("\n\r") != std::string::npos)
        throw DependencyFlagError{"a dependency file cannot name '" + path +
                                  "': make rules cannot hold a line break"};
    std::string quoted;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == ' ' || c == '\t') {
            // make reads 2N+1 backslashes before a space as N backslashes and the space.
            for (std::size_t j = i; j > 0 && path[j - 1] == '\\'; --j)
                quoted += '\\';
            quoted += '\\';
        } else if (c == '$') {
            // A "$" is doubled to "$$", since make reads one as a variable reference.
            quoted += '$';
        } else if (c == '#') {
            // A "#" would start a comment, so it becomes "\#".
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted;
}

std::string DependencyText(const std::vector<std::string>& targets,
                           const std::vector<std::string>& prerequisites, bool phony) {
    std::string text;
    for (const std::string& target : targets)
        text += (text.empty() ? "" : " ") + target;
    text += ':';
    // Every prerequisite is quoted once up front, so a name with a line break throws before any
    // text is used. The quoted names are reused for the -MP rules.
    std::vector<std::string> quoted;
    for (const std::string& prerequisite : prerequisites)
        quoted.push_back(MakeQuoted(prerequisite));
    for (const std::string& prerequisite : quoted)
        text += " \\\n " + prerequisite;
    text += '\n';
    if (phony)
        for (const std::string& prerequisite : quoted)
            text += '\n' + prerequisite + ":\n";
    return text;
}

std::vector<std::string> OutputsOfRun(const Options& options, const std::vector<Job>& jobs) {
    std::vector<std::string> outputs;
    // Paths that are empty are skipped, so a file the job does not write is never listed.
    const auto add = [&outputs](const std::string& path) {
        if (!path.empty())
            outputs.push_back(path);
    };
    for (const Job& job : jobs) {
        if (!job.tiles.empty()) {
            add(job.tiles);
            add(job.map);
            add(job.palette);
        } else {
            // A bitmap job contributes its palette path when it has one, otherwise its output.
            add(job.palette.empty() ? job.output : job.palette);
        }
        add(job.header);
        add(job.preview);
    }
    if (options.sharedPalette) {
        // The shared palette is listed once, after every job's files.
        const Job shared = SharedPaletteJob(options);
        add(shared.output);
        add(shared.header);
    }
    return outputs;
}

std::string DependencyFilePath(const DependencyOptions& dependencies, const Job& firstJob) {
    return dependencies.file.empty() ? lumaq::ChangeFileExt(firstJob.output, ".d")
                                     : dependencies.file;
}

bool WriteDependencyFile(const std::string& path, const DependencyOptions& dependencies,
                         const std::vector<std::string>& outputs,
                         const std::vector<std::string>& prerequisites, Console& console) {
    // An empty `Job` is used because the dependency file belongs to no single input.
    const Job none;
    OutputWriter out(none, console);
    std::vector<std::string> read;
    // Duplicates are dropped and the first order is kept. Standard input ("-") has no file to
    // depend on.
    for (const std::string& prerequisite : prerequisites)
        if (prerequisite != "-" && std::find(read.begin(), read.end(), prerequisite) == read.end())
            read.push_back(prerequisite);
    try {
        std::vector<std::string> targets = dependencies.targets;
        if (targets.empty())
            for (const std::string& output : outputs)
                targets.push_back(MakeQuoted(output));
        return out.WriteText(path, DependencyText(targets, read, dependencies.phonyPrerequisites));
    } catch (const Failure& error) {
        return out.Fail(error.message);
    }
}

} // namespace lumaqc
