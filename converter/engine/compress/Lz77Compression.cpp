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
#include "engine/compress/BiosCompression.h"
#include "engine/compress/StreamHeader.h"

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

// How many bytes from `at + 2` on each repeat the byte two before them, up to 18, for every
// position: a run of one byte or of one 2-byte colour is a repeat of period two. So the match at
// distance 2 from `at` is `repeats[at - 2]` bytes long, found without a search.
void FindRepeats(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& repeats) {
    const std::size_t size = data.size();
    repeats.resize(size);
    std::uint8_t count = 0;
    for (std::size_t at = size; at-- > 0;) {
        const bool repeated = at + 2 < size && data[at + 2] == data[at];
        count =
            static_cast<std::uint8_t>(repeated * std::min<std::size_t>(count + 1u, LongestMatch));
        repeats[at] = count;
    }
}

// Positions are told apart by their repeat once it is long: two positions of different repeats
// agree on at most the smaller one plus two bytes, so a match longer than that is found only among
// positions of the same class. Inside a run each position has a repeat of its own, so a chain
// holds a few positions per run instead of every position of every run. Short repeats, frequent
// in photos, share class 0; from 16 on, two positions with the same first two bytes agree on all
// 18.
constexpr std::uint8_t LongRepeat = 4;

std::size_t RepeatClass(std::uint8_t repeat) {
    return repeat < LongRepeat ? 0 : std::min<std::size_t>(repeat, LongestMatch - 2);
}

