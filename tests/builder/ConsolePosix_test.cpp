// The ANSI colours and title sequence of the POSIX console, and its silence off a terminal.
#include "builder/Console-posix.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

// As the cases show, the low four bits of an attribute pick the foreground and the high four bits
// the background: 0x6E gives 93, bright yellow, on 43, dark yellow. Each sequence begins with 0 to
// reset earlier attributes.
TEST(PosixConsole, EachDriverAttributeShowsItsForegroundAndBackground) {
    const struct {
        kiln::Attribute attribute;
        const char* sequence;
        const char* shows;
    } cases[] = {
        {0x6E, "\033[0;93;43m", "bright yellow on dark yellow"},
        {0x09, "\033[0;94;40m", "bright blue on black"},
        {0x0C, "\033[0;91;40m", "bright red on black"},
        {0x0A, "\033[0;92;40m", "bright green on black"},
        {0x0B, "\033[0;96;40m", "bright cyan on black"},
        {0x0D, "\033[0;95;40m", "bright magenta on black"},
        {0x5D, "\033[0;95;45m", "bright magenta on dark magenta"},
        {0x07, "\033[0;37;40m", "grey on black"},
        {0xF0, "\033[0;30;107m", "black on white"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.shows);
        EXPECT_EQ(kiln::AnsiSequence(test.attribute), test.sequence);
    }
}

TEST(PosixConsole, TitleIsTheTerminalTitleSequence) {
    // ESC ] 0 ; text BEL is the xterm sequence that sets the window title.
    EXPECT_EQ(kiln::TitleSequence("KilnorGBA"), "\033]0;KilnorGBA\007");
}

TEST(PosixConsole, OffATerminalOnlyTheTextsAreWritten) {
    std::ostringstream captured;
    auto* saved = std::cout.rdbuf(captured.rdbuf());
    // The argument false means standard output is no terminal: the title and the colour write
    // nothing, EndLine writes one newline, and the text passes through as is, 0x02 included.
    kiln::PosixConsole console(false);
    console.SetTitle("title");
    console.SetAttribute(0x6E);
    console.Write(std::string("ELF Built! \x02", 12));
    console.EndLine();
    console.Write("\n");
    std::cout.rdbuf(saved);
    EXPECT_EQ(captured.str(), std::string("ELF Built! \x02\n\n", 14));
}

} // namespace
