// Shared by the devkitadv stand-ins: replacing the process with a tool of Debian's ARM toolchain.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kiln {

/// Runs `program` with `arguments` in place of this process; on failure writes one line to
/// standard error and returns 127 for the caller to exit with.
int ExecTool(const std::string& program, const std::vector<std::string>& arguments);

/// Writes "TOOL: MESSAGE" to standard error and returns 2, the status of a refused command line.
int Refuse(const char* tool, const std::string& message);

/// The devkitadv folder that holds the running stand-in (one level above its bin or tools folder).
std::filesystem::path DevkitadvFolder();

} // namespace kiln
