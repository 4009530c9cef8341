// Helpers of the builder tests: the binaries under test and their data.
#include "TestSupport.h"

#include "builder/ExecutableFolder.h"

#include <cstdlib>

namespace kiln::test {

namespace fs = std::filesystem;

std::string KilnorgbaPath() {
    const char* underTest = std::getenv("KILNORGBA_UNDER_TEST");
    return underTest && *underTest ? underTest : KILNORGBA_PATH;
}

fs::path DevkitadvPath() {
    return kiln::ToolchainFolder(fs::path(KilnorgbaPath()).parent_path());
}

std::string BootLogo() {
    return ReadFile(BOOT_LOGO_FILE);
}

fs::path ExampleFolder() {
    return EXAMPLE_FOLDER;
}

std::string ExampleMainC() {
    return ReadFile(ExampleFolder() / "main.c");
}

} // namespace kiln::test
