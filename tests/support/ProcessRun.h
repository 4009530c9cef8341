// Runs of a real program as a child process, its output captured, for the suites that test one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gbakit::test {

struct RunResult {
    int exitCode = -1; ///< -1 when the program did not exit by itself (a signal, the time limit)
    std::string out;
    std::string err;
};

struct RunOptions {
    std::optional<std::uint64_t> fileSizeLimit; ///< bytes the program may write to one file
    bool terminal = false; ///< standard error on a pseudo-terminal, whose output becomes `err`
    std::vector<std::string> unsetEnvironment = {}; ///< variables the program does not inherit
};

/// Runs `program` with `arguments` in `folder`, standard input from /dev/null, and captures
/// standard output and error. A program still running after a minute is killed (exit code -1),
/// so a hang fails the test instead of stopping the suite.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, const RunOptions& options = {});

} // namespace gbakit::test
