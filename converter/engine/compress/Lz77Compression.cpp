// The BIOS's LZ77 stream (type 0x10), by an optimal parse.
//
// After the header, groups of one flag byte and up to eight tokens; the flag's bit 7 tells the
// first token, bit 6 the second, and so on:
//   0: one literal byte
//   1: a reference of two bytes, (length - 3) << 4 | (distance - 1) >> 8, then (distance - 1) &
//      0xFF: copy `length` bytes (3..18) from `distance` bytes back (1..4096), byte by byte, so a
//      copy may overlap what it writes
// LZ77UnCompVram writes VRAM 16 bits at a time and keeps the odd byte until its pair is complete,
// so a distance of 1 would read a byte not written yet: references here use distances 2..4096.
#include "BiosCompression.h"
#include "StreamHeader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace lumaq {
namespace {

constexpr std::size_t ShortestMatch = 3;
constexpr std::size_t LongestMatch = 18;
constexpr std::size_t NearestDistance = 2;
constexpr std::size_t FarthestDistance = 4096;

// A literal is its byte and its flag bit, a reference its two bytes and its flag bit. The stream
// after the header is ceil(bits / 8) bytes: every token adds its flag bit and each group of eight
// its flag byte. So the parse with the fewest bits is the shortest stream.
constexpr std::uint32_t LiteralBits = 9;
constexpr std::uint32_t ReferenceBits = 17;

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// How far the bytes at `earlier` and `later` agree, up to `limit`; `later + limit` lies inside
// the data, and so does `earlier + limit`, which comes before it.
std::size_t MatchLength(const std::uint8_t* earlier, const std::uint8_t* later, std::size_t limit) {
    std::size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n + 8 <= limit; n += 8) {
            const std::uint64_t diff = Load64(earlier + n) ^ Load64(later + n);
            if (diff != 0) {
                return n + static_cast<std::size_t>(std::countr_zero(diff)) / 8;
            }
        }
    }
    while (n < limit && earlier[n] == later[n]) {
        ++n;
    }
    return n;
}

// Hash chains of the positions whose first `Gram` bytes hash alike, newest first, kept for the
// window only. A search that has found a match of `Gram` bytes or more goes on in the chain of
// the longest such gram: every longer match shares that gram, and the chain holds far fewer
// positions than the 3-byte one in pictures of few colours.
template <std::size_t GramBytes, int HashBits> class HashChain {
public:
    static constexpr std::size_t Gram = GramBytes;
    static constexpr std::int32_t None = std::numeric_limits<std::int32_t>::min();

    // Links are read only from positions inserted since, so they need no clearing.
    void Clear() { head_.fill(None); }

    std::int32_t First(const std::uint8_t* data, std::size_t at) const {
        return head_[Hash(data + at)];
    }
    std::int32_t Next(std::int32_t at) const { return prev_[static_cast<std::size_t>(at) & Mask]; }
    void Insert(const std::uint8_t* data, std::size_t at) {
        std::int32_t& head = head_[Hash(data + at)];
        prev_[at & Mask] = head;
        head = static_cast<std::int32_t>(at);
    }

private:
    // Twice the window, so a link is overwritten only long after it has left the window.
    static constexpr std::size_t Ring = 2 * FarthestDistance;
    static constexpr std::size_t Mask = Ring - 1;

    static std::size_t Hash(const std::uint8_t* p) {
        std::uint64_t key;
        if constexpr (Gram == 3) {
            key = p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
        } else if constexpr (Gram == 6) {
            key = Load32(p) | std::uint64_t{p[4]} << 32 | std::uint64_t{p[5]} << 40;
        } else {
            static_assert(Gram == 12);
            key = Load64(p) ^ (std::uint64_t{Load32(p + 8)} * 0xC2B2AE3D27D4EB4Full);
        }
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - HashBits));
    }

    std::array<std::int32_t, std::size_t{1} << HashBits> head_;
    std::array<std::int32_t, Ring> prev_;
};

// The chain a search for matches longer than `best` bytes walks.
constexpr std::size_t LongerGram(std::size_t best) {
    return best >= 12 ? 12 : best >= 6 ? 6 : 3;
}

struct Match {
    std::uint8_t length; // 0: none of 3 bytes or more
    std::uint16_t distance;
};

// What a compression works in. Fresh memory costs a page fault per page on first touch, which on
// a virtual machine is more than the compression itself, so each thread keeps one.
struct Lz77Workspace {
    // Tables small enough for the processor's nearest caches: the window holds 4096 positions.
    HashChain<3, 13> chain3;
    HashChain<6, 12> chain6;
    HashChain<12, 12> chain12;
    std::vector<Match> matches;

    // A buffer for the largest data is not kept past its call.
    static constexpr std::size_t LargestKept = std::size_t{1} << 20;
};

