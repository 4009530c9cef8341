// Bytes as the upper-case hexadecimal digits that every text form of the data writes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace lumaq {

/// The two digits of every byte, high nibble first: one copy a byte in the writers' hot loops.
inline constexpr std::array<std::array<char, 2>, 256> HexPairs = [] {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t byte = 0; byte < pairs.size(); ++byte)
        pairs[byte] = {Digits[byte >> 4], Digits[byte & 0xF]};
    return pairs;
}();

/// Writes the two digits of `byte`, high nibble first, at `out` and returns the place after them.
inline char* WriteHexByte(char* out, std::uint8_t byte) {
    std::memcpy(out, HexPairs[byte].data(), 2);
    return out + 2;
}

} // namespace lumaq
