// The BIOS's Huffman streams (type 0x24 for 4-bit symbols, 0x28 for 8-bit ones), as HuffUnComp
// (SWI 0x13) reads them, with an optimal code.
//
// After the header:
//   the tree size byte: the tree table's bytes / 2 - 1, so that the bitstream starts
//     (size + 1) * 2 bytes after this byte; here the table is padded to keep it word-aligned
//   the root node, then pairs of nodes, two bytes each (the size byte and the root are pair 0).
//     An inner node's byte: bits 0-5 an offset o, bit 7 set when its child 0 is a data node,
//     bit 6 when its child 1 is. A node in pair p has its children in pair p + o + 1, so they
//     lie at most 64 pairs after it. A data node's byte is the symbol.
//   the bitstream in 32-bit little-endian words, each read from bit 31 down; a 0 bit goes to
//     child 0, a 1 bit to child 1, and each data node reached writes its symbol.
// 4-bit symbols fill each byte low nibble first. The BIOS writes whole 32-bit words, so the last
// word is filled with symbols past the data's end (the shortest code's).
#include "engine/compress/BiosCompression.h"
#include "engine/compress/StreamHeader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace lumaq {
namespace {

constexpr std::size_t MostPairsAhead = 64; // the 6-bit offset, plus one
static_assert(MostPairsAhead - 1 <= 0x3F, "the offset fits its 6 bits");
constexpr std::uint8_t Child0IsData = 0x80;
constexpr std::uint8_t Child1IsData = 0x40;
constexpr std::size_t WordBits = 32;

// Codes fit 64 bits: a Huffman code of depth d needs a count of at least Fibonacci(d + 1) to
// reach it, far beyond the 2 * 0xFFFFFF symbols a stream's size announces.
constexpr int LongestCode = 63;

struct Code {
    std::uint64_t bits = 0;
    int length = 0;
};

// One symbol count per value of a `symbolBits`-bit symbol.
std::vector<std::uint64_t> CountSymbols(std::span<const std::uint8_t> data, int symbolBits) {
    std::vector<std::uint64_t> counts(std::size_t{1} << symbolBits, 0);
    for (const std::uint8_t byte : data) {
        if (symbolBits == 8) {
            ++counts[byte];
        } else {
            ++counts[byte & 0xF];
            ++counts[byte >> 4];
        }
    }
    return counts;
}

// The code lengths that cost fewest bits with none longer than `limit`, by package-merge, for
// `symbols` (two at least) ordered by count, fewest first; ties keep the list's order.
std::vector<int> PackageMergeLengths(const std::vector<std::uint64_t>& counts,
                                     const std::vector<int>& symbols, int limit) {
    const std::size_t n = symbols.size();
    // Each level's list, from the deepest: for each item, whether it is a package.
    std::vector<std::vector<bool>> isPackage(static_cast<std::size_t>(limit));
    std::vector<std::uint64_t> weights, merged;
    for (int level = limit - 1; level >= 0; --level) {
        std::vector<bool>& flags = isPackage[std::size_t(level)];
        merged.clear();
        std::size_t leaf = 0, package = 0;
        const std::size_t packages = weights.size() / 2;
        while (leaf < n || package < packages) {
            const bool takeLeaf = package == packages ||
                                  (leaf < n && counts[std::size_t(symbols[leaf])] <=
                                                   weights[2 * package] + weights[2 * package + 1]);
            if (takeLeaf) {
                merged.push_back(counts[std::size_t(symbols[leaf++])]);
            } else {
                merged.push_back(weights[2 * package] + weights[2 * package + 1]);
                ++package;
            }
            flags.push_back(!takeLeaf);
        }
        weights.swap(merged);
    }
    // The first 2n - 2 items of the shallowest list; each leaf taken at a level adds one bit to
    // its symbol's code, each package taken asks for two items of the level below.
    std::vector<int> lengths(n, 0);
    std::size_t take = 2 * n - 2;
    for (int level = 0; level < limit && take > 0; ++level) {
        const std::vector<bool>& flags = isPackage[std::size_t(level)];
        std::size_t leaves = 0, packages = 0;
        for (std::size_t i = 0; i < take; ++i) {
            ++(flags[i] ? packages : leaves);
        }
        for (std::size_t i = 0; i < leaves; ++i) {
            ++lengths[i];
        }
        take = 2 * packages;
    }
    return lengths;
}

// A tree built from code lengths: per depth, data nodes on the left, inner nodes on the right,
// the symbols in (length, value) order. Its codes are the canonical ones, so the first symbol's
// code is all zeros.
struct Tree {
    struct Inner {
        std::array<int, 2> child; // an inner node's index, or ~symbol for a data node
    };
    std::vector<Inner> inner; // [0] is the root
    std::vector<Code> codes;  // per symbol value; length 0 for values not present
    int firstSymbol = 0;      // the one whose code is all zeros
};

Tree CanonicalTree(const std::vector<int>& symbols, const std::vector<int>& lengths,
                   std::size_t values) {
    std::vector<int> order(symbols.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return lengths[std::size_t(a)] != lengths[std::size_t(b)]
                   ? lengths[std::size_t(a)] < lengths[std::size_t(b)]
                   : symbols[std::size_t(a)] < symbols[std::size_t(b)];
    });
    Tree tree;
    tree.codes.resize(values);
    tree.firstSymbol = symbols[std::size_t(order[0])];
    // The nodes of one depth, left to right: the next symbols of this length, then inner nodes.
    std::vector<int> level{0};
    tree.inner.push_back({});
    std::uint64_t code = 0;
    std::size_t next = 0;
    for (int depth = 1; !level.empty(); ++depth) {
        const std::size_t slots = 2 * level.size();
        std::vector<int> nodes;
        for (std::size_t i = 0; i < slots; ++i) {
            if (next < order.size() && lengths[std::size_t(order[next])] == depth) {
                const int symbol = symbols[std::size_t(order[next++])];
                tree.codes[std::size_t(symbol)] = {code++, depth};
                nodes.push_back(~symbol);
            } else {
                nodes.push_back(int(tree.inner.size()));
                tree.inner.push_back({});
            }
        }
        // The next depth's codes continue from the first inner node's.
        code <<= 1;
        std::vector<int> inner;
        for (std::size_t i = 0; i < slots; ++i) {
            tree.inner[std::size_t(level[i / 2])].child[i % 2] = nodes[i];
            if (nodes[i] >= 0) {
                inner.push_back(nodes[i]);
            }
        }
        level.swap(inner);
    }
    return tree;
}

