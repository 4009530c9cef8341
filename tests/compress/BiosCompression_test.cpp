// The BIOS's LZ77 and RL streams (and every fixture through Huffman too): round trips through a
// strict model of the BIOS's decoders, the model's own refusals, and each parse against the
// shortest (and LZ77's against a greedy one).
#include "engine/compress/BiosCompression.h"

#include "BiosDecoder.h"
#include "TestPictures.h"
#include "engine/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lumaq {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Noise(std::size_t size, unsigned seed, unsigned range = 256) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random() % range);
    }
    return bytes;
}

Bytes Repeated(std::initializer_list<std::uint8_t> unit, std::size_t times) {
    Bytes bytes;
    for (std::size_t i = 0; i < times; ++i) {
        bytes.insert(bytes.end(), unit);
    }
    return bytes;
}

// 0, 1, 2, ... `n - 1`: no two neighbours equal.
Bytes Counting(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Rows of runs of 2-byte (`pixelBytes` 2) or 1-byte colours whose lengths and colours change from
// row to row, so that a run starts after earlier runs of its colour that are longer, shorter or
// as long, near and farther than the window.
Bytes RunRows(std::size_t pixelBytes, std::size_t size) {
    static constexpr std::uint8_t Colours[][2] = {{0x1F, 0x7C}, {0xE0, 0x03}, {0x1F, 0x1F}, {0, 0}};
    Bytes bytes;
    for (std::size_t run = 0; bytes.size() < size; ++run) {
        const std::size_t pixels = 1 + run * 7 % 23 + (run % 11 == 0 ? 40 : 0);
        const std::uint8_t* colour = Colours[run * 5 / 3 % 4];
        for (std::size_t i = 0; i < pixels; ++i) {
            bytes.insert(bytes.end(), colour, colour + pixelBytes);
        }
    }
    bytes.resize(size);
    return bytes;
}

struct Fixture {
    std::string name;
    Bytes data;
};

// Every picture and edge case the round trips and the parse checks run on.
std::vector<Fixture> Fixtures() {
    Bytes onePixel(76800);
    for (std::size_t i = 0; i < onePixel.size(); i += 2) {
        onePixel[i] = 0x1F; // red, 0x7C1F's low byte: a colour of two different bytes
        onePixel[i + 1] = 0x7C;
    }
    Bytes oneDifferent = onePixel;
    oneDifferent[2 * (80 * 240 + 120)] = 0x00;
    // 18 bytes that come again exactly 4096 bytes later, and 18 that come again 4097 later.
    const Bytes unit = Noise(18, 7);
    const Bytes farthest = Concat({unit, Noise(4096 - 18, 8), unit});
    const Bytes tooFar = Concat({unit, Noise(4097 - 18, 9), unit});
    return {
        {"empty", {}},
        {"one byte", {0x42}},
        {"two bytes", {0x42, 0x42}},
        {"three equal bytes", {7, 7, 7}},
        {"one colour everywhere, Mode 3", Repeated({0x1F, 0x7C}, 38400)},
        {"zeros, Mode 4", Bytes(38400, 0)},
        {"one pixel different", oneDifferent},
        {"noise", Noise(5000, 1)},
        {"noise of four values", Noise(5000, 2, 4)},
        // Best match at distance 1: a byte repeated after another one.
        {"best at distance 1", Concat({{1, 2}, Bytes(40, 9), {3}})},
        {"runs of 1 to 140",
         [] {
             Bytes b;
             for (std::uint8_t n = 1; n <= 140; ++n) {
                 b.insert(b.end(), n, n);
             }
             return b;
         }()},
        {"runs of 130, 131, 3, 2, 129 literals, 128 literals",
         Concat({Bytes(130, 5), Bytes(131, 6), Bytes(3, 7), Bytes(2, 8), Noise(129, 3), Bytes(1, 9),
                 Noise(128, 4)})},
        {"a match at the farthest distance", farthest},
        {"a match one past the farthest distance", tooFar},
        {"photo, Mode 3", test::PhotoPicture(GbaMode::Mode3).bitmap},
        {"photo, Mode 4", test::PhotoPicture(GbaMode::Mode4).bitmap},
        {"photo, Mode 5", test::PhotoPicture(GbaMode::Mode5).bitmap},
        {"smooth gradients, Mode 3", test::PhotoPicture(GbaMode::Mode3, 0).bitmap},
        {"rows of runs of 2-byte colours", RunRows(2, 20000)},
        {"rows of runs of 1-byte colours", RunRows(1, 20000)},
        // A run's second byte agrees longest with the byte before it, at distance 1, which must
        // not hide the older positions that agree almost as long.
        {"runs of one byte of four values, of random lengths",
         [] {
             std::mt19937 random(5);
             Bytes b;
             while (b.size() < 20000) {
                 b.insert(b.end(), 1 + random() % 30, static_cast<std::uint8_t>(random() % 4));
             }
             return b;
         }()},
        // A run that repeats the byte two back 4 times, then a longer one that shares 6 bytes
        // with it: the best match there joins positions of two different repeats.
        {"a repeat of 4 matched from a longer one",
         {4, 1, 4, 3, 4, 4, 4, 4, 4, 4, 0, 4, 1, 4, 4, 4, 4, 4, 4, 4, 4, 1, 4}},
        {"drawn picture of long runs, Mode 3", test::DrawnPicture(GbaMode::Mode3).bitmap},
        {"drawn picture of long runs, Mode 4", test::DrawnPicture(GbaMode::Mode4).bitmap},
    };
}

// The longest match at each position, distance 2..4096, length 3..18, by looking at every
// earlier position with the same first two bytes.
std::vector<std::size_t> LongestMatchesByHand(const Bytes& data) {
    std::vector<std::vector<std::size_t>> byPair(65536);
    std::vector<std::size_t> longest(data.size(), 0);
    for (std::size_t at = 0; at + 1 < data.size(); ++at) {
        const std::vector<std::size_t>& earlier = byPair[data[at] | data[at + 1] << 8];
        const std::size_t limit = std::min<std::size_t>(18, data.size() - at);
        for (auto from = earlier.rbegin(); from != earlier.rend() && at - *from <= 4096; ++from) {
            std::size_t n = 0;
            while (n < limit && data[*from + n] == data[at + n]) {
                ++n;
            }
            if (at - *from >= 2 && n >= 3) {
                longest[at] = std::max(longest[at], n);
            }
            if (longest[at] == limit) {
                break;
            }
        }
        byPair[data[at] | data[at + 1] << 8].push_back(at);
    }
    return longest;
}

// Stream bytes after the header, without padding, for `literals` and `references` tokens.
std::size_t TokenBytes(std::size_t literals, std::size_t references) {
    return literals + 2 * references + (literals + references + 7) / 8;
}

// The shortest parse's token bytes, by trying every length at every position.
std::size_t ShortestTokenBytes(const std::vector<std::size_t>& longest) {
    const std::size_t size = longest.size();
    std::vector<std::size_t> bits(size + 1, 0);
    for (std::size_t at = size; at-- > 0;) {
        bits[at] = 9 + bits[at + 1];
        for (std::size_t n = 3; n <= longest[at]; ++n) {
            bits[at] = std::min(bits[at], 17 + bits[at + n]);
        }
    }
    return (bits[0] + 7) / 8;
}

// A straightforward encoder's token bytes: the longest match wherever there is one.
std::size_t GreedyTokenBytes(const std::vector<std::size_t>& longest) {
    std::size_t literals = 0, references = 0;
    for (std::size_t at = 0; at < longest.size(); at += longest[at] >= 3 ? longest[at] : 1) {
        ++(longest[at] >= 3 ? references : literals);
    }
    return TokenBytes(literals, references);
}

TEST(BiosCompression, EveryFixtureRoundTripsThroughTheBiosModels) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const Bytes lz77 = CompressLz77(f.data);
        const test::Decoded fromLz77 = test::DecodeLz77(lz77);
        EXPECT_EQ(fromLz77.refusal, "");
        EXPECT_EQ(fromLz77.bytes, f.data);

        const Bytes rl = CompressRl(f.data);
        const test::Decoded fromRl = test::DecodeRl(rl);
        EXPECT_EQ(fromRl.refusal, "");
        EXPECT_EQ(fromRl.bytes, f.data);

        const Bytes huffman = CompressHuffman(f.data);
        const test::Decoded fromHuffman = test::DecodeHuffman(huffman);
        EXPECT_EQ(fromHuffman.refusal, "");
        EXPECT_EQ(fromHuffman.bytes, f.data);

        EXPECT_EQ(Compress(f.data, Compression::Lz77), lz77);
        EXPECT_EQ(Compress(f.data, Compression::Rl), rl);
        EXPECT_EQ(Compress(f.data, HuffmanKind(huffman)), huffman);
        EXPECT_EQ(Compress(f.data, Compression::None), f.data);
        const auto [kind, smallest] = CompressSmallest(f.data);
        const std::size_t fewest =
            std::min({f.data.size(), lz77.size(), rl.size(), huffman.size()});
        const Compression expected = f.data.size() == fewest ? Compression::None
                                     : lz77.size() == fewest ? Compression::Lz77
                                     : rl.size() == fewest   ? Compression::Rl
                                                             : HuffmanKind(huffman);
        EXPECT_EQ(kind, expected);
        EXPECT_EQ(smallest, Compress(f.data, expected));
    }
}

