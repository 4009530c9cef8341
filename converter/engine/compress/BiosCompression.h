// The GBA BIOS's decompression formats: LZ77 (type 0x10), Huffman (0x24 and 0x28) and RL (0x30)
// streams of any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace lumaq {

/// Huffman4 and Huffman8: Huffman codes of 4-bit or 8-bit symbols.
enum class Compression { None, Lz77, Rl, Huffman4, Huffman8 };

/// The byte that opens a BIOS stream of `kind` and tells the decompressor its format; 0 for None.
constexpr std::uint8_t StreamType(Compression kind) {
    switch (kind) {
    case Compression::Lz77:
        return 0x10;
    case Compression::Rl:
        return 0x30;
    case Compression::Huffman4:
        return 0x24;
    case Compression::Huffman8:
        return 0x28;
    case Compression::None:
        break;
    }
    return 0;
}

/// The most bytes a stream's 24-bit size field can announce.
inline constexpr std::size_t LargestCompressedInput = 0xFFFFFF;

/// The BIOS's LZ77 stream (type 0x10) of `data`, as LZ77UnCompVram (SWI 0x12) reads it: header,
/// the shortest stream any parse gives, never a distance of 1 (VRAM takes 16-bit writes only),
/// zero-padded to a multiple of 4. Throws `Exception` when `data` is longer than
/// `LargestCompressedInput`.
std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data);

/// The BIOS's RL stream (type 0x30) of `data`, as RLUnCompVram (SWI 0x15) reads it, zero-padded
/// to a multiple of 4. Throws `Exception` when `data` is longer than `LargestCompressedInput`.
std::vector<std::uint8_t> CompressRl(std::span<const std::uint8_t> data);

/// The BIOS's Huffman stream of `data` in `symbolBits`-bit symbols (4: each byte low nibble
/// first; 8), as HuffUnComp (SWI 0x13) reads it: header, the tree, and a code with the fewest bits
/// any tree the BIOS can address gives; zero-padded to a multiple of 4. Throws `Exception` when
/// `data` is longer than `LargestCompressedInput`.
std::vector<std::uint8_t> CompressHuffman(std::span<const std::uint8_t> data, int symbolBits);

/// The shorter of the two Huffman streams of `data` (the 8-bit one on a tie, as grit keeps).
std::vector<std::uint8_t> CompressHuffman(std::span<const std::uint8_t> data);

/// Huffman4 or Huffman8, as the type byte of a stream of `CompressHuffman` says.
Compression HuffmanKind(std::span<const std::uint8_t> stream);

/// `data` in `kind` (None: the bytes unchanged).
std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data, Compression kind);

/// The kind that gives the fewest bytes (None on a tie with it, then Lz77, then Rl, then the
/// shorter Huffman stream), and its bytes.
std::pair<Compression, std::vector<std::uint8_t>>
CompressSmallest(std::span<const std::uint8_t> data);

/// "none", "LZ77", "RL" or "Huffman", for comments and messages.
const char* CompressionName(Compression kind);

} // namespace lumaq
