// Bytes as the upper-case hexadecimal digits that every text form of the data writes.
#pragma once

#include <cstdint>

namespace lumaq {

/// Writes the two digits of `byte`, high nibble first, at `out` and returns the place after them.
inline char* WriteHexByte(char* out, std::uint8_t byte) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    *out++ = Digits[byte >> 4];
    *out++ = Digits[byte & 0xF];
    return out;
}

} // namespace lumaq
