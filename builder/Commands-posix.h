// The POSIX stand-in for the Windows command interpreter: exactly the commands kilnorgba issues.
#pragma once

#include "builder/CommandRunner.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kiln {

/// Splits `text` on runs of blanks and tabs.
std::vector<std::string> SplitWords(const std::string& text);

/// `arguments` with every one holding * or ? replaced by the sorted names in the current folder
/// that it matches; one that matches nothing stays as it is (as the Windows runtime does).
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);

/// Knows `del PATTERN...`, `copy /b A+B C`, `cls`, `pause`, `exit`, a trailing `>nul` and
/// programs under `C:\devkitadv\`, which run from `devkitadvRoot` with fork/exec, never through a
/// shell; a program path that leads outside that tree is refused. Anything else fails with a
/// one-line reason on standard error. `copy` reads only regular files and replaces its target
/// only when the whole join was written.
class PosixCommandRunner final : public CommandRunner {
public:
    explicit PosixCommandRunner(std::filesystem::path devkitadvRoot);
    /// 0 on success; 9009 for a program that is unknown or cannot be started, as cmd.exe answers.
    int Run(const std::string& line) override;

private:
    int RunWords(const std::vector<std::string>& words);
    int RunToolchain(const std::vector<std::string>& words);

    std::filesystem::path devkitadvRoot_;
};

} // namespace kiln
