// The BIOS's RL stream (type 0x30), by an optimal parse.
//
// After the header, blocks of one flag byte each:
//   bit 7 clear: flag = n - 1, then n literal bytes (n in 1..128)
//   bit 7 set:   flag = 0x80 | (n - 3), then one byte that repeats n times (n in 3..130)
// No block reads back what the decoder wrote, so every parse suits RLUnCompVram.
#include "BiosCompression.h"
#include "StreamHeader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace lumaq {
namespace {

constexpr std::size_t MostLiterals = 128;
constexpr std::size_t ShortestRun = 3;
constexpr std::size_t LongestRun = 130;
constexpr std::uint8_t RunBit = 0x80;

// A run is its flag and its byte.
constexpr std::uint32_t RunBytes = 2;

constexpr std::uint8_t LiteralsFlag(std::size_t n) {
    return static_cast<std::uint8_t>(n - 1);
}
constexpr std::uint8_t RunFlag(std::size_t n) {
    return static_cast<std::uint8_t>(RunBit | (n - ShortestRun));
}
constexpr bool IsRun(std::uint8_t flag) {
    return (flag & RunBit) != 0;
}
constexpr std::size_t BlockLength(std::uint8_t flag) {
    return IsRun(flag) ? (flag & ~RunBit) + ShortestRun : flag + std::size_t{1};
}

// Positions a block from one position can reach, kept by the parse; positions wrap by masking.
constexpr std::size_t Ring = 256;
static_assert(Ring > LongestRun && Ring > MostLiterals && std::has_single_bit(Ring),
              "every position a block reaches fits in the ring");

// The cheapest of a window of positions that slides towards the start: positions enter nearer
// than all before them and leave from the far end. Of equally cheap positions the farthest is
// kept, so that ties give the longest block.
class WindowMinimum {
public:
    struct Entry {
        std::size_t at;
        std::uint32_t cost;
    };

    void Clear() { count_ = 0; }
    bool Empty() const { return count_ == 0; }
    const Entry& Cheapest() const { return slots_[first_]; }

    void Enter(std::size_t at, std::uint32_t cost) {
        // A farther position that costs more is never the cheapest again.
        while (count_ > 0 && slots_[(first_ + count_ - 1) % Ring].cost > cost) {
            --count_;
        }
        slots_[(first_ + count_) % Ring] = {at, cost};
        ++count_;
    }

    void DropBeyond(std::size_t farthest) {
        while (count_ > 0 && slots_[first_].at > farthest) {
            first_ = (first_ + 1) % Ring;
            --count_;
        }
    }

private:
    std::array<Entry, Ring> slots_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// The shortest parse, chosen from the end: `flags[at]` becomes the flag of the block that starts
// at `at` on the shortest encoding of data[at..size). Answers that encoding's length for the whole
// data, the stream's bytes after the header.
//
// Two literal blocks in a row are never needed unless the first is full: joined, or refilled to
// 128 and the rest, they cost no more. So a literal block from `at` either holds 128 bytes and
// another block follows, or ends where a run starts or the data ends. The second choice costs
// 1 + (j - at) + run(j) for the end j, which is the cheapest `run(j) + j` among the run starts of
// the next 128 positions: a sliding minimum, as is a run's cheapest end inside a run of bytes.
std::size_t ChooseBlocks(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& flags) {
    const std::size_t size = data.size();
    flags.resize(size);
    // The fewest bytes that encode data[at..size), at `at % Ring`; nothing encodes the end.
    std::array<std::uint32_t, Ring> cost{};
    // Where literals may stop, keyed by `run(j) + j`; the end is such a place at no cost.
    WindowMinimum literalEnds;
    literalEnds.Enter(size, static_cast<std::uint32_t>(size));
    // Where a run from `at` may end, inside the run of equal bytes that holds `at`, by its cost.
    WindowMinimum runEnds;
    std::size_t equalAhead = 0; // bytes from `at` on that equal data[at]
    for (std::size_t at = size; at-- > 0;) {
        equalAhead = at + 1 < size && data[at + 1] == data[at] ? equalAhead + 1 : 1;
        std::uint32_t cheapest = std::numeric_limits<std::uint32_t>::max();
        std::uint8_t flag = 0;
        if (equalAhead >= ShortestRun) {
            if (equalAhead == ShortestRun) {
                runEnds.Clear();
            }
            runEnds.Enter(at + ShortestRun, cost[(at + ShortestRun) % Ring]);
            runEnds.DropBeyond(at + LongestRun);
            cheapest = RunBytes + runEnds.Cheapest().cost;
            flag = RunFlag(runEnds.Cheapest().at - at);
        }
        const std::uint32_t runCost = cheapest;
        // Of equally short parses the first found stays: the run, then the literals that reach
        // farthest.
        literalEnds.DropBeyond(at + MostLiterals);
        if (!literalEnds.Empty()) {
            const WindowMinimum::Entry& end = literalEnds.Cheapest();
            const std::uint32_t literals = 1 + end.cost - static_cast<std::uint32_t>(at);
            if (literals < cheapest) {
                cheapest = literals;
                flag = LiteralsFlag(end.at - at);
            }
        }
        if (at + MostLiterals < size) {
            const std::uint32_t full = 1 + MostLiterals + cost[(at + MostLiterals) % Ring];
            if (full < cheapest) {
                cheapest = full;
                flag = LiteralsFlag(MostLiterals);
            }
        }
        cost[at % Ring] = cheapest;
        flags[at] = flag;
        if (equalAhead >= ShortestRun) {
            literalEnds.Enter(at, runCost + static_cast<std::uint32_t>(at));
        }
    }
    return size == 0 ? 0 : cost[0];
}

// Writes the blocks that `ChooseBlocks` left in `flags` into `out`, which holds their bytes.
void EmitBlocks(std::span<const std::uint8_t> data, const std::vector<std::uint8_t>& flags,
                std::uint8_t* out) {
    for (std::size_t at = 0; at < data.size();) {
        const std::uint8_t flag = flags[at];
        const std::size_t n = BlockLength(flag);
        *out++ = flag;
        if (IsRun(flag)) {
            *out++ = data[at];
        } else {
            out = std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, out);
        }
        at += n;
    }
}

} // namespace

std::vector<std::uint8_t> CompressRl(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = bios::StartStream(Compression::Rl, data.size());
    // Fresh memory costs a page fault per page on first touch: each thread keeps its buffer, but
    // not one for the largest data.
    constexpr std::size_t LargestKept = std::size_t{1} << 20;
    thread_local std::vector<std::uint8_t> flags;
    const std::size_t blockBytes = ChooseBlocks(data, flags);
    const std::size_t header = stream.size();
    stream.resize(header + blockBytes);
    EmitBlocks(data, flags, stream.data() + header);
    if (flags.capacity() > LargestKept) {
        flags = {};
    }
    bios::PadStream(stream);
    return stream;
}

} // namespace lumaq
