// The BIOS's RL stream (type 0x30), by an optimal parse.
//
// After the header, blocks of one flag byte each:
//   bit 7 clear: flag = n - 1, then n literal bytes (n in 1..128)
//   bit 7 set:   flag = 0x80 | (n - 3), then one byte that repeats n times (n in 3..130)
// No block reads back what the decoder wrote, so every parse suits RLUnCompVram.
#include "engine/compress/BiosCompression.h"
#include "engine/compress/StreamHeader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

namespace lumaq {
namespace {

constexpr std::size_t MostLiterals = 128;
constexpr std::size_t ShortestRun = 3;
constexpr std::size_t LongestRun = 130;
constexpr std::uint8_t RunBit = 0x80;

// A run is its flag and its byte.
constexpr std::uint32_t RunBytes = 2;

// `n` literal bytes in the fewest blocks.
constexpr std::uint32_t LiteralCost(std::size_t n) {
    return static_cast<std::uint32_t>(n + (n + MostLiterals - 1) / MostLiterals);
}

// `n` equal bytes (n >= 3) in the fewest runs: any count from 3 up splits into runs of 3..130.
constexpr std::uint32_t RunsCost(std::size_t n) {
    return RunBytes * static_cast<std::uint32_t>((n + LongestRun - 1) / LongestRun);
}

// The first of those runs: the longest that leaves a count the other runs can cover.
constexpr std::size_t FirstRun(std::size_t n) {
    const std::size_t rest = n - std::min(n, LongestRun);
    return rest == 0 || rest >= ShortestRun ? n - rest : n - ShortestRun;
}

constexpr std::uint32_t Unreachable = std::numeric_limits<std::uint32_t>::max();

// The only places a shortest parse needs to switch between literals and runs. A parse can always
// be made no longer by these moves:
// - Two literal blocks in a row, the first not full: joined, or refilled to 128 and the rest. So
//   literals between two runs are ceil(n / 128) blocks.
// - Runs, then literals of the same byte, then runs again: one stretch of runs over all of them.
// - Runs that stop n >= 2 equal bytes before those end: carried on to their end. The bytes left
//   cost at least n as literals and no more covered (a run per 130). Likewise literals that go
//   two or more bytes into equal ones stop at their start.
// - Three or more equal bytes passed over as literals: covered by runs, no longer even where
//   that splits a literal block in two.
// So each stretch of three or more equal bytes is covered by runs from its first or second byte
// to its end or one byte before, and the literals between two stretches go from one's end to the
// next one's start.
// Runs start 0 or 1 byte into a stretch and end 0 or 1 byte before its end.
constexpr std::size_t EndOffsets = 2;

static_assert(LargestCompressedInput < std::numeric_limits<std::uint32_t>::max() / 2,
              "positions and stream lengths fit in 32 bits");

struct Stretch {
    // data[first..end) equal, at least 3 bytes; 32 bits hold the largest data a stream announces.
    std::uint32_t first;
    std::uint32_t end;
    // Which `end - k` the runs from `first + k` reach, and which `first + k` of the next stretch
    // the literals from `end - k` reach (any value past the last stretch).
    std::array<std::uint8_t, EndOffsets> runsReach;
    std::array<std::uint8_t, EndOffsets> literalsReach;
};

// What the parse from the end knows of the stretch after the one it is at: the fewest bytes from
// `first + k` to the data's end when runs start there.
struct NextStretch {
    std::size_t first;
    std::array<std::uint32_t, EndOffsets> fromStart;
};

// Every stretch of three or more equal bytes of `data`, in order, into `stretches`.
void FindStretches(std::span<const std::uint8_t> data, std::vector<Stretch>& stretches) {
    stretches.clear();
    const std::size_t size = data.size();
    for (std::size_t at = 0; at + ShortestRun <= size;) {
        if (data[at + 1] != data[at + 2]) {
            at += 2;
            continue;
        }
        if (data[at] != data[at + 1]) {
            ++at;
            continue;
        }
        std::size_t end = at + ShortestRun;
        while (end < size && data[end] == data[at]) {
            ++end;
        }
        stretches.push_back(
            {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end), {}, {}});
        at = end;
    }
}

// The cheapest way from literals at `from` to the next stretch's runs (or to `size` past the
// last stretch): its cost and which of the next stretch's first bytes it reaches.
std::pair<std::uint32_t, std::uint8_t>
CheapestLiteralsFrom(std::size_t from, const NextStretch* next, std::size_t size) {
    if (next == nullptr) {
        return {LiteralCost(size - from), 0};
    }
    std::pair<std::uint32_t, std::uint8_t> best{Unreachable, 0};
    for (std::uint8_t k = 0; k < EndOffsets; ++k) {
        if (next->fromStart[k] != Unreachable) {
            // Of equally short parses the run that starts sooner stays.
            const std::uint32_t cost = LiteralCost(next->first + k - from) + next->fromStart[k];
            if (cost < best.first) {
                best = {cost, k};
            }
        }
    }
    return best;
}

// Fills every stretch's choices, from the last one; answers the shortest stream's bytes after the
// header and which of the first stretch's first bytes the literals from the data's start reach.
std::pair<std::uint32_t, std::uint8_t> ChooseBlocks(std::vector<Stretch>& stretches,
                                                    std::size_t size) {
    NextStretch next{};
    bool last = true;
    for (std::size_t i = stretches.size(); i-- > 0;) {
        Stretch& s = stretches[i];
        // The fewest bytes from `end - k` when literals start there.
        std::array<std::uint32_t, EndOffsets> fromTail;
        for (std::uint8_t k = 0; k < EndOffsets; ++k) {
            const std::size_t tail = s.end - k;
            if (tail >= s.first + ShortestRun) {
                std::tie(fromTail[k], s.literalsReach[k]) =
                    CheapestLiteralsFrom(tail, last ? nullptr : &next, size);
            } else {
                fromTail[k] = Unreachable;
            }
        }
        for (std::uint8_t k = 0; k < EndOffsets; ++k) {
            const std::size_t start = s.first + k;
            next.fromStart[k] = Unreachable;
            std::size_t firstRun = 0;
            for (std::uint8_t t = 0; t < EndOffsets; ++t) {
                const std::size_t tail = s.end - t;
                if (tail < start + ShortestRun || fromTail[t] == Unreachable) {
                    continue;
                }
                // Of equally short parses the one with the longest first run stays.
                const std::uint32_t cost = RunsCost(tail - start) + fromTail[t];
                if (cost < next.fromStart[k] ||
                    (cost == next.fromStart[k] && FirstRun(tail - start) > firstRun)) {
                    next.fromStart[k] = cost;
                    s.runsReach[k] = t;
                    firstRun = FirstRun(tail - start);
                }
            }
        }
        next.first = s.first;
        last = false;
    }
    const auto [cost, reach] = CheapestLiteralsFrom(0, last ? nullptr : &next, size);
    return {size == 0 ? 0 : cost, reach};
}

// Appends data[from..to) as literal blocks, the full ones first.
std::uint8_t* EmitLiterals(const std::uint8_t* data, std::size_t from, std::size_t to,
                           std::uint8_t* out) {
    while (from < to) {
        const std::size_t n = std::min(to - from, MostLiterals);
        *out++ = static_cast<std::uint8_t>(n - 1);
        out = std::copy_n(data + from, n, out);
        from += n;
    }
    return out;
}

// Appends `n` bytes of `value` as runs, the longest first.
std::uint8_t* EmitRuns(std::uint8_t value, std::size_t n, std::uint8_t* out) {
    while (n > 0) {
        const std::size_t run = FirstRun(n);
        *out++ = static_cast<std::uint8_t>(RunBit | (run - ShortestRun));
        *out++ = value;
        n -= run;
    }
    return out;
}

// Writes the blocks that `ChooseBlocks` chose into `out`, which holds their bytes.
void EmitBlocks(std::span<const std::uint8_t> data, const std::vector<Stretch>& stretches,
                std::uint8_t firstReach, std::uint8_t* out) {
    std::size_t at = 0;
    std::uint8_t reach = firstReach;
    for (const Stretch& s : stretches) {
        const std::size_t start = s.first + reach;
        const std::uint8_t tail = s.runsReach[reach];
        out = EmitLiterals(data.data(), at, start, out);
        out = EmitRuns(data[s.first], s.end - tail - start, out);
        at = s.end - tail;
        reach = s.literalsReach[tail];
    }
    EmitLiterals(data.data(), at, data.size(), out);
}

} // namespace

std::vector<std::uint8_t> CompressRl(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = bios::StartStream(Compression::Rl, data.size());
    // Fresh memory costs a page fault per page on first touch: each thread keeps its list, but
    // not one for the largest data.
    constexpr std::size_t LargestKept = std::size_t{1} << 14;
    thread_local std::vector<Stretch> stretches;
    FindStretches(data, stretches);
    const auto [blockBytes, firstReach] = ChooseBlocks(stretches, data.size());
    const std::size_t header = stream.size();
    stream.resize(header + blockBytes);
    EmitBlocks(data, stretches, firstReach, stream.data() + header);
    if (stretches.capacity() > LargestKept) {
        stretches = {};
    }
    bios::PadStream(stream);
    return stream;
}

} // namespace lumaq
