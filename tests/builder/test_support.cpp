#include "test_support.h"

#include "executable_folder.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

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

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const fs::path& folder) {
    TempFolder capture;
    const fs::path out = capture / "out";
    const fs::path err = capture / "err";
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || outFd < 0 || errFd < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        alarm(60);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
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
