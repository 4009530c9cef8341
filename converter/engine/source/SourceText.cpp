// What the assembler, C and header writers share: checks of their input and the data lines.
#include "engine/source/SourceText.h"

#include "engine/Exception.h"
#include "engine/HexDigits.h"
#include "engine/source/CommentSafe.h"

#include <algorithm>

namespace lumaq::source {
namespace {

// Eight words a line, as grit writes them: a 240x160 bitmap in C takes no more text than its.
constexpr std::size_t BytesPerLine = 32;

bool IsIdentifier(std::string_view name) {
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (name.empty() || !letter(name[0])) {
        return false;
    }
    for (const char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

void CheckIdentifier(std::string_view name) {
    if (!IsIdentifier(name)) {
        throw Exception("\"" + CommentSafe(name) + "\" is not a C identifier");
    }
}

} // namespace

void CheckSourceFile(const SourceFile& file) {
    // "??" starts a trigraph where a C compiler still reads them (-std=c11), and no escape
    // exists inside an #include's name.
    if (file.headerName.find("??") != std::string::npos) {
        throw Exception("The header name \"" + CommentSafe(file.headerName) +
                        "\" cannot be written in an #include line");
    }
    for (const char c : file.headerName) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            throw Exception("The header name \"" + CommentSafe(file.headerName) +
                            "\" cannot be written in an #include line");
        }
    }
    for (const SourceArray& array : file.arrays) {
        CheckIdentifier(array.symbol);
        const int size = array.elementBytes;
        if (size != 1 && size != 2 && size != 4) {
            throw Exception("The elements of " + array.symbol + " are " + std::to_string(size) +
                            " bytes; they can be 1, 2 or 4");
        }
        if (array.bytes.empty() || array.bytes.size() % static_cast<std::size_t>(size) != 0) {
            throw Exception("The " + std::to_string(array.bytes.size()) + " bytes of " +
                            array.symbol + " are no whole, non-zero number of " +
                            std::to_string(size) + "-byte elements");
        }
    }
    for (const auto& constant : file.constants) {
        CheckIdentifier(constant.first);
    }
    for (const auto& [alias, symbol] : file.aliases) {
        CheckIdentifier(alias);
        CheckIdentifier(symbol);
    }
}

void AppendDataLines(std::string& text, const SourceArray& array, std::string_view prefix,
                     bool commaAfterLast) {
    const std::size_t element = static_cast<std::size_t>(array.elementBytes);
    const std::size_t count = array.bytes.size() / element;
    const std::size_t perLine = BytesPerLine / element;
    const std::size_t lines = (count + perLine - 1) / perLine;
    const std::size_t valueChars = 2 + 2 * element + 1; // "0x", the digits, a comma
    // Written through a pointer into text sized once: the hot loop of a 76,800-byte array.
    const std::size_t start = text.size();
    text.resize(start + lines * (prefix.size() + 1) + count * valueChars);
    char* out = text.data() + start;
    const std::uint8_t* bytes = array.bytes.data();
    for (std::size_t first = 0; first < count; first += perLine) {
        out = std::copy(prefix.begin(), prefix.end(), out);
        const std::size_t last = std::min(count, first + perLine);
        for (std::size_t value = first; value < last; ++value) {
            *out++ = '0';
            *out++ = 'x';
            const std::uint8_t* b = bytes + value * element + element;
            for (std::size_t k = 0; k < element; ++k) {
                out = WriteHexByte(out, *--b); // the most significant byte comes last
            }
            if (value + 1 < last || commaAfterLast) {
                *out++ = ',';
            }
        }
        *out++ = '\n';
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
}

std::string_view ElementType(const SourceArray& array) {
    switch (array.elementBytes) {
    case 1:
        return "unsigned char";
    case 4:
        return "unsigned int";
    default:
        return "unsigned short";
    }
}

std::size_t ElementCount(const SourceArray& array) {
    return array.bytes.size() / static_cast<std::size_t>(array.elementBytes);
}

} // namespace lumaq::source
