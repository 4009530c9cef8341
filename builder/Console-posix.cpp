// The console on POSIX: the title and colours as ANSI sequences, only on a terminal.
#include "builder/Console-posix.h"

#include <iostream>
#include <unistd.h>

namespace kiln {
namespace {

// Windows orders the colour bits blue, green, red; ANSI numbers colours red 1, green 2, blue 4.
int AnsiColor(unsigned bits) {
    return (bits & 4 ? 1 : 0) | (bits & 2) | (bits & 1 ? 4 : 0);
}

} // namespace

std::string AnsiSequence(Attribute attribute) {
    const int foreground = (attribute & 0x08 ? 90 : 30) + AnsiColor(attribute & 0x07);
    const int background = (attribute & 0x80 ? 100 : 40) + AnsiColor((attribute >> 4) & 0x07);
    return "\033[0;" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
}

std::string TitleSequence(std::string_view title) {
    return "\033]0;" + std::string(title) + "\007";
}

PosixConsole::PosixConsole(bool terminal) : terminal_(terminal) {}

void PosixConsole::SetTitle(std::string_view title) {
    if (terminal_)
        std::cout << TitleSequence(title) << std::flush;
}

void PosixConsole::SetAttribute(Attribute attribute) {
    // Flushed now, so that a command started next already writes in these colours.
    if (terminal_)
        std::cout << AnsiSequence(attribute) << std::flush;
}

std::unique_ptr<Console> MakeSystemConsole() {
    return std::make_unique<PosixConsole>(isatty(STDOUT_FILENO) == 1);
}

} // namespace kiln