// Hash chains of the positions whose first `Gram` bytes and repeat class hash alike, newest
// first, kept for the window only. A search that has found a match of `Gram` bytes or more goes
// on in the chain of the longest such gram: every longer match shares that gram, and the chain
// holds far fewer positions than the 3-byte one in pictures of few colours.
template <std::size_t GramBytes, int HashBits> class HashChain {
public:
    static constexpr std::size_t Gram = GramBytes;
    static constexpr std::int32_t None = std::numeric_limits<std::int32_t>::min();

    // Links are read only from positions inserted since, so they need no clearing.
    void Clear() { head_.fill(None); }

    std::int32_t First(const std::uint8_t* data, std::size_t at, std::size_t repeatClass) const {
        return head_[Hash(data + at, repeatClass)];
    }
    std::int32_t Next(std::int32_t at) const { return prev_[static_cast<std::size_t>(at) & Mask]; }
    void Insert(const std::uint8_t* data, std::size_t at, std::size_t repeatClass) {
        std::int32_t& head = head_[Hash(data + at, repeatClass)];
        prev_[at & Mask] = head;
        head = static_cast<std::int32_t>(at);
    }

private:
    // Twice the window, so a link is overwritten only long after it has left the window.
    static constexpr std::size_t Ring = 2 * FarthestDistance;
    static constexpr std::size_t Mask = Ring - 1;
    static_assert(std::has_single_bit(Ring), "positions wrap into the ring by masking");

    static std::size_t Hash(const std::uint8_t* p, std::size_t repeatClass) {
        std::uint64_t key;
        if constexpr (Gram == 3) {
            key = p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
        } else if constexpr (Gram == 6) {
            key = Load32(p) | std::uint64_t{p[4]} << 32 | std::uint64_t{p[5]} << 40;
        } else {
            static_assert(Gram == 12);
            key = Load64(p) ^ (std::uint64_t{Load32(p + 8)} * 0xC2B2AE3D27D4EB4Full);
        }
        key ^= std::uint64_t{repeatClass} << 59;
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
    // Heads for up to 32768 hashes though the window holds 4096 positions: fewer collisions pay
    // for the larger tables on photos, where most positions are in class 0.
    // Class 0, and the positions of a repeat of 4 or 5 too: every run of a long repeat ends in
    // one of them, of the same first bytes, so a position of a short repeat finds in this chain
    // alone all it can share with a run.
    HashChain<3, 15> chain3;
    // Classes 4 and up.
    HashChain<3, 12> chain3Long;
    HashChain<6, 14> chain6;
    HashChain<12, 14> chain12;
    // The positions of classes 4 and up by their first 3 bytes alone (in class 0).
    HashChain<3, 12> longRepeats;
    std::vector<std::uint8_t> repeats;
    std::vector<Match> matches;

    // A buffer for the largest data is not kept past its call.
    static constexpr std::size_t LargestKept = std::size_t{1} << 20;
};

// The longest match found so far at one position.
struct Candidate {
    std::size_t length = 0;
    std::size_t distance = 0;

    void Consider(std::size_t otherLength, std::size_t otherDistance) {
        if (otherLength > length) {
            length = otherLength;
            distance = otherDistance;
        }
    }
};

// Where one position's search stands: the data, the position, how long a match may be there and
// the oldest position the window reaches.
struct SearchPosition {
    const std::uint8_t* bytes;
    std::size_t at;
    std::size_t limit;
    std::int64_t oldest;
};

// Walks the chain of `chainClass` newest first for matches longer than `found`; answers true when
// the search should go on in the chain of a longer gram.
template <typename Chain>
inline bool SearchChain(const Chain& chain, std::size_t chainClass, const SearchPosition& p,
                        Candidate& found) {
    const std::uint8_t* bytes = p.bytes;
    const std::size_t at = p.at;
    for (std::int32_t from = chain.First(bytes, at, chainClass); from >= p.oldest;
         from = chain.Next(from)) {
        const std::size_t distance = at - static_cast<std::size_t>(from);
        const std::size_t best = found.length;
        // The bytes that would make the match longer than the best decide first.
        if (distance < NearestDistance ||
            (best >= 3 ? Load32(bytes + from + best - 3) != Load32(bytes + at + best - 3)
                       : bytes[from + best] != bytes[at + best])) {
            continue;
        }
        const std::size_t length = MatchLength(bytes + from, bytes + at, p.limit);
        if (length > best) {
            found = {length, distance};
            if (length == p.limit || LongerGram(length) > Chain::Gram) {
                return length < p.limit;
            }
        }
    }
    return false;
}

// What the neighbours tell without a search: the previous position's match one byte on, and
// inside a run the match two bytes back, the longest there is. Shorter runs are left out: they
// would make the search test other bytes first, a worse guess in photos.
inline void MatchesOfNeighbours(const std::vector<Match>& matches,
                                const std::vector<std::uint8_t>& repeats, const SearchPosition& p,
                                Candidate& found) {
    const std::size_t at = p.at;
    if (at > 0 && matches[at - 1].length > ShortestMatch) {
        found.Consider(matches[at - 1].length - 1u, matches[at - 1].distance);
    }
    if (at >= NearestDistance && repeats[at - 2] >= ShortestMatch) {
        found.Consider(std::min<std::size_t>(repeats[at - 2], p.limit), 2);
    }
}

// The chains of the position's own repeat class, from the gram the best match so far reaches to
// longer ones while they promise more.
inline void SearchOwnClass(const Lz77Workspace& ws, std::size_t repeatClass,
                           const SearchPosition& p, Candidate& found) {
    if (p.limit < ShortestMatch || found.length >= p.limit) {
        return;
    }
    bool longer = true;
    while (longer) {
        switch (LongerGram(found.length)) {
        case 12:
            longer = SearchChain(ws.chain12, repeatClass, p, found);
            break;
        case 6:
            longer = SearchChain(ws.chain6, repeatClass, p, found);
            break;
        default:
            longer = repeatClass == 0 ? SearchChain(ws.chain3, 0, p, found)
                                      : SearchChain(ws.chain3Long, repeatClass, p, found);
            break;
        }
    }
}

// Positions of another class match this one on the smaller repeat plus two bytes. For a short
// repeat, `chain3` has given them. For a long one they beat the best only at the start of a run,
// where the match two bytes back is short.
inline void SearchOtherClasses(const Lz77Workspace& ws, std::uint8_t repeat,
                               std::size_t repeatClass, const SearchPosition& p, Candidate& found) {
    const std::size_t otherClassesGive = std::min<std::size_t>(repeat + 2u, p.limit);
    if (repeatClass == 0 || found.length >= otherClassesGive) {
        return;
    }
    // Class 0 gives at most 3 + 2 bytes.
    if (found.length < LongRepeat + 1u) {
        SearchChain(ws.chain3, 0, p, found);
    }
    // Newest first, until one repeats at least as long as this position.
    for (std::int32_t from = ws.longRepeats.First(p.bytes, p.at, 0);
         from >= p.oldest && found.length < otherClassesGive; from = ws.longRepeats.Next(from)) {
        const std::size_t distance = p.at - static_cast<std::size_t>(from);
        if (distance >= NearestDistance && MatchLength(p.bytes + from, p.bytes + p.at, 3) == 3) {
            found.Consider(std::min<std::size_t>(std::min(repeat, ws.repeats[from]) + 2u, p.limit),
                           distance);
        }
    }
}

// Enters position `at` into the chains that later positions search.
inline void InsertPosition(Lz77Workspace& ws, const std::uint8_t* bytes, std::size_t at,
                           std::size_t size, std::uint8_t repeat, std::size_t repeatClass) {
    if (at + 3 <= size) {
        if (repeat < LongRepeat + 2u) {
            ws.chain3.Insert(bytes, at, 0);
        }
        if (repeatClass != 0) {
            ws.chain3Long.Insert(bytes, at, repeatClass);
            ws.longRepeats.Insert(bytes, at, 0);
        }
    }
    if (at + 6 <= size) {
        ws.chain6.Insert(bytes, at, repeatClass);
    }
    if (at + 12 <= size) {
        ws.chain12.Insert(bytes, at, repeatClass);
    }
}

// The longest match at every position of `data` into `ws.matches`, at most 18 bytes, distance
// 2..4096.
void FindLongestMatches(std::span<const std::uint8_t> data, Lz77Workspace& ws) {
    const std::size_t size = data.size();
    std::vector<Match>& matches = ws.matches;
    matches.resize(size);
    FindRepeats(data, ws.repeats);
    ws.chain3.Clear();
    ws.chain3Long.Clear();
    ws.chain6.Clear();
    ws.chain12.Clear();
    ws.longRepeats.Clear();

    for (std::size_t at = 0; at < size; ++at) {
        const SearchPosition p{data.data(), at, std::min(LongestMatch, size - at),
                               static_cast<std::int64_t>(at) - std::int64_t{FarthestDistance}};
        const std::uint8_t repeat = ws.repeats[at];
        const std::size_t repeatClass = RepeatClass(repeat);
        Candidate found;
        MatchesOfNeighbours(matches, ws.repeats, p, found);
        SearchOwnClass(ws, repeatClass, p, found);
        SearchOtherClasses(ws, repeat, repeatClass, p, found);
        // Every entry is written: the buffer holds the previous call's.
        matches[at] = found.length >= ShortestMatch
                          ? Match{static_cast<std::uint8_t>(found.length),
                                  static_cast<std::uint16_t>(found.distance)}
                          : Match{0, 0};
        InsertPosition(ws, data.data(), at, size, repeat, repeatClass);
    }
}

// The cheapest parse into literals and references, chosen from the end: each position's entry of
// `matches` becomes the length of the token that starts there (1 for a literal), the distance kept.
void ChooseTokens(std::vector<Match>& matches) {
    const std::size_t size = matches.size();
    // From the end: the fewest bits that encode data[at..size), of which only the next 19
    // positions' are needed. A match of the longest length at a distance is one of every shorter
    // length at the same distance, so a reference from `at` may end anywhere in at+3..at+longest,
    // and only the cheapest such end counts. The first token's length there (1 for a literal)
    // replaces the match's length, which is read only here.
    constexpr std::size_t Ring = 32;
    static_assert(Ring > LongestMatch, "the costs of every end a reference can reach fit");
    std::array<std::uint32_t, Ring> bits{};
    // Inside a run every position reaches 18 bytes, and looking at all 16 ends everywhere would
    // cost more than the search. There both bounds of the range come down by one a position, so a
    // queue of ends, cheapest and farthest at its back, holds the candidates: each end enters and
    // leaves it once. Elsewhere matches are short and are looked at one by one.
    std::array<std::size_t, Ring> ends{};
    std::size_t first = 0; // the nearest end, at the queue's front
    std::size_t queued = 0;
    bool queueFollows = false; // the queue holds the ends for `at + 1`
    const auto last = [&] { return ends[(first + queued - 1) % Ring]; };
    const auto enqueue = [&](std::size_t end) {
        // An end farther and dearer than a nearer one is never the cheapest again.
        while (queued > 0 && bits[ends[first] % Ring] > bits[end % Ring]) {
            first = (first + 1) % Ring;
            --queued;
        }
        first = (first + Ring - 1) % Ring;
        ends[first] = end;
        ++queued;
    };
    for (std::size_t at = size; at-- > 0;) {
        const std::size_t longest = matches[at].length;
        std::uint32_t cheapest = LiteralBits + bits[(at + 1) % Ring];
        std::uint8_t step = 1;
        if (longest == LongestMatch) {
            if (!queueFollows) {
                queued = 0;
                for (std::size_t end = at + LongestMatch; end > at + ShortestMatch; --end) {
                    enqueue(end);
                }
            }
            enqueue(at + ShortestMatch);
            if (last() > at + LongestMatch) {
                --queued;
            }
            if (ReferenceBits + bits[last() % Ring] <= cheapest) {
                cheapest = ReferenceBits + bits[last() % Ring];
                step = static_cast<std::uint8_t>(last() - at);
            }
        } else {
            for (std::size_t length = ShortestMatch; length <= longest; ++length) {
                const std::uint32_t cost = ReferenceBits + bits[(at + length) % Ring];
                if (cost <= cheapest) {
                    cheapest = cost;
                    step = static_cast<std::uint8_t>(length);
                }
            }
        }
        queueFollows = longest == LongestMatch;
        bits[at % Ring] = cheapest;
        matches[at].length = step;
    }
}

// Appends the tokens that `ChooseTokens` left in `matches` to `stream`, eight to a flag byte.
void EmitTokens(std::span<const std::uint8_t> data, const std::vector<Match>& matches,
                std::vector<std::uint8_t>& stream) {
    const std::size_t size = data.size();
    // Room for the longest stream, all literals, trimmed after.
    std::size_t written = stream.size();
    stream.resize(written + size + (size + 7) / 8);
    std::uint8_t* const out = stream.data();
    std::size_t flagAt = 0;
    int tokensInGroup = 8;
    for (std::size_t at = 0; at < size; at += matches[at].length) {
        if (tokensInGroup == 8) {
            flagAt = written++;
            tokensInGroup = 0;
        }
        const Match token = matches[at];
        if (token.length == 1) {
            out[written++] = data[at];
        } else {
            out[flagAt] |= static_cast<std::uint8_t>(0x80 >> tokensInGroup);
            const std::size_t length = token.length - ShortestMatch;
            const std::size_t distance = token.distance - 1u;
            out[written++] = static_cast<std::uint8_t>(length << 4 | distance >> 8);
            out[written++] = static_cast<std::uint8_t>(distance & 0xFF);
        }
        ++tokensInGroup;
    }
    stream.resize(written);
}

} // namespace

std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = bios::StartStream(Compression::Lz77, data.size());
    thread_local const std::unique_ptr<Lz77Workspace> workspace = std::make_unique<Lz77Workspace>();
    Lz77Workspace& ws = *workspace;
    FindLongestMatches(data, ws);
    ChooseTokens(ws.matches);
    EmitTokens(data, ws.matches, stream);
    if (ws.matches.capacity() > Lz77Workspace::LargestKept) {
        ws.matches = {};
        ws.repeats = {};
    }
    bios::PadStream(stream);
    return stream;
}

} // namespace lumaq