// The stream is as short as any parse can make it with the same references, and shorter than a
// greedy parse's on pictures; a picture of one colour needs about 2 bytes for each 18.
TEST(BiosCompression, Lz77ParseIsTheShortest) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const std::vector<std::size_t> longest = LongestMatchesByHand(f.data);
        const std::size_t stream = test::DecodeLz77(CompressLz77(f.data)).consumed - 4;
        EXPECT_EQ(stream, ShortestTokenBytes(longest));
        EXPECT_LE(stream, GreedyTokenBytes(longest));
        if (f.name.starts_with("photo")) {
            EXPECT_LT(stream, GreedyTokenBytes(longest));
        }
    }
    const Bytes flat(76800, 0);
    EXPECT_LE(CompressLz77(flat).size(), 4 + TokenBytes(2, 76800 / 18) + 4);
}

// The shortest RL stream's bytes after the header, by trying every block at every position.
std::size_t ShortestRlBytes(const Bytes& data) {
    const std::size_t size = data.size();
    std::vector<std::size_t> bytes(size + 1, 0);
    for (std::size_t at = size; at-- > 0;) {
        std::size_t best = SIZE_MAX;
        for (std::size_t n = 1; n <= 128 && at + n <= size; ++n) {
            best = std::min(best, 1 + n + bytes[at + n]);
        }
        for (std::size_t n = 1; n <= 130 && at + n <= size && data[at + n - 1] == data[at]; ++n) {
            if (n >= 3) {
                best = std::min(best, 2 + bytes[at + n]);
            }
        }
        bytes[at] = best;
    }
    return bytes[0];
}

