// A strict model of the BIOS's LZ77UnCompVram and RLUnCompVram, for checking streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumaq::test {

/// What a decoder made of a stream: the bytes, or why it refused the stream.
struct Decoded {
    std::vector<std::uint8_t> bytes;
    std::string refusal;      ///< empty when the stream decoded
    std::size_t consumed = 0; ///< bytes of the stream the tokens took, header included
};

/// Decodes a type 0x10 stream as the BIOS does into VRAM: bytes reach memory in pairs, so a
/// reference may read only bytes of complete pairs. Refuses a missing or wrong type byte, a
/// distance of 1, a reference before the start or past the announced size, a read past the
/// stream's end, and a stream that is not zero-padded to a multiple of 4 right after its tokens.
Decoded DecodeLz77(std::span<const std::uint8_t> stream);

/// The same for a type 0x30 stream.
Decoded DecodeRl(std::span<const std::uint8_t> stream);

} // namespace lumaq::test
