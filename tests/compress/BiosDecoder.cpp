// A strict model of the BIOS's LZ77UnCompVram, RLUnCompVram and HuffUnComp, for checking streams.
#include "BiosDecoder.h"

namespace lumaq::test {
namespace {

// The stream as the BIOS reads it, byte by byte, with a note of the first fault.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> stream) : stream_(stream) {}

    // Gives the next byte and moves on. At the end of the stream it returns false and leaves
    // `value` untouched, and each decoder turns that into a "read past the end" refusal.
    bool Byte(std::uint8_t& value) {
        if (at_ >= stream_.size()) {
            return false;
        }
        value = stream_[at_++];
        return true;
    }
    // Bytes read so far, header included. The decoders pass this to CheckPadding as `consumed`.
    std::size_t At() const { return at_; }

private:
    std::span<const std::uint8_t> stream_;
    std::size_t at_ = 0;
};

// Opens `result` with the header's size, or refuses the stream.
bool ReadHeader(Reader& reader, std::uint8_t type, Decoded& result, std::size_t& size) {
    std::uint8_t header[4];
    for (std::uint8_t& byte : header) {
        if (!reader.Byte(byte)) {
            result.refusal = "no header";
            return false;
        }
    }
    if (header[0] != type) {
        result.refusal = "wrong type byte";
        return false;
    }
    // The size is 24 bits, little-endian: header bytes 0x45, 0x23, 0x01 give 0x012345.
    size = header[1] | std::size_t{header[2]} << 8 | std::size_t{header[3]} << 16;
    result.bytes.reserve(size);
    return true;
}

// After the tokens, only the zeros that pad the stream to a multiple of 4.
void CheckPadding(std::span<const std::uint8_t> stream, Decoded& result, std::size_t consumed) {
    result.consumed = consumed;
    // The stream must be a multiple of 4 long, with fewer than 4 bytes after the tokens. For
    // example, 9 bytes consumed in a 12-byte stream leaves 3 bytes of padding, which is accepted;
    // a 16-byte stream would leave 7, which is refused. `consumed` is recorded even when the
    // stream is refused.
    if (stream.size() % 4 != 0 || stream.size() - consumed >= 4) {
        result.refusal = "not padded to a multiple of 4 right after the tokens";
        return;
    }
    // Any non-zero byte sets the same refusal; the loop does not stop at the first one.
    for (std::size_t i = consumed; i < stream.size(); ++i) {
        if (stream[i] != 0) {
            result.refusal = "padding that is not zero";
        }
    }
}

} // namespace

Decoded DecodeLz77(std::span<const std::uint8_t> stream) {
    Decoded result;
    Reader reader(stream);
    std::size_t size = 0;
    if (!ReadHeader(reader, 0x10, result, size)) {
        return result;
    }
    std::vector<std::uint8_t>& out = result.bytes;
    // VRAM holds only whole pairs; the odd byte waits in the BIOS's register.
    auto inVram = [&](std::size_t at) { return at < (out.size() & ~std::size_t{1}); };
    while (out.size() < size) {
        std::uint8_t flags;
        if (!reader.Byte(flags)) {
            result.refusal = "read past the end";
            return result;
        }
        // Flags are read from bit 7 down: 0 means a literal byte, 1 means a two-byte reference.
        // Once the size is reached, the flag byte's remaining bits are ignored.
        for (int bit = 7; bit >= 0 && out.size() < size; --bit) {
            std::uint8_t first;
            if (!reader.Byte(first)) {
                result.refusal = "read past the end";
                return result;
            }
            if ((flags >> bit & 1) == 0) {
                out.push_back(first);
                continue;
            }
            std::uint8_t second;
            if (!reader.Byte(second)) {
                result.refusal = "read past the end";
                return result;
            }
            // Example: first 0x10, second 0x01 gives length 1 + 3 = 4 and distance (0 << 8 | 1) +
            // 1 = 2, which after "ab" yields "ababab".
            const std::size_t length = (first >> 4) + 3u;
            const std::size_t distance = ((first & 0x0Fu) << 8 | second) + 1u;
            if (distance == 1) {
                result.refusal = "distance 1";
                return result;
            }
            if (distance > out.size()) {
                result.refusal = "reference before the start";
                return result;
            }
            // The whole reference is checked against the announced size before any of it is
            // copied.
            if (out.size() + length > size) {
                result.refusal = "reference past the size";
                return result;
            }
            // The copy goes one byte at a time and `from` is recomputed each step, so a reference
            // may overlap its own output, reading bytes it has just written.
            for (std::size_t k = 0; k < length; ++k) {
                const std::size_t from = out.size() - distance;
                if (!inVram(from)) {
                    result.refusal = "reads a byte not yet in VRAM";
                    return result;
                }
                out.push_back(out[from]);
            }
        }
    }
    CheckPadding(stream, result, reader.At());
    return result;
}

