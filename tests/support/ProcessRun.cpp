// Fork, redirect, limit and exec of a program under test, and the collection of what it wrote.
#include "ProcessRun.h"

#include "TempFolder.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gbakit::test {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ReadAll(int fd, std::string& into) {
    char buffer[4096];
    for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;)
        into.append(buffer, static_cast<std::size_t>(count));
}

} // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const fs::path& folder, const RunOptions& options) {
    TempFolder capture;
    const fs::path out = capture / "out";
    const fs::path err = capture / "err";
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int terminal = -1;
    const pid_t child = options.terminal ? forkpty(&terminal, nullptr, nullptr, nullptr) : fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || outFd < 0 || errFd < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(outFd, STDOUT_FILENO);
        if (!options.terminal)
            dup2(errFd, STDERR_FILENO);
        if (options.fileSizeLimit) {
            // Past the limit a write fails with EFBIG, as on a full disk, once the signal that
            // would otherwise end the process is ignored.
            signal(SIGXFSZ, SIG_IGN);
            const rlim_t bytes = static_cast<rlim_t>(*options.fileSizeLimit);
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const std::string& name : options.unsetEnvironment)
            unsetenv(name.c_str());
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    if (terminal >= 0) {
        ReadAll(terminal, result.err);
        close(terminal);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = ReadFile(out);
    if (!options.terminal)
        result.err = ReadFile(err);
    return result;
}

} // namespace gbakit::test