// The pair each inner node's children take (the root's node is in pair 0), or nothing when this
// way of ordering them cannot keep every pair within reach of its parent.
//
// Pairs are handed out one at a time to inner nodes waiting for their children; one that was
// placed in pair p must be served by pair p + 64. The newest waiting node is served first, which
// keeps few nodes waiting, unless serving it would leave an older one unable to meet its limit
// however the rest are served (checked as if served oldest first).
std::optional<std::vector<std::size_t>> LayOut(const Tree& tree) {
    struct Waiting {
        int node;
        std::size_t latest; // the last pair its children may take
    };
    std::vector<std::size_t> childPair(tree.inner.size(), 0);
    std::vector<Waiting> waiting{{0, MostPairsAhead}};
    for (std::size_t pair = 1; !waiting.empty(); ++pair) {
        std::size_t served = waiting.size();
        std::size_t oldestFine = 0; // waiting[0..oldestFine) meet their limits one pair later
        while (oldestFine < waiting.size() && waiting[oldestFine].latest >= pair + 1 + oldestFine) {
            ++oldestFine;
        }
        for (std::size_t k = waiting.size(); k-- > 0;) {
            if (waiting[k].latest < pair || k > oldestFine) {
                continue;
            }
            // The nodes after k move one place forward when k is served.
            bool later = true;
            for (std::size_t j = k + 1; j < waiting.size() && later; ++j) {
                later = waiting[j].latest >= pair + j;
            }
            if (later) {
                served = k;
                break;
            }
        }
        if (served == waiting.size()) {
            return std::nullopt;
        }
        const int node = waiting[served].node;
        waiting.erase(waiting.begin() + std::ptrdiff_t(served));
        childPair[std::size_t(node)] = pair;
        for (const int child : tree.inner[std::size_t(node)].child) {
            if (child >= 0) {
                waiting.push_back({child, pair + MostPairsAhead});
            }
        }
    }
    return childPair;
}