Decoded DecodeRl(std::span<const std::uint8_t> stream) {
    Decoded result;
    Reader reader(stream);
    std::size_t size = 0;
    if (!ReadHeader(reader, 0x30, result, size)) {
        return result;
    }
    std::vector<std::uint8_t>& out = result.bytes;
    while (out.size() < size) {
        std::uint8_t flag;
        std::uint8_t byte = 0;
        if (!reader.Byte(flag)) {
            result.refusal = "read past the end";
            return result;
        }
        // With the high bit set, the block is a run of (low 7 bits + 3) copies of one byte, so 3
        // to 130. Otherwise it is flag + 1 literals, so 1 to 128. For example, 0x81 gives four
        // 'x's and 0x02 gives three literals.
        const bool run = (flag & 0x80) != 0;
        const std::size_t count = run ? (flag & 0x7Fu) + 3u : flag + 1u;
        if (out.size() + count > size) {
            result.refusal = "block past the size";
            return result;
        }
        for (std::size_t k = 0; k < count; ++k) {
            // A run reads its byte once, at k == 0, and repeats it; a literal block reads one byte
            // per output byte.
            if ((k == 0 || !run) && !reader.Byte(byte)) {
                result.refusal = "read past the end";
                return result;
            }
            out.push_back(byte);
        }
    }
    CheckPadding(stream, result, reader.At());
    return result;
}

Decoded DecodeHuffman(std::span<const std::uint8_t> stream) {
    Decoded result;
    // Five bytes is the header plus the tree size byte.
    if (stream.size() < 5) {
        result.refusal = "no header";
        return result;
    }
    if (stream[0] != 0x24 && stream[0] != 0x28) {
        result.refusal = "wrong type byte";
        return result;
    }
    // The type's low nibble gives the symbol size: 4 for 0x24, 8 for 0x28.
    const unsigned symbolBits = stream[0] & 0xFu;
    const std::size_t size = stream[1] | std::size_t{stream[2]} << 8 | std::size_t{stream[3]} << 16;
    // The table holds (size byte + 1) * 2 bytes from offset 4. For example, a size byte of 1 gives
    // tableEnd 8, a word boundary.
    const std::size_t tableEnd = 4 + (std::size_t{stream[4]} + 1) * 2;
    if (tableEnd % 4 != 0) {
        result.refusal = "bitstream not on a word";
        return result;
    }
    // This is how many symbols make up the announced size: 4 bytes are 4 symbols of 8 bits or 8
    // symbols of 4 bits. codeBits is taken once that count is reached, so the filler symbols that
    // complete the last word are not counted.
    const std::size_t symbols = size * 8 / symbolBits;
    // The root is the byte right after the tree size byte.
    constexpr std::size_t Root = 5;
    std::size_t node = Root;
    std::size_t at = tableEnd;
    std::size_t decoded = 0;
    std::size_t bitsRead = 0;
    std::uint32_t block = 0;
    unsigned blockBits = 0;
    while (result.bytes.size() < size) {
        if (at + 4 > stream.size()) {
            result.refusal = "read past the end";
            return result;
        }
        // Each word is little-endian and is read from bit 31 down by shifting left.
        std::uint32_t word = stream[at] | std::uint32_t{stream[at + 1]} << 8 |
                             std::uint32_t{stream[at + 2]} << 16 |
                             std::uint32_t{stream[at + 3]} << 24;
        at += 4;
        for (int bit = 0; bit < 32 && result.bytes.size() < size; ++bit, word <<= 1) {
            ++bitsRead;
            const bool one = (word & 0x80000000u) != 0;
            const std::uint8_t byte = stream[node];
            // The low 6 bits of the node byte are the offset. From the root (5) with offset 0, the
            // children are at 6 for a 0 bit and 7 for a 1 bit.
            const std::size_t child =
                (node & ~std::size_t{1}) + (byte & 0x3Fu) * 2 + 2 + (one ? 1 : 0);
            if (child >= tableEnd || child >= stream.size()) {
                result.refusal = "child outside the tree";
                return result;
            }
            // Bit 7 marks the 0-side child as data, and bit 6 marks the 1-side child as data.
            if ((byte & (one ? 0x40 : 0x80)) == 0) {
                node = child;
                continue;
            }
            const std::uint8_t symbol = stream[child];
            if (symbolBits == 4 && symbol > 15) {
                result.refusal = "4-bit data node above 15";
                return result;
            }
            // Symbols pack low bits first into a 32-bit block, and output comes only in whole
            // words.
            block |= std::uint32_t{symbol} << blockBits;
            blockBits += symbolBits;
            if (++decoded == symbols) {
                result.codeBits = bitsRead;
            }
            node = Root;
            if (blockBits == 32) {
                for (int shift = 0; shift < 32; shift += 8) {
                    result.bytes.push_back(static_cast<std::uint8_t>(block >> shift));
                }
                block = 0;
                blockBits = 0;
            }
        }
    }
    // Whole words can overshoot the announced size, so the output is trimmed back to it.
    result.bytes.resize(size);
    result.consumed = at;
    // Every word of the stream must be read; trailing words are refused.
    if (at != stream.size()) {
        result.refusal = "words after the last one read";
    }
    return result;
}

} // namespace lumaq::test
