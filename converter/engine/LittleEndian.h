// The GBA's byte order: a halfword in memory is its low byte, then its high byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumaq {

/// Stores `value` at `out[0..1]`, low byte first: one 16-bit store where the machine is
/// little-endian, two byte stores elsewhere.
inline void StoreHalfword(std::uint8_t* out, std::uint16_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, sizeof value);
    } else {
        out[0] = static_cast<std::uint8_t>(value & 0xFF);
        out[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

/// Appends `value` to `bytes`, low byte first.
inline void AppendHalfword(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

/// The halfword stored low byte first at `in[0..1]`.
constexpr std::uint16_t LoadHalfword(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

/// The word stored low byte first at `in[0..3]`.
constexpr std::uint32_t LoadWord(const std::uint8_t* in) {
    return LoadHalfword(in) | static_cast<std::uint32_t>(LoadHalfword(in + 2)) << 16;
}

/// `halfwords` as bytes, each low byte first.
inline std::vector<std::uint8_t> HalfwordBytes(const std::vector<std::uint16_t>& halfwords) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(halfwords.size() * 2);
    for (const std::uint16_t value : halfwords) {
        AppendHalfword(bytes, value);
    }
    return bytes;
}

} // namespace lumaq
