// What lumaqc tells its user on standard error and standard output.
#include "cli/Console.h"

#include <cctype>
#include <cstdio>

namespace lumaqc {
namespace {

// Back to the start of the line and clear it: the progress line is overwritten in place.
constexpr const char* ClearLine = "\r\033[K";

} // namespace

std::string Printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // C1 controls in UTF-8 (U+0080..U+009F) reach a terminal as controls too.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c >= 0x20 && c != 0x7F && !c1) {
            shown += char(c);
            continue;
        }
        const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
        switch (code) {
        case '\n':
            shown += "\\n";
            break;
        case '\r':
            shown += "\\r";
            break;
        case '\t':
            shown += "\\t";
            break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, c1 ? "\\u%04x" : "\\x%02x", code);
            shown += escape;
        }
        }
    }
    return shown;
}

std::string WithShortQuotes(const std::string& text) {
    constexpr std::size_t Longest = 80, Kept = 76;
    // A quote opens after a blank or a parenthesis and closes before anything but a letter or a
    // digit, so that the apostrophe of "grit's" is neither.
    const auto opens = [&text](std::size_t i) {
        return text[i] == '\'' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '(');
    };
    const auto closes = [&text](std::size_t i) {
        return text[i] == '\'' &&
               (i + 1 == text.size() || !std::isalnum(static_cast<unsigned char>(text[i + 1])));
    };
    std::string shown;
    std::size_t at = 0;
    for (std::size_t open = 0; open < text.size(); ++open) {
        if (!opens(open))
            continue;
        std::size_t close = open + 1;
        while (close < text.size() && !closes(close))
            ++close;
        if (close == text.size())
            break;
        std::size_t length = close - open - 1;
        if (length > Longest) {
            // Never through the middle of a UTF-8 character.
            length = Kept;
            while (length > 0 &&
                   (static_cast<unsigned char>(text[open + 1 + length]) & 0xC0) == 0x80)
                --length;
            shown += text.substr(at, open + 1 + length - at) + "...";
            at = close;
        }
        open = close;
    }
    return shown + text.substr(at);
}

Console::Console(bool quiet, bool verbose, bool progress, std::FILE* errors, std::FILE* lines)
    : quiet_(quiet), verbose_(verbose), progress_(progress && !quiet), errors_(errors),
      lines_(lines) {}

void Console::Error(const std::string& subject, const std::string& message) {
    Show(Kind::Error, subject.empty() ? message : subject + ": " + message);
}

void Console::Warning(const std::string& subject, const std::string& message) {
    if (!quiet_)
        Error(subject, "warning: " + message);
}

void Console::Verbose(const std::string& line) {
    if (verbose_)
        Show(Kind::Verbose, line);
}

Console Console::Keeping(const Console& like) {
    Console console(like.quiet_, like.verbose_, false, like.errors_, like.lines_);
    console.keeping_ = true;
    return console;
}

Console Console::TakeKept() {
    Console taken = Keeping(*this);
    taken.kept_.swap(kept_);
    return taken;
}

void Console::ShowKeptOn(Console& out) {
    for (const auto& [kind, line] : kept_)
        out.Show(kind, line);
    kept_.clear();
}

void Console::Show(Kind kind, const std::string& line) {
    if (keeping_) {
        kept_.emplace_back(kind, line);
        return;
    }
    EndProgress();
    if (kind == Kind::Error) {
        std::fprintf(errors_, "lumaqc: %s\n", Printable(WithShortQuotes(line)).c_str());
        return;
    }
    std::fprintf(lines_, "%s\n", Printable(line).c_str());
    // Standard output may be the same terminal: the line must be out before the next progress.
    std::fflush(lines_);
}

void Console::Progress(std::size_t number, std::size_t count, const std::string& name) {
    if (!progress_ || count < 2)
        return;
    std::fprintf(errors_, "%s[%zu/%zu] %s", ClearLine, number, count, Printable(name).c_str());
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
