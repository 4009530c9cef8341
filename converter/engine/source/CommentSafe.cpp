// Text made safe to show inside one comment line of C, C++ or assembler source.
#include "engine/source/CommentSafe.h"

namespace lumaq {

std::string CommentSafe(std::string_view text) {
    std::string safe(text);
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const auto byte = static_cast<unsigned char>(safe[i]);
        if (byte < 0x20 || byte == 0x7F) {
            safe[i] = '?';
        }
    }
    for (std::size_t i = 0; i + 1 < safe.size(); ++i) {
        if (safe[i] == '/' && safe[i + 1] == '*') {
            safe[i] = '?';
        } else if (safe[i] == '*' && safe[i + 1] == '/') {
            safe[i + 1] = '?';
        }
    }
    // A backslash at the end of a line comment continues it on the next line; the replacements
    // above may have made the "??" of a trigraph, so this comes last.
    if (!safe.empty() && (safe.back() == '\\' || safe.ends_with("?\?/"))) {
        safe.back() = '?';
    }
    return safe;
}

} // namespace lumaq
