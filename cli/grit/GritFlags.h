// grit's command-line words read by grit's own table of flags: each flag with its value.
#pragma once

#include "cli/Failure.h"

#include <string>
#include <vector>

namespace lumaqc::grit {

/// One flag as grit reads it: `-Mw2`, `-Mw 2` and `-Mw2` all give key "-Mw" and value "2".
struct Flag {
    std::string key;   ///< the flag's name in grit's table, "-gB"
    std::string value; ///< attached or following; "" when none
    std::string word;  ///< as written, for messages: "-gB4", "-Mw 2"
};

/// Thrown for a word that is no flag of grit's, or a flag without its value.
class FlagError : public Failure {
public:
    using Failure::Failure;
};

/// The flags in `words` in their order, each matched to the longest name in grit's table that
/// starts it. Flags that take a value take it attached or as the next word (a next word that
/// starts with '-' is the next flag instead). A word that is no flag of grit's goes to `ignored`
/// (grit passes over it without a word; lumaqc names it). Throws `FlagError` for a flag without
/// its value or with text after a name that takes none.
std::vector<Flag> ReadFlags(const std::vector<std::string>& words,
                            std::vector<std::string>& ignored);

/// As above, but a word that is no flag throws `FlagError` too.
std::vector<Flag> ReadFlags(const std::vector<std::string>& words);

/// The words of an option file as grit reads it: '#' starts a comment that runs to the line's
/// end; words are separated by spaces, tabs and line ends.
std::vector<std::string> OptionFileWords(const std::string& text);

/// The first flag with `key`, or nullptr: grit keeps the first of a flag given twice, so the
/// command line, read before the option file, wins.
const Flag* FirstFlag(const std::vector<Flag>& flags, const std::string& key);

} // namespace lumaqc::grit
