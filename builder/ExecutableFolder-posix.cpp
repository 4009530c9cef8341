// The running executable's folder on POSIX, and the toolchain tree beside it.
#include "builder/ExecutableFolder.h"

#include <system_error>

namespace kiln {

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path ToolchainFolder(const std::filesystem::path& kilnorgbaFolder) {
    std::error_code error;
    const auto beside = kilnorgbaFolder / "devkitadv";
    if (std::filesystem::is_directory(beside, error))
        return beside;
    return (kilnorgbaFolder / KILN_INSTALLED_TOOLCHAIN).lexically_normal();
}

} // namespace kiln