// Runs and stretches of noise whose lengths lie at the blocks' limits: runs of 1 to 4 and around
// 130 and 260 bytes, of two values so that runs meet, and noise of 120 to 260 bytes.
Bytes RunsAtTheLimits(unsigned seed) {
    static constexpr std::size_t RunLengths[] = {1,   2,   3,   4,   126, 127, 128, 129,
                                                 130, 131, 132, 133, 259, 260, 261, 262};
    std::mt19937 random(seed);
    Bytes bytes;
    for (int part = 0; part < 12; ++part) {
        if (random() % 4 == 0) {
            const Bytes noise = Noise(120 + random() % 141, random());
            bytes.insert(bytes.end(), noise.begin(), noise.end());
        } else {
            bytes.insert(bytes.end(), RunLengths[random() % std::size(RunLengths)],
                         static_cast<std::uint8_t>(random() % 2));
        }
    }
    return bytes;
}

// Every input of up to 9 bytes over three values and of up to 14 over two, inputs of runs and
// noise at the blocks' limits, and the pictures: each stream decodes to its data and is as short
// as any parse makes it.
TEST(BiosCompression, RlParseIsTheShortest) {
    const auto check = [](const Bytes& data) {
        const test::Decoded decoded = test::DecodeRl(CompressRl(data));
        EXPECT_EQ(decoded.refusal, "");
        EXPECT_EQ(decoded.bytes, data);
        EXPECT_EQ(decoded.consumed - 4, ShortestRlBytes(data));
    };
    for (const auto& [values, longest] : {std::pair<unsigned, std::size_t>{3, 9}, {2, 14}}) {
        for (std::size_t size = 0; size <= longest; ++size) {
            Bytes data(size, 0);
            // Counts in base `values` through every input of this size.
            for (bool more = true; more && !HasFailure();) {
                SCOPED_TRACE(::testing::PrintToString(data));
                check(data);
                more = false;
                for (std::uint8_t& digit : data) {
                    if (++digit < values) {
                        more = true;
                        break;
                    }
                    digit = 0;
                }
            }
        }
    }
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("runs and noise at the limits, seed " + std::to_string(seed));
        check(RunsAtTheLimits(seed));
    }
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        check(f.data);
    }
}

