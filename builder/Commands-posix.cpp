// The command interpreter's commands on POSIX: del, copy /b, cls, pause, exit and the toolchain.
#include "builder/Commands-posix.h"

#include "builder/ExecutableFolder.h"
#include "platform/PosixFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <iostream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace kiln {
namespace {

namespace fs = std::filesystem;

constexpr int NotRunnable = 9009;
constexpr std::string_view ToolchainPrefix = "c:\\devkitadv\\";

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void WriteOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void ReportError(const std::string& text) {
    std::cerr << text << std::endl;
}

bool HasWildcard(const std::string& word) {
    return word.find_first_of("*?") != std::string::npos;
}

// Windows names are case-blind, so a pattern matches names in any case.
bool Matches(const std::string& pattern, const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

std::vector<std::string> NamesMatching(const std::string& pattern, bool regularFilesOnly) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(".", error)) {
        const std::string name = entry.path().filename().string();
        if (regularFilesOnly && !entry.is_regular_file(error))
            continue;
        if (Matches(pattern, name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// Sends standard output to the null device while it lives, for the `>nul` redirection.
class StdoutToNull {
public:
    StdoutToNull() : saved_(dup(STDOUT_FILENO)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~StdoutToNull() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    StdoutToNull(const StdoutToNull&) = delete;
    StdoutToNull& operator=(const StdoutToNull&) = delete;

private:
    int saved_;
};

int Del(const std::vector<std::string>& words) {
    int status = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].find_first_of("/\\:") != std::string::npos) {
            ReportError("del: only names in the current folder are supported: " + words[i]);
            status = 1;
            continue;
        }
        for (const std::string& name : NamesMatching(words[i], true)) {
            std::error_code error;
            if (!fs::remove(name, error)) {
                ReportError("Access is denied: " + name);
                status = 1;
            }
        }
    }
    return status;
}

enum class CopyResult { done, readFailed, writeFailed };

CopyResult CopyAll(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return CopyResult::readFailed;
        if (count == 0)
            return CopyResult::done;
        if (!gbakit::WriteAll(to, buffer, static_cast<std::size_t>(count)))
            return CopyResult::writeFailed;
    }
}

// The parts go into a temporary file that replaces the target only when every one of them was
// read and written, so a failed join leaves the target as it was, or leaves none.
int CopyBinary(const std::vector<std::string>& words) {
    if (words.size() != 4 || LowerCase(words[1]) != "/b") {
        ReportError("copy: only 'copy /b A+B TARGET' is supported");
        return 1;
    }
    const std::string& target = words[3];
    // Windows refuses to copy onto a read-only file; a rename would replace it all the same.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
        ReportError("Access is denied: " + target);
        return 1;
    }
    gbakit::FileBeside joined(target);
    if (!joined) {
        ReportError("copy: cannot write " + target + ": " + std::strerror(errno));
        return 1;
    }
    const std::string& parts = words[2];
    for (std::size_t start = 0;;) {
        const std::size_t plus = parts.find('+', start);
        const std::string part = parts.substr(start, plus - start);
        std::string reason;
        const gbakit::FileDescriptor input(gbakit::OpenRegularFile(part, O_RDONLY, reason));
        if (!input) {
            ReportError(errno == ENOENT ? "The system cannot find the file specified: " + part
                                        : "copy: cannot read " + part + ": " + reason);
            return 1;
        }
        switch (CopyAll(input.Get(), joined.Get())) {
        case CopyResult::done:
            break;
        case CopyResult::readFailed:
            ReportError("copy: cannot read " + part + ": " + std::strerror(errno));
            return 1;
        case CopyResult::writeFailed:
            ReportError("copy: cannot write " + target + ": " + std::strerror(errno));
            return 1;
        }
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    // The joined file gets the mode a newly created one would have.
    if (!joined.Commit(gbakit::FileBeside::NewFileMode())) {
        ReportError("copy: cannot write " + target + ": " + std::strerror(errno));
        return 1;
    }
    WriteOut("        1 file(s) copied.\n");
    return 0;
}

int ClearScreen() {
    if (isatty(STDOUT_FILENO))
        WriteOut("\033[H\033[2J\033[3J");
    return 0;
}

// One key from a terminal, read raw without echo; at end of input (or with no input at all) it
// returns at once, so an unattended run never waits.
int Pause() {
    char key;
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    // Raw before the prompt, so a key typed as soon as the prompt shows is neither echoed nor held.
    WriteOut("Press any key to continue . . . ");
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    WriteOut("\n");
    return 0;
}

} // namespace

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t position = 0;
    while ((position = text.find_first_not_of(" \t", position)) != std::string::npos) {
        const std::size_t end = text.find_first_of(" \t", position);
        words.push_back(text.substr(position, end - position));
        position = end;
    }
    return words;
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments) {
        const auto names =
            HasWildcard(argument) ? NamesMatching(argument, false) : std::vector<std::string>();
        if (names.empty())
            expanded.push_back(argument);
        // A matched name that starts with '-' ("-o.o") would reach the tool as an option.
        for (const std::string& name : names)
            expanded.push_back(name.starts_with('-') ? "./" + name : name);
    }
    return expanded;
}

