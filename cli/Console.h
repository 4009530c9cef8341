// What lumaqc tells its user: errors and warnings on standard error, the progress line of a long
// batch on a terminal, and the verbose lines on standard output; names in them shown harmless.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace lumaqc {

/// What a job, or the run, that ran out of memory (or of room for a thread) says.
inline constexpr const char* OutOfMemory = "out of memory";

/// `text` with every control character shown as an escape ("\\n", "\\x1b"), so that a file name
/// can neither break a message's line nor send commands to a terminal.
std::string Printable(const std::string& text);

/// `text` with each part between single quotes (the user's own words in a message) cut to its
/// first 76 bytes and "..." when longer than 80, so that a huge value still gives a short line.
std::string WithShortQuotes(const std::string& text);

class Console {
public:
    /// `progress`: standard error is a terminal that may show the progress line. `errors` is
    /// standard error; `lines` takes the verbose lines: standard output, unless the data goes
    /// there.
    Console(bool quiet, bool verbose, bool progress, std::FILE* errors, std::FILE* lines);

    /// "lumaqc: <subject>: <message>", or "lumaqc: <message>" for an empty subject; printable.
    void Error(const std::string& subject, const std::string& message);
    /// The same with "warning: " before the message; nothing when quiet.
    void Warning(const std::string& subject, const std::string& message);
    /// One line on `lines` when verbose.
    void Verbose(const std::string& line);
    /// "[number/count] name", overwritten in place; only with several inputs on a terminal.
    void Progress(std::size_t number, std::size_t count, const std::string& name);
    /// Clears the progress line, if one shows.
    void EndProgress();

    /// A console that keeps what it is told instead of showing it, with `like`'s settings: a job
    /// run beside others tells its own, and the batch shows it in the jobs' order.
    static Console Keeping(const Console& like);
    /// A keeping console holding what this one kept so far, which this one forgets.
    Console TakeKept();
    /// Shows on `out` what this console kept, in order, and forgets it.
    void ShowKeptOn(Console& out);

private:
    enum class Kind { Error, Verbose };
    void Show(Kind kind, const std::string& line);

    bool quiet_;
    bool verbose_;
    bool progress_;
    bool progressShown_ = false;
    std::FILE* errors_;
    std::FILE* lines_;
    bool keeping_ = false;
    std::vector<std::pair<Kind, std::string>> kept_;
};

} // namespace lumaqc
