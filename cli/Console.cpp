// What lumaqc tells its user on standard error and standard output.
#include "Console.h"

#include <cstdio>

namespace lumaqc {
namespace {

// Back to the start of the line and clear it: the progress line is overwritten in place.
constexpr const char* ClearLine = "\r\033[K";

} // namespace

Console::Console(bool quiet, bool verbose, bool progress, std::FILE* errors)
    : quiet_(quiet), verbose_(verbose), progress_(progress && !quiet), errors_(errors) {}

void Console::Error(const std::string& subject, const std::string& message) {
    EndProgress();
    if (subject.empty())
        std::fprintf(errors_, "lumaqc: %s\n", message.c_str());
    else
        std::fprintf(errors_, "lumaqc: %s: %s\n", subject.c_str(), message.c_str());
}

void Console::Warning(const std::string& subject, const std::string& message) {
    if (!quiet_)
        Error(subject, "warning: " + message);
}

void Console::Verbose(const std::string& line) {
    if (!verbose_)
        return;
    EndProgress();
    std::printf("%s\n", line.c_str());
    // Standard output may be the same terminal: the line must be out before the next progress.
    std::fflush(stdout);
}

void Console::Progress(std::size_t number, std::size_t count, const std::string& name) {
    if (!progress_ || count < 2)
        return;
    std::fprintf(errors_, "%s[%zu/%zu] %s", ClearLine, number, count, name.c_str());
    std::fflush(errors_);
    progressShown_ = true;
}

void Console::EndProgress() {
    if (!progressShown_)
        return;
    std::fputs(ClearLine, errors_);
    std::fflush(errors_);
    progressShown_ = false;
}

} // namespace lumaqc
