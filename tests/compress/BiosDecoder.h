// A strict model of the BIOS's LZ77UnCompVram, RLUnCompVram and HuffUnComp, for checking streams.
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
    std::size_t codeBits = 0; ///< Huffman: bits the codes of the announced size's symbols took
};

/// Decodes a type 0x10 stream as the BIOS does into VRAM: bytes reach memory in pairs, so a
/// reference may read only bytes of complete pairs. Refuses a missing or wrong type byte, a
/// distance of 1, a reference before the start or past the announced size, a read past the
/// stream's end, and a stream that is not zero-padded to a multiple of 4 right after its tokens.
Decoded DecodeLz77(std::span<const std::uint8_t> stream);

/// The same for a type 0x30 stream.
Decoded DecodeRl(std::span<const std::uint8_t> stream);

/// Decodes a type 0x24 or 0x28 stream as HuffUnComp does: the bitstream from the tree size byte's
/// (size + 1) * 2 bytes on, a 32-bit word at a time from bit 31 down, each child at (node's
/// address & ~1) + offset * 2 + 2 (+1 for a 1 bit), output in whole 32-bit words until the
/// announced size is reached (`bytes` keeps the announced size). Refuses a wrong type byte, a
/// bitstream not on a word, a child outside the tree table, a 4-bit data node above 15, a read
/// past the stream's end, and words left after the last one read.
Decoded DecodeHuffman(std::span<const std::uint8_t> stream);

} // namespace lumaq::test
