// Helpers of the builder tests: the current folder, the binaries under test and their data.
#include "test_support.h"

#include "executable_folder.h"

#include <cstdlib>

namespace kiln::test {

namespace fs = std::filesystem;

CurrentFolder::CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) {
    fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    fs::current_path(saved_);
}

std::string kilnorgbaPath() {
    const char* underTest = std::getenv("KILNORGBA_UNDER_TEST");
    return underTest && *underTest ? underTest : KILNORGBA_PATH;
}

fs::path devkitadvPath() {
    return kiln::toolchainFolder(fs::path(kilnorgbaPath()).parent_path());
}

std::string bootLogo() {
    return ReadFile(BOOT_LOGO_FILE);
}

fs::path exampleFolder() {
    return EXAMPLE_FOLDER;
}

std::string exampleMainC() {
    return ReadFile(exampleFolder() / "main.c");
}

} // namespace kiln::test