// The longest match at every position of `data` into `ws.matches`, at most 18 bytes, distance
// 2..4096.
void FindLongestMatches(std::span<const std::uint8_t> data, Lz77Workspace& ws) {
    const std::size_t size = data.size();
    const std::uint8_t* bytes = data.data();
    std::vector<Match>& matches = ws.matches;
    matches.resize(size);
    auto& chain3 = ws.chain3;
    auto& chain6 = ws.chain6;
    auto& chain12 = ws.chain12;
    chain3.Clear();
    chain6.Clear();
    chain12.Clear();

    for (std::size_t at = 0; at < size; ++at) {
        const std::size_t limit = std::min(LongestMatch, size - at);
        std::size_t best = 0;
        std::size_t bestDistance = 0;
        // The previous position's match, one byte on, is still a match here.
        if (at > 0 && matches[at - 1].length > ShortestMatch) {
            best = matches[at - 1].length - 1u;
            bestDistance = matches[at - 1].distance;
        }
        const std::int64_t oldest = static_cast<std::int64_t>(at) - FarthestDistance;
        // Walks a chain newest first for matches longer than `best`; answers true when the
        // search should go on in the chain of a longer gram.
        auto search = [&](const auto& chain) {
            const std::size_t gram = chain.Gram;
            for (std::int32_t from = chain.First(bytes, at); from >= oldest;
                 from = chain.Next(from)) {
                const std::size_t distance = at - static_cast<std::size_t>(from);
                // The bytes that would make the match longer than `best` decide first.
                if (distance < NearestDistance ||
                    (best >= 3 ? Load32(bytes + from + best - 3) != Load32(bytes + at + best - 3)
                               : bytes[from + best] != bytes[at + best])) {
                    continue;
                }
                const std::size_t length = MatchLength(bytes + from, bytes + at, limit);
                if (length > best) {
                    best = length;
                    bestDistance = distance;
                    if (best == limit || LongerGram(best) > gram) {
                        return best < limit;
                    }
                }
            }
            return false;
        };
        if (limit >= ShortestMatch && best < limit) {
            bool longer = true;
            while (longer) {
                switch (LongerGram(best)) {
                case 12:
                    longer = search(chain12);
                    break;
                case 6:
                    longer = search(chain6);
                    break;
                default:
                    longer = search(chain3);
                    break;
                }
            }
        }
        // Every entry is written: the buffer holds the previous call's.
        matches[at] = best >= ShortestMatch ? Match{static_cast<std::uint8_t>(best),
                                                    static_cast<std::uint16_t>(bestDistance)}
                                            : Match{0, 0};
        if (at + 3 <= size) {
            chain3.Insert(bytes, at);
        }
        if (at + 6 <= size) {
            chain6.Insert(bytes, at);
        }
        if (at + 12 <= size) {
            chain12.Insert(bytes, at);
        }
    }
}

} // namespace

std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = bios::StartStream(0x10, data.size());
    const std::size_t size = data.size();
    thread_local const std::unique_ptr<Lz77Workspace> workspace = std::make_unique<Lz77Workspace>();
    Lz77Workspace& ws = *workspace;
    FindLongestMatches(data, ws);
    std::vector<Match>& matches = ws.matches;

    // From the end: the fewest bits that encode data[at..size), of which only the next 18
    // positions' are needed. A match of the longest length at a distance is one of every shorter
    // length at the same distance, so lengths 3..longest are all open. The first token's length
    // there (1 for a literal) replaces the match's length, which is read only here.
    constexpr std::size_t Ring = 32;
    std::array<std::uint32_t, Ring> bits{};
    for (std::size_t at = size; at-- > 0;) {
        std::uint32_t cheapest = LiteralBits + bits[(at + 1) % Ring];
        std::uint8_t step = 1;
        const std::size_t longest = matches[at].length;
        for (std::size_t length = ShortestMatch; length <= longest; ++length) {
            const std::uint32_t cost = ReferenceBits + bits[(at + length) % Ring];
            if (cost <= cheapest) {
                cheapest = cost;
                step = static_cast<std::uint8_t>(length);
            }
        }
        bits[at % Ring] = cheapest;
        matches[at].length = step;
    }

    std::size_t flagAt = 0;
    int tokensInGroup = 8;
    for (std::size_t at = 0; at < size; at += matches[at].length) {
        if (tokensInGroup == 8) {
            flagAt = stream.size();
            stream.push_back(0);
            tokensInGroup = 0;
        }
        const Match token = matches[at];
        if (token.length == 1) {
            stream.push_back(data[at]);
        } else {
            stream[flagAt] |= static_cast<std::uint8_t>(0x80 >> tokensInGroup);
            const std::size_t length = token.length - ShortestMatch;
            const std::size_t distance = token.distance - 1u;
            stream.push_back(static_cast<std::uint8_t>(length << 4 | distance >> 8));
            stream.push_back(static_cast<std::uint8_t>(distance & 0xFF));
        }
        ++tokensInGroup;
    }
    if (matches.capacity() > Lz77Workspace::LargestKept) {
        matches = {};
    }
    bios::PadStream(stream);
    return stream;
}

} // namespace lumaq