// The tree table: the size byte, the root, then the pairs, padded so the bitstream that follows
// the 4-byte header starts on a word.
std::vector<std::uint8_t> TreeTable(const Tree& tree, const std::vector<std::size_t>& childPair) {
    const std::size_t pairs = (tree.inner.size() + 1 + 1) / 2 * 2;
    std::vector<std::uint8_t> table(2 * pairs, 0);
    table[0] = static_cast<std::uint8_t>(pairs - 1);
    // Where each inner node's byte goes: the root at 1, the others where their parent put them
    // (inner nodes are numbered by depth, so a parent comes first).
    std::vector<std::size_t> at(tree.inner.size(), 1);
    for (std::size_t node = 0; node < tree.inner.size(); ++node) {
        const std::size_t pair = childPair[node];
        std::uint8_t byte = static_cast<std::uint8_t>(pair - at[node] / 2 - 1);
        for (std::size_t side = 0; side < 2; ++side) {
            const int child = tree.inner[node].child[side];
            if (child < 0) {
                byte |= side == 0 ? Child0IsData : Child1IsData;
                table[2 * pair + side] = static_cast<std::uint8_t>(~child);
            } else {
                at[std::size_t(child)] = 2 * pair + side;
            }
        }
        table[at[node]] = byte;
    }
    return table;
}

struct Encoding {
    Tree tree;
    std::vector<std::size_t> childPair;
    std::uint64_t bits = 0; // of the bitstream, the last word's filling included
};

// The tree that costs fewest bits among those the table can lay out, and its stream's bit count.
Encoding ChooseCode(std::span<const std::uint8_t> data, int symbolBits) {
    const std::vector<std::uint64_t> counts = CountSymbols(data, symbolBits);
    std::vector<int> symbols;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        if (counts[value] > 0) {
            symbols.push_back(int(value));
        }
    }
    const std::size_t perByte = symbolBits == 8 ? 1 : 2;
    const std::size_t filling = (4 - data.size() % 4) % 4 * perByte;
    Encoding e;
    if (symbols.size() < 2) {
        // A root with the one symbol (0 for no data) on both sides: one bit each.
        const int symbol = symbols.empty() ? 0 : symbols[0];
        e.tree.inner.push_back({{~symbol, ~symbol}});
        e.tree.codes.resize(counts.size());
        e.tree.codes[std::size_t(symbol)] = {0, 1};
        e.tree.firstSymbol = symbol;
        e.childPair = {1};
        e.bits = data.size() * perByte + filling;
        return e;
    }
    std::stable_sort(symbols.begin(), symbols.end(),
                     [&](int a, int b) { return counts[std::size_t(a)] < counts[std::size_t(b)]; });
    int limit = std::min<int>(LongestCode, int(symbols.size()) - 1);
    for (;;) {
        const std::vector<int> lengths = PackageMergeLengths(counts, symbols, limit);
        Tree tree = CanonicalTree(symbols, lengths, counts.size());
        if (std::optional<std::vector<std::size_t>> pairs = LayOut(tree)) {
            e.tree = std::move(tree);
            e.childPair = std::move(*pairs);
            break;
        }
        // Shorter codes make a bushier tree. Every Huffman tree tried lays out, and so does the
        // bushiest one of every symbol count (the tests check both); a limit too short for the
        // symbols would be a fault here.
        limit = *std::max_element(lengths.begin(), lengths.end()) - 1;
        if (std::size_t{1} << limit < symbols.size()) {
            throw Exception("Cannot lay out a Huffman tree for " + std::to_string(symbols.size()) +
                            " symbols");
        }
    }
    for (const int symbol : symbols) {
        e.bits +=
            counts[std::size_t(symbol)] * std::uint64_t(e.tree.codes[std::size_t(symbol)].length);
    }
    e.bits += filling * std::uint64_t(e.tree.codes[std::size_t(e.tree.firstSymbol)].length);
    return e;
}