TEST(BiosCompression, RlIsExactAtItsLimits) {
    const auto run = [](std::size_t n, std::uint8_t value) { return Bytes(n, value); };
    const auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        Bytes data;
        Bytes body; ///< the stream after its header, padding included
    } cases[] = {
        {"a run of exactly 3", run(3, 7), {0x80, 7, 0, 0}},
        {"two equal bytes stay literals", join(run(2, 7), {1}), {2, 7, 7, 1}},
        {"the longest run, 130", run(130, 7), {0xFF, 7, 0, 0}},
        {"131: the longest run and one literal", run(131, 7), {0xFF, 7, 0, 7}},
        {"133: the longest run and a run of 3", run(133, 7), {0xFF, 7, 0x80, 7}},
        // The longest run first would leave two bytes for a literal block of three.
        {"132: runs of 129 and 3", run(132, 7), {0xFE, 7, 0x80, 7}},
        {"262: runs of 130, 129 and 3", run(262, 7), {0xFF, 7, 0xFE, 7, 0x80, 7, 0, 0}},
        {"128 literals in one block", Counting(128), join(join({127}, Counting(128)), {0, 0, 0})},
        {"129 literals: a full block and one", Counting(129),
         join(join({127}, Counting(128)), {0, 128, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = CompressRl(c.data);
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(Bytes(stream.begin() + 4, stream.end()), c.body);
        EXPECT_EQ(test::DecodeRl(stream).bytes, c.data);
    }
}

TEST(BiosCompression, StreamsStartWithTheirTypeAndSize) {
    const Bytes data = Noise(0x12345, 5, 16);
    for (const auto& [stream, type] :
         {std::pair{CompressLz77(data), 0x10}, std::pair{CompressRl(data), 0x30}}) {
        SCOPED_TRACE(type);
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(stream[0], type);
        EXPECT_EQ(stream[1], 0x45);
        EXPECT_EQ(stream[2], 0x23);
        EXPECT_EQ(stream[3], 0x01);
        EXPECT_EQ(stream.size() % 4, 0u);
    }
    EXPECT_STREQ(CompressionName(Compression::None), "none");
    EXPECT_STREQ(CompressionName(Compression::Lz77), "LZ77");
    EXPECT_STREQ(CompressionName(Compression::Rl), "RL");
}

TEST(BiosCompression, DataTooLargeForTheHeaderIsRefused) {
    const Bytes tooLarge(LargestCompressedInput + 1, 0);
    EXPECT_THROW(CompressLz77(tooLarge), Exception);
    EXPECT_THROW(CompressRl(tooLarge), Exception);
    EXPECT_THROW(CompressHuffman(tooLarge), Exception);
    EXPECT_THROW(CompressHuffman(tooLarge, 4), Exception);
}

// The models refuse what the BIOS would decode wrongly or past its buffers, so that a round trip
// through them means the console decodes the stream too.
TEST(BiosDecoderModel, RefusesWhatTheBiosCannotDecode) {
    struct Case {
        std::string name;
        bool lz77;
        Bytes stream;
        std::string refusal;
    };
    const Case cases[] = {
        // 'a', 'b', then 4 bytes from distance 2: "ababab".
        {"a good LZ77 stream", true, {0x10, 6, 0, 0, 0x20, 'a', 'b', 0x10, 0x01, 0, 0, 0}, ""},
        {"distance 1", true, {0x10, 5, 0, 0, 0x40, 'a', 0x10, 0x00, 0, 0, 0, 0}, "distance 1"},
        {"reference before the start",
         true,
         {0x10, 4, 0, 0, 0x40, 'a', 0x00, 0x01, 0, 0, 0, 0},
         "reference before the start"},
        {"LZ77 size larger than the tokens",
         true,
         {0x10, 7, 0, 0, 0x20, 'a', 'b', 0x10, 0x01},
         "read past the end"},
        {"reference past the size",
         true,
         {0x10, 5, 0, 0, 0x20, 'a', 'b', 0x10, 0x01, 0, 0, 0},
         "reference past the size"},
        {"LZ77 size smaller than the tokens",
         true,
         {0x10, 1, 0, 0, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'},
         "not padded to a multiple of 4 right after the tokens"},
        {"RL stream as LZ77", true, {0x30, 1, 0, 0, 0x00, 'a', 0, 0}, "wrong type byte"},
        {"no header", true, {0x10, 1}, "no header"},
        {"padding not zero", true, {0x10, 1, 0, 0, 0x00, 'a', 0, 1}, "padding that is not zero"},
        {"a good RL stream", false, {0x30, 7, 0, 0, 0x81, 'x', 0x02, 'a', 'b', 'c', 0, 0}, ""},
        {"RL run past the size", false, {0x30, 3, 0, 0, 0x81, 'x', 0, 0}, "block past the size"},
        {"RL literals past the end",
         false,
         {0x30, 4, 0, 0, 0x03, 'a', 'b', 'c'},
         "read past the end"},
        {"LZ77 stream as RL", false, {0x10, 1, 0, 0, 0x00, 'a', 0, 0}, "wrong type byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Decoded decoded =
            c.lz77 ? test::DecodeLz77(c.stream) : test::DecodeRl(c.stream);
        EXPECT_EQ(decoded.refusal, c.refusal);
    }
    EXPECT_EQ(test::DecodeLz77(cases[0].stream).bytes, (Bytes{'a', 'b', 'a', 'b', 'a', 'b'}));
    EXPECT_EQ(test::DecodeRl(cases[9].stream).bytes, (Bytes{'x', 'x', 'x', 'x', 'a', 'b', 'c'}));
}

} // namespace
} // namespace lumaq
