// Helpers of the builder tests: temporary folders, files and runs of real programs.
#pragma once

#include "TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kiln::test {

using TempFolder = gbakit::test::TempFolder;

/// Changes the current folder while it lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path saved_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
/// The names of everything in `folder`.
std::set<std::string> folderNames(const std::filesystem::path& folder);

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// Runs `program` with `arguments` in `folder`, standard input from /dev/null, and captures both
/// output streams.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder);

/// The real kilnorgba binary of this build, and its devkitadv folder.
std::string kilnorgbaPath();
std::filesystem::path devkitadvPath();

/// examples/picture in the source tree: the example game and its ee.dat.
std::filesystem::path exampleFolder();

/// A main.c that shows the picture in ee.dat: the example game of examples/picture.
std::string exampleMainC();

} // namespace kiln::test
