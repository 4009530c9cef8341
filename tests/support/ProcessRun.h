// Runs of a real program as a child process, its output captured, for the suites that test one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gbakit::test {

struct RunResult {
    int exitCode = -1; ///< -1 when the program did not exit by itself (a signal)
    std::string out;
    std::string err;
};

struct RunOptions {
    std::optional<std::uint64_t> fileSizeLimit; ///< bytes the program may write to one file
    bool terminal = false; ///< standard error on a pseudo-terminal, whose output becomes `err`
    std::vector<std::string> unsetEnvironment = {}; ///< variables the program does not inherit
};

/// Runs `program` with `arguments` in `folder`, standard input from /dev/null, and captures
/// standard output and error. It waits for the program however long it takes: a sanitizer build
/// on a busy machine is many times slower, and a hang is ended by CTest's timeout of the test.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, const RunOptions& options = {});

} // namespace gbakit::test