// Writes codes into 32-bit words, first bit at bit 31.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void Put(Code code) {
        if (code.length > int(WordBits)) {
            Put({code.bits >> WordBits, code.length - int(WordBits)});
            code = {code.bits & 0xFFFFFFFF, int(WordBits)};
        }
        pending_ = pending_ << code.length | code.bits;
        used_ += std::size_t(code.length);
        if (used_ >= WordBits) {
            used_ -= WordBits;
            Flush(static_cast<std::uint32_t>(pending_ >> used_));
            pending_ &= (std::uint64_t{1} << used_) - 1;
        }
    }
    // The last word, its unused bits zero.
    void Finish() {
        if (used_ > 0) {
            Flush(static_cast<std::uint32_t>(pending_ << (WordBits - used_)));
            used_ = 0;
        }
    }

private:
    void Flush(std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) {
            out_.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    std::vector<std::uint8_t>& out_;
    std::uint64_t pending_ = 0; // the `used_` bits not yet in a word, fewer than 32
    std::size_t used_ = 0;
};

std::size_t StreamSize(const Encoding& e) {
    return 4 + 2 * ((e.tree.inner.size() + 2) / 2 * 2) + (e.bits + WordBits - 1) / WordBits * 4;
}

std::vector<std::uint8_t> Write(std::span<const std::uint8_t> data, const Encoding& e,
                                Compression kind) {
    std::vector<std::uint8_t> stream = bios::StartStream(kind, data.size());
    const std::vector<std::uint8_t> table = TreeTable(e.tree, e.childPair);
    stream.insert(stream.end(), table.begin(), table.end());
    BitWriter writer(stream);
    const std::vector<Code>& codes = e.tree.codes;
    if (kind == Compression::Huffman8) {
        for (const std::uint8_t byte : data) {
            writer.Put(codes[byte]);
        }
    } else {
        for (const std::uint8_t byte : data) {
            writer.Put(codes[byte & 0xF]);
            writer.Put(codes[byte >> 4]);
        }
    }
    const std::size_t perByte = kind == Compression::Huffman8 ? 1 : 2;
    for (std::size_t i = 0; i < (4 - data.size() % 4) % 4 * perByte; ++i) {
        writer.Put(codes[std::size_t(e.tree.firstSymbol)]);
    }
    writer.Finish();
    bios::PadStream(stream);
    return stream;
}

} // namespace

std::vector<std::uint8_t> CompressHuffman(std::span<const std::uint8_t> data, int symbolBits) {
    const Compression kind = symbolBits == 4 ? Compression::Huffman4 : Compression::Huffman8;
    return Write(data, ChooseCode(data, kind == Compression::Huffman4 ? 4 : 8), kind);
}

std::vector<std::uint8_t> CompressHuffman(std::span<const std::uint8_t> data) {
    // Refuses data too large before counting it twice.
    if (data.size() > LargestCompressedInput) {
        bios::StartStream(Compression::Huffman8, data.size());
    }
    const Encoding wide = ChooseCode(data, 8);
    const Encoding narrow = ChooseCode(data, 4);
    return StreamSize(narrow) < StreamSize(wide) ? Write(data, narrow, Compression::Huffman4)
                                                 : Write(data, wide, Compression::Huffman8);
}

} // namespace lumaq
