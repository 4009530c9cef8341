// The 4-byte header and the zero padding that every BIOS decompression stream shares.
#pragma once

#include "engine/Exception.h"
#include "engine/compress/BiosCompression.h"

#include <string>

namespace lumaq::bios {

/// A stream that starts with its header: the `StreamType` of `kind`, then the unpacked size in
/// 24 bits, little-endian. Throws `Exception` for a size the header cannot hold.
inline std::vector<std::uint8_t> StartStream(Compression kind, std::size_t unpackedSize) {
    if (unpackedSize > LargestCompressedInput) {
        throw Exception("Cannot compress " + std::to_string(unpackedSize) +
                        " bytes: the BIOS's streams hold at most 16777215");
    }
    std::vector<std::uint8_t> stream;
    // Most pictures shrink; a stream of incompressible data grows by an eighth.
    stream.reserve(unpackedSize + unpackedSize / 8 + 8);
    stream.push_back(StreamType(kind));
    stream.push_back(static_cast<std::uint8_t>(unpackedSize));
    stream.push_back(static_cast<std::uint8_t>(unpackedSize >> 8));
    stream.push_back(static_cast<std::uint8_t>(unpackedSize >> 16));
    return stream;
}

/// Pads `stream` with zeros to a multiple of 4 bytes, as the BIOS's word reads and a 4-aligned
/// array want.
inline void PadStream(std::vector<std::uint8_t>& stream) {
    stream.resize((stream.size() + 3) / 4 * 4, 0);
}

} // namespace lumaq::bios
