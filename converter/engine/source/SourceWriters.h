// GNU assembler, C and header sources of data arrays, for today's GNU toolchain.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace lumaq {

/// One array of a source file.
struct SourceArray {
    std::string symbol;                  ///< a C identifier, e.g. "titleBitmap"
    std::span<const std::uint8_t> bytes; ///< a multiple of elementBytes, not empty
    /// 1, 2 or 4: .byte/.hword/.word, unsigned char/short/int (not uint32_t, which is unsigned
    /// long on arm-none-eabi: code that keeps an unsigned int pointer to such arrays would not
    /// compile)
    int elementBytes = 2;
    std::string comment; ///< one line on what it holds, without comment markers
};

/// What a source file and its header hold.
struct SourceFile {
    std::string origin; ///< the picture's file name, shown in the first comment line (any bytes:
                        ///< made comment-safe)
    std::string
        headerName; ///< the header's file name ("title.h"); the C source includes it when not empty
    std::vector<SourceArray> arrays;
    std::vector<std::pair<std::string, std::int64_t>>
        constants; ///< macros of the header, e.g. {"titleMode", 3}, {"titleWidth", 240}
    std::vector<std::pair<std::string, std::string>>
        aliases; ///< macros of the header naming an array by an older name: {"old", "symbol"}
};

// Each text below ends its lines with LF. Elements are little-endian, as the GBA reads them.
// Each throws `Exception` with a one-line reason for a symbol or constant that is no C identifier,
// an element size other than 1, 2 or 4, or an array that is empty or no multiple of its element.

/// Every array in a section of its own (.rodata.<symbol>, so the linker's --gc-sections can drop
/// unused ones), 4-aligned, global, typed as an object and sized; comments start with '@'.
std::string GnuAssemblerText(const SourceFile& file);

/// Every array const, 4-aligned and with external linkage, as C11 and as C++ (declared extern
/// "C" before it is defined); includes the header when `headerName` is set.
std::string CSourceText(const SourceFile& file);

/// Include guard from `headerName`, extern "C" for C++, the arrays as extern const declarations
/// with their element counts, a <symbol>Len macro with each array's size in bytes, the constants
/// as macros, and each alias as a macro for the array and one for its Len.
std::string CHeaderText(const SourceFile& file);

} // namespace lumaq
