// The BIOS's Huffman streams: round trips through a strict model of HuffUnComp, every symbol count
// of both symbol sizes, each code's length against a plain Huffman code's, hand-computed streams,
// and the model's own refusals.
#include "engine/compress/BiosCompression.h"

#include "BiosDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace lumaq {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bits a plain Huffman code (two least frequent joined first) spends on `data`'s symbols;
// the BIOS's tree gives one symbol alone a code of one bit.
std::uint64_t PlainHuffmanBits(const Bytes& data, int symbolBits) {
    std::vector<std::uint64_t> counts(std::size_t{1} << symbolBits, 0);
    for (const std::uint8_t byte : data) {
        if (symbolBits == 8) {
            ++counts[byte];
        } else {
            ++counts[byte & 15];
            ++counts[byte >> 4];
        }
    }
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> queue;
    for (const std::uint64_t count : counts) {
        if (count > 0) {
            queue.push(count);
        }
    }
    if (queue.size() == 1) {
        return queue.top();
    }
    std::uint64_t bits = 0;
    while (queue.size() > 1) {
        const std::uint64_t a = queue.top();
        queue.pop();
        const std::uint64_t b = queue.top();
        queue.pop();
        bits += a + b;
        queue.push(a + b);
    }
    return bits;
}

// Checks that both streams of `data` decode to it through the model, with codes as short as a
// plain Huffman code's, and that the shorter one (the 8-bit one on a tie) is the one kept.
void ExpectOptimalRoundTrips(const Bytes& data) {
    Bytes streams[2];
    for (const int symbolBits : {4, 8}) {
        SCOPED_TRACE(std::to_string(symbolBits) + "-bit symbols");
        const Bytes stream = CompressHuffman(data, symbolBits);
        const test::Decoded decoded = test::DecodeHuffman(stream);
        ASSERT_EQ(decoded.refusal, "");
        ASSERT_EQ(decoded.bytes, data);
        if (!data.empty()) {
            EXPECT_EQ(decoded.codeBits, PlainHuffmanBits(data, symbolBits));
        }
        ASSERT_GE(stream.size(), 1u);
        EXPECT_EQ(stream[0], symbolBits == 4 ? 0x24 : 0x28);
        streams[symbolBits / 8] = stream;
    }
    const Bytes& shorter = streams[0].size() < streams[1].size() ? streams[0] : streams[1];
    EXPECT_EQ(CompressHuffman(data), shorter);
    EXPECT_EQ(HuffmanKind(shorter),
              shorter[0] == 0x24 ? Compression::Huffman4 : Compression::Huffman8);
}

// Every input of up to 7 bytes over four values (nibbles 0, 1 and 15; sizes on each side of a
// word), through both symbol sizes.
TEST(HuffmanCompression, EverySmallInputRoundTripsWithAnOptimalCode) {
    const std::uint8_t values[] = {0x00, 0x11, 0xF0, 0xFF};
    for (std::size_t size = 0; size <= 7 && !HasFailure(); ++size) {
        std::vector<std::size_t> digits(size, 0);
        for (bool more = true; more && !HasFailure();) {
            Bytes data;
            for (const std::size_t d : digits) {
                data.push_back(values[d]);
            }
            SCOPED_TRACE(::testing::PrintToString(data));
            ExpectOptimalRoundTrips(data);
            more = false;
            for (std::size_t& d : digits) {
                if (++d < std::size(values)) {
                    more = true;
                    break;
                }
                d = 0;
            }
        }
    }
}

// `symbols` symbols of a `symbolBits`-bit size, symbol i appearing `count(i)` times, in a
// shuffled order, packed low nibble first for 4 bits.
Bytes WithCounts(int symbolBits, int symbols, const std::function<std::size_t(int)>& count,
                 unsigned seed) {
    std::vector<std::uint8_t> sequence;
    for (int i = 0; i < symbols; ++i) {
        // Spread over the whole range of values, not only the low ones.
        const auto value =
            static_cast<std::uint8_t>(i * (symbolBits == 8 ? 167 : 7) % (1 << symbolBits));
        sequence.insert(sequence.end(), count(i), value);
    }
    std::shuffle(sequence.begin(), sequence.end(), std::mt19937(seed));
    if (symbolBits == 8) {
        return sequence;
    }
    // An odd nibble count ends on the first symbol's nibble.
    if (sequence.size() % 2 != 0) {
        sequence.push_back(0);
    }
    Bytes data;
    for (std::size_t i = 0; i < sequence.size(); i += 2) {
        data.push_back(static_cast<std::uint8_t>(sequence[i] | sequence[i + 1] << 4));
    }
    return data;
}

// Every count of symbols, 1 to 16 and 1 to 256, each under even counts (the bushiest trees, whose
// pairs lie farthest from their parents), random ones, halving ones and Fibonacci ones (the
// deepest trees for their data).
TEST(HuffmanCompression, EverySymbolCountRoundTripsWithAnOptimalCode) {
    const std::uint64_t fibonacci[] = {1,  1,   2,   3,   5,   8,   13,   21,   34,  55,
                                       89, 144, 233, 377, 610, 987, 1597, 2584, 4181};
    const struct {
        const char* name;
        std::function<std::size_t(int, int)> count; // (symbol, symbols) -> count
    } distributions[] = {
        {"even", [](int i, int) { return std::size_t(3 + (i == 0 ? 1 : 0)); }},
        {"random", [](int i, int n) { return std::size_t(1 + (i * 7919 + n * 31) % 17); }},
        {"halving", [](int i, int) { return std::size_t(std::max(1, 1024 >> std::min(i, 10))); }},
        {"Fibonacci", [&](int i, int) { return std::size_t(i < 15 ? fibonacci[i] : 1); }},
    };
    for (const int symbolBits : {4, 8}) {
        for (int symbols = 1; symbols <= 1 << symbolBits && !HasFailure(); ++symbols) {
            for (const auto& d : distributions) {
                SCOPED_TRACE(std::to_string(symbols) + " " + std::to_string(symbolBits) +
                             "-bit symbols, " + d.name + " counts");
                const Bytes data = WithCounts(
                    symbolBits, symbols, [&](int i) { return d.count(i, symbols); }, symbols);
                ExpectOptimalRoundTrips(data);
            }
        }
    }
}

