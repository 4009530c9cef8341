// The folder of the running executable, from which kilnorgba and its tools find their siblings.
#pragma once

#include <filesystem>

namespace kiln {

/// The folder that holds the running executable (from /proc/self/exe); empty when unknown.
std::filesystem::path executableFolder();

} // namespace kiln
