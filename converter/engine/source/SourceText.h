// What the assembler, C and header writers share: checks of their input and the data lines.
#pragma once

#include "engine/source/SourceWriters.h"

#include <string>
#include <string_view>

namespace lumaq::source {

/// Throws `Exception` unless every symbol and constant of `file` is a C identifier, every array
/// holds a whole, non-zero number of 1-, 2- or 4-byte elements, and the header's name fits
/// between the quotes of an #include (no quote, backslash or control character).
void CheckSourceFile(const SourceFile& file);

/// Appends `array`'s elements as upper-case hexadecimal literals ("0x1F2E" for 2 bytes), 32 bytes
/// a line: `prefix`, the values with a comma between them (and after the last when
/// `commaAfterLast`), LF.
void AppendDataLines(std::string& text, const SourceArray& array, std::string_view prefix,
                     bool commaAfterLast);

/// The C type of the array's elements: "unsigned char", "unsigned short" or "unsigned int".
std::string_view ElementType(const SourceArray& array);

/// The number of elements of `array`.
std::size_t ElementCount(const SourceArray& array);

} // namespace lumaq::source
