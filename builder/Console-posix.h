// The POSIX console: a terminal's title sequence and ANSI colours, nothing when not a terminal.
#pragma once

#include "builder/Console.h"

#include <string>

namespace kiln {

/// The ANSI sequence that shows `attribute` as a Windows console would: a reset, then the
/// foreground (30..37, or 90..97 with intensity) and the background (40..47, or 100..107).
std::string AnsiSequence(Attribute attribute);

/// The terminal's title sequence (OSC 0) for `title`.
std::string TitleSequence(std::string_view title);

class PosixConsole final : public StandardOutputConsole {
public:
    /// `terminal`: whether standard output is a terminal, decided once by the caller.
    explicit PosixConsole(bool terminal);
    void SetTitle(std::string_view title) override;
    void SetAttribute(Attribute attribute) override;

private:
    bool terminal_;
};

} // namespace kiln
