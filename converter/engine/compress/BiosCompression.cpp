// The choice between the BIOS's formats; each format's encoder has a file of its own.
#include "engine/compress/BiosCompression.h"

namespace lumaq {

std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data, Compression kind) {
    switch (kind) {
    case Compression::Lz77:
        return CompressLz77(data);
    case Compression::Rl:
        return CompressRl(data);
    case Compression::Huffman4:
        return CompressHuffman(data, 4);
    case Compression::Huffman8:
        return CompressHuffman(data, 8);
    case Compression::None:
        break;
    }
    return {data.begin(), data.end()};
}

Compression HuffmanKind(std::span<const std::uint8_t> stream) {
    return !stream.empty() && stream[0] == StreamType(Compression::Huffman4)
               ? Compression::Huffman4
               : Compression::Huffman8;
}

std::pair<Compression, std::vector<std::uint8_t>>
CompressSmallest(std::span<const std::uint8_t> data) {
    std::pair<Compression, std::vector<std::uint8_t>> best{Compression::None,
                                                           {data.begin(), data.end()}};
    for (const Compression kind : {Compression::Lz77, Compression::Rl}) {
        std::vector<std::uint8_t> bytes = Compress(data, kind);
        if (bytes.size() < best.second.size()) {
            best = {kind, std::move(bytes)};
        }
    }
    std::vector<std::uint8_t> huffman = CompressHuffman(data);
    if (huffman.size() < best.second.size()) {
        best = {HuffmanKind(huffman), std::move(huffman)};
    }
    return best;
}

const char* CompressionName(Compression kind) {
    switch (kind) {
    case Compression::Lz77:
        return "LZ77";
    case Compression::Rl:
        return "RL";
    case Compression::Huffman4:
    case Compression::Huffman8:
        return "Huffman";
    case Compression::None:
        break;
    }
    return "none";
}

} // namespace lumaq