PosixCommandRunner::PosixCommandRunner(fs::path devkitadvRoot)
    : devkitadvRoot_(std::move(devkitadvRoot)) {}

int PosixCommandRunner::Run(const std::string& line) {
    std::cout.flush();
    std::fflush(stdout);
    std::string command = line;
    bool toNull = false;
    if (const std::size_t arrow = command.find('>'); arrow != std::string::npos) {
        const auto target = SplitWords(command.substr(arrow + 1));
        if (target.size() != 1 || LowerCase(target[0]) != "nul") {
            ReportError("Only the redirection '>nul' is supported: " + line);
            return 1;
        }
        toNull = true;
        command.erase(arrow);
    }
    const auto words = SplitWords(command);
    if (words.empty())
        return 0;
    if (toNull) {
        StdoutToNull redirection;
        return RunWords(words);
    }
    return RunWords(words);
}

int PosixCommandRunner::RunWords(const std::vector<std::string>& words) {
    const std::string name = LowerCase(words[0]);
    if (name == "del")
        return Del(words);
    if (name == "copy")
        return CopyBinary(words);
    if (name == "cls")
        return ClearScreen();
    if (name == "pause")
        return Pause();
    if (name == "exit")
        return 0;
    if (name.starts_with(ToolchainPrefix))
        return RunToolchain(words);
    ReportError("'" + words[0] +
                "' is not recognized as an internal or external command, operable program or "
                "batch file.");
    return NotRunnable;
}

int PosixCommandRunner::RunToolchain(const std::vector<std::string>& words) {
    std::string relative = words[0].substr(ToolchainPrefix.size());
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Only programs inside the toolchain tree may run: a doubled separator would make the rest an
    // absolute path of the host, and ".." would climb out of the tree.
    const fs::path inside = fs::path(relative).lexically_normal();
    if (inside.has_root_path() || inside.empty() || !inside.has_filename() ||
        *inside.begin() == "..") {
        ReportError("'" + words[0] + "' cannot be started: it lies outside C:\\devkitadv");
        return NotRunnable;
    }
    const std::string program = (devkitadvRoot_ / inside).string();

    std::vector<std::string> arguments = ExpandWildcards({words.begin() + 1, words.end()});
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    if (const int error =
            posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
        error != 0) {
        ReportError("'" + words[0] + "' cannot be started (" + program +
                    "): " + std::strerror(error));
        return NotRunnable;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::unique_ptr<CommandRunner> MakeSystemCommandRunner() {
    return std::make_unique<PosixCommandRunner>(ToolchainFolder(ExecutableFolder()));
}

} // namespace kiln
