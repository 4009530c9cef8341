// grit's flags for one picture turned into lumaqc's own command line.
#pragma once

#include "cli/grit/GritFlags.h"

#include <functional>
#include <string>
#include <vector>

namespace lumaqc::grit {

/// What grit's defaults depend on in the picture itself; read only when a flag leaves it open.
struct PictureFacts {
    int width = 0;
    int height = 0;
    int paletteEntries = 0; ///< the file's palette; 0 for a true-colour picture
    int indexBits = 0;      ///< the bits of each index as the file stores them; 0 when unknown
};

/// Thrown for what lumaqc does not do (naming grit's flag) and for flags that contradict each
/// other; the message is one line without the picture's name.
class TranslationError : public Failure {
public:
    using Failure::Failure;
};

/// lumaqc's own arguments (the program name first, the picture last) that convert `picture` as
/// grit does with `flags`. `facts` is called at most once, and only when no flag gives the bit
/// depth, or an area leaves a side to the picture's size. Throws `TranslationError`.
std::vector<std::string> TranslateFlags(const std::string& picture, const std::vector<Flag>& flags,
                                        const std::function<PictureFacts()>& facts);

/// A name made a C identifier as grit makes it: a first character that is not a letter becomes
/// "_", and so does every later one that is not a letter, a digit or "_".
std::string GritIdentifier(const std::string& name);

} // namespace lumaqc::grit
