// C source and header of data arrays, for C11 and C++ alike.
#include "engine/source/CommentSafe.h"
#include "engine/source/SourceText.h"
#include "engine/source/SourceWriters.h"

#include <limits>

namespace lumaq {
namespace {

constexpr std::string_view CppOpen = "#ifdef __cplusplus\nextern \"C\" {\n#endif\n";
constexpr std::string_view CppClose = "#ifdef __cplusplus\n}\n#endif\n";

// "extern const unsigned int titleBitmap[19200];"
std::string Declaration(const SourceArray& array) {
    return "extern const " + std::string(source::ElementType(array)) + " " + array.symbol + "[" +
           std::to_string(source::ElementCount(array)) + "];\n";
}

std::string Comment(std::string_view text) {
    return "/* " + CommentSafe(text) + " */\n";
}

// "title_h" for "title.h": letters and digits as they are, anything else '_'. Case stays, so that
// "A.h" and "a.h" of one run keep guards of their own.
std::string IncludeGuard(std::string_view headerName) {
    std::string guard;
    for (const char c : headerName) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        guard += letter || (c >= '0' && c <= '9') ? c : '_';
    }
    // Names that start with '_' and a capital are the compiler's.
    if (guard.empty() ||
        !((guard[0] >= 'A' && guard[0] <= 'Z') || (guard[0] >= 'a' && guard[0] <= 'z'))) {
        guard = "H_" + guard;
    }
    return guard;
}

std::string MacroValue(std::int64_t value) {
    const bool fitsInt = value >= std::numeric_limits<std::int32_t>::min() &&
                         value <= std::numeric_limits<std::int32_t>::max();
    const std::string digits = std::to_string(value) + (fitsInt ? "" : "LL");
    return value < 0 ? "(" + digits + ")" : digits;
}

} // namespace

std::string CSourceText(const SourceFile& file) {
    source::CheckSourceFile(file);
    std::size_t dataBytes = 0;
    for (const SourceArray& array : file.arrays) {
        dataBytes += array.bytes.size();
    }
    std::string text;
    text.reserve(dataBytes * 4 + 1024);
    text += Comment("Original image: " + file.origin);
    text += "\n";
    if (!file.headerName.empty()) {
        text += "#include \"" + CommentSafe(file.headerName) + "\"\n";
    }
    text += "#include <stdint.h>\n\n";
    // In C++ a const array defined at namespace scope has internal linkage unless an extern
    // declaration comes first; C warns for an extern definition with an initialiser. So: declare,
    // then define, both with C linkage.
    text += CppOpen;
    if (file.headerName.empty()) {
        for (const SourceArray& array : file.arrays) {
            text += Declaration(array);
        }
    }
    for (const SourceArray& array : file.arrays) {
        text += "\n";
        if (!array.comment.empty()) {
            text += Comment(array.comment);
        }
        text += "const " + std::string(source::ElementType(array)) + " " + array.symbol + "[" +
                std::to_string(source::ElementCount(array)) + "] __attribute__((aligned(4))) = {\n";
        source::AppendDataLines(text, array, "\t", true);
        text += "};\n";
    }
    text += "\n";
    text += CppClose;
    return text;
}

std::string CHeaderText(const SourceFile& file) {
    source::CheckSourceFile(file);
    const std::string guard = IncludeGuard(file.headerName);
    std::string text = Comment("Original image: " + file.origin);
    text += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n\n";
    for (const auto& [name, value] : file.constants) {
        text += "#define " + name + " " + MacroValue(value) + "\n";
    }
    if (!file.constants.empty()) {
        text += "\n";
    }
    text += CppOpen;
    for (const SourceArray& array : file.arrays) {
        text += "\n";
        if (!array.comment.empty()) {
            text += Comment(array.comment);
        }
        text += Declaration(array);
        text += "#define " + array.symbol + "Len " + std::to_string(array.bytes.size()) + "\n";
    }
    if (!file.aliases.empty()) {
        text += "\n";
    }
    for (const auto& [alias, symbol] : file.aliases) {
        text += "#define " + alias + " " + symbol + "\n";
        text += "#define " + alias + "Len " + symbol + "Len\n";
    }
    text += "\n";
    text += CppClose;
    text += "\n#endif /* " + guard + " */\n";
    return text;
}

} // namespace lumaq
