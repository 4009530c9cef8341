// The GBA BIOS's decompression formats: LZ77 (type 0x10) and RL (type 0x30) streams of any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace lumaq {

enum class Compression { None, Lz77, Rl };

/// The byte that opens a BIOS stream of `kind` and tells the decompressor its format; 0 for None.
constexpr std::uint8_t StreamType(Compression kind) {
    return kind == Compression::Lz77 ? 0x10 : kind == Compression::Rl ? 0x30 : 0;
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

/// `data` in `kind` (None: the bytes unchanged).
std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data, Compression kind);

/// The kind that gives the fewest bytes (None on a tie with it, then Lz77, then Rl), and its
/// bytes.
std::pair<Compression, std::vector<std::uint8_t>>
CompressSmallest(std::span<const std::uint8_t> data);

/// "none", "LZ77" or "RL", for comments and messages.
const char* CompressionName(Compression kind);

} // namespace lumaq
