// Text made safe to show inside one comment line of C, C++ or assembler source.
#pragma once

#include <string>
#include <string_view>

namespace lumaq {

/// `text` with '?' in place of every control character (bytes below 0x20 and 0x7F), of the
/// slash of every "/*" and "*/", and of a final backslash (also one spelt as the trigraph "??/"),
/// so the text can neither end the comment's line, nor open or close a block comment, nor join
/// the next line to a line comment. Other bytes, UTF-8 among them, are kept.
std::string CommentSafe(std::string_view text);

} // namespace lumaq