// All 256 byte values under many random spreads of counts: every tree lays out with the
// unlimited Huffman code's length.
TEST(HuffmanCompression, FullByteAlphabetsLayOutTheirHuffmanTrees) {
    for (unsigned seed = 1; seed <= 150 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const unsigned spread = 1 + random() % 12;
        const Bytes data = WithCounts(
            8, 256, [&](int) { return std::size_t(1 + (random() % 512 >> random() % spread)); },
            seed);
        ExpectOptimalRoundTrips(data);
    }
}

TEST(HuffmanCompression, StreamsAreExactlyAsComputedByHand) {
    const struct {
        const char* name;
        Bytes data;
        int symbolBits;
        Bytes stream;
    } cases[] = {
        // Two symbols: a root with two data children (flags 0xC0, offset 0); 0 0 0 1.
        {"AAAB in bytes",
         {'A', 'A', 'A', 'B'},
         8,
         {0x28, 4, 0, 0, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x10}},
        // Nibbles 1 4 1 4 1 4 2 4: 4 takes code 0, 1 code 10, 2 code 11; the table padded to
        // 4 pairs keeps the bitstream on a word; 10 0 10 0 10 0 11 0 is 0x926.
        {"AAAB in nibbles",
         {'A', 'A', 'A', 'B'},
         4,
         {0x24, 4, 0, 0, 0x03, 0x80, 0x04, 0xC0, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x60, 0x92}},
        // One symbol: on both sides of the root, one bit each; the last word filled with it.
        {"one byte", {7}, 8, {0x28, 1, 0, 0, 0x01, 0xC0, 7, 7, 0, 0, 0, 0}},
        // No data: the tree only.
        {"nothing", {}, 8, {0x28, 0, 0, 0, 0x01, 0xC0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompressHuffman(c.data, c.symbolBits), c.stream);
        EXPECT_EQ(test::DecodeHuffman(c.stream).bytes, c.data);
    }
    // The 8-bit stream is shorter here, and is the one kept.
    EXPECT_EQ(CompressHuffman(cases[0].data), cases[0].stream);
    EXPECT_STREQ(CompressionName(Compression::Huffman4), "Huffman");
    EXPECT_EQ(StreamType(Compression::Huffman4), 0x24);
    EXPECT_EQ(StreamType(Compression::Huffman8), 0x28);
}

// Noise costs 8 bits a byte either way, and the 4-bit tree is far smaller: that stream is kept.
TEST(HuffmanCompression, KeepsTheFourBitStreamWhereItIsShorter) {
    std::mt19937 random(9);
    Bytes data(4000);
    for (std::uint8_t& byte : data) {
        byte = static_cast<std::uint8_t>(random());
    }
    const Bytes stream = CompressHuffman(data);
    EXPECT_EQ(HuffmanKind(stream), Compression::Huffman4);
    EXPECT_LT(stream.size(), CompressHuffman(data, 8).size());
    EXPECT_EQ(test::DecodeHuffman(stream).bytes, data);
}

// Noise of four byte values: LZ77 and RL find little, Huffman codes take 2 bits a byte.
TEST(HuffmanCompression, TheSmallestFormIsHuffmanWhereItWins) {
    std::mt19937 random(4);
    Bytes data(5000);
    for (std::uint8_t& byte : data) {
        byte = static_cast<std::uint8_t>(random() % 4 * 0x41);
    }
    const auto [kind, bytes] = CompressSmallest(data);
    EXPECT_EQ(kind, HuffmanKind(bytes));
    EXPECT_EQ(bytes[0] & 0xF0, 0x20);
    EXPECT_EQ(bytes, CompressHuffman(data));
}

// The model refuses what HuffUnComp would decode wrongly or read past, so that a round trip
// through it means the console decodes the stream too.
TEST(HuffmanDecoderModel, RefusesWhatTheBiosCannotDecode) {
    const Bytes good{0x28, 4, 0, 0, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x10};
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes stream = good;
        stream[at] = value;
        return stream;
    };
    const struct {
        const char* name;
        Bytes stream;
        const char* refusal;
    } cases[] = {
        {"a good stream", good, ""},
        {"an LZ77 type", changed(0, 0x10), "wrong type byte"},
        {"a bitstream off its word", changed(4, 0x02), "bitstream not on a word"},
        {"a child past the table", changed(5, 0xC1), "child outside the tree"},
        {"a size needing another word", changed(1, 64), "read past the end"},
        {"a 4-bit data node of 0x41", changed(0, 0x24), "4-bit data node above 15"},
        {"a word after the last one read",
         [&] {
             Bytes stream = good;
             stream.insert(stream.end(), 4, 0);
             return stream;
         }(),
         "words after the last one read"},
        {"no header", {0x28, 4}, "no header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::DecodeHuffman(c.stream).refusal, c.refusal);
    }
    EXPECT_EQ(test::DecodeHuffman(good).bytes, (Bytes{'A', 'A', 'A', 'B'}));
}

} // namespace
} // namespace lumaq
