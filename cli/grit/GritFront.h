// lumaqc started as grit: grit's command line and option files, each picture converted by lumaqc.
#pragma once

#include "cli/outputs/DependencyFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lumaqc::grit {

/// What grit's line asks for each picture: lumaqc's own arguments, or why there are none.
struct PicturePlan {
    std::string picture;
    std::vector<std::string> arguments; ///< lumaqc's, the program name first; empty on failure
    std::string failure;                ///< one line, without the picture's name
    std::string optionFile;             ///< the option file read for it; empty for none
    std::vector<std::string> warnings;  ///< what was passed over, each one line
};

/// The plan for every picture of grit's line `words` (the words after the program name:
/// pictures, then flags). Each picture's flags are the line's, then those of the option file:
/// `-ff FILE` when the line gives one, else PICTURE.grit beside the picture when it exists.
/// Reads option files and, where a default needs it, the picture; never throws.
std::vector<PicturePlan> PlanGritRun(const std::vector<std::string>& words);

/// Takes GCC's dependency flags (-MD, -MF FILE, -MT TARGET, -MQ TARGET, -MP) out of grit's line
/// `words`, where grit has none of its own. Throws `DependencyFlagError`.
DependencyOptions TakeDependencyFlags(std::vector<std::string>& words);

/// True when lumaqc was started under grit's name (`argv[0]`'s base name "grit", with or
/// without an ".exe").
bool StartedAsGrit(const std::string& programPath);

/// Runs grit's line `words`: converts each picture as planned, telling each failure on `errors`
/// as "lumaqc: PICTURE: MESSAGE". Answers the exit status, grit's: 0 when every picture was
/// converted, 1 otherwise.
int RunGrit(const std::vector<std::string>& words, std::FILE* errors);

} // namespace lumaqc::grit
