// The folder of the running executable, from which kilnorgba and its tools find their siblings.
#pragma once

#include <filesystem>

namespace kiln {

/// The folder that holds the running executable (from /proc/self/exe); empty when unknown.
std::filesystem::path ExecutableFolder();

/// The devkitadv tree of a kilnorgba that lies in `kilnorgbaFolder`: devkitadv/ beside it in a
/// build folder, else the tree that an install puts under lib/ of the same prefix. Found from
/// the executable alone, never through PATH, so an installed kit still works once moved.
std::filesystem::path ToolchainFolder(const std::filesystem::path& kilnorgbaFolder);

} // namespace kiln
