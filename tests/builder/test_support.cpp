#include "test_support.h"

#include "executable_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kiln::test {

namespace fs = std::filesystem;

CurrentFolder::CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) {
    fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    fs::current_path(saved_);
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::set<std::string> folderNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string kilnorgbaPath() {
    const char* underTest = std::getenv("KILNORGBA_UNDER_TEST");
    return underTest && *underTest ? underTest : KILNORGBA_PATH;
}

fs::path devkitadvPath() {
    return kiln::toolchainFolder(fs::path(kilnorgbaPath()).parent_path());
}

std::string bootLogo() {
    return readFile(BOOT_LOGO_FILE);
}

fs::path exampleFolder() {
    return EXAMPLE_FOLDER;
}

std::string exampleMainC() {
    return readFile(exampleFolder() / "main.c");
}

} // namespace kiln::test
