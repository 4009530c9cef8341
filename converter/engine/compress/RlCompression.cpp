// The BIOS's RL stream (type 0x30).
//
// After the header, blocks of one flag byte each:
//   bit 7 clear: flag = n - 1, then n literal bytes (n in 1..128)
//   bit 7 set:   flag = 0x80 | (n - 3), then one byte that repeats n times (n in 3..130)
#include "BiosCompression.h"
#include "StreamHeader.h"

#include <algorithm>

namespace lumaq {
namespace {

constexpr std::size_t MostLiterals = 128;
constexpr std::size_t ShortestRun = 3;
constexpr std::size_t LongestRun = 130;

void AppendLiterals(std::vector<std::uint8_t>& stream, const std::uint8_t* bytes,
                    std::size_t count) {
    while (count > 0) {
        const std::size_t n = std::min(count, MostLiterals);
        stream.push_back(static_cast<std::uint8_t>(n - 1));
        stream.insert(stream.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
    }
}

} // namespace

std::vector<std::uint8_t> CompressRl(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = bios::StartStream(Compression::Rl, data.size());
    const std::size_t size = data.size();
    std::size_t literalStart = 0;
    std::size_t at = 0;
    while (at < size) {
        std::size_t run = 1;
        while (at + run < size && run < LongestRun && data[at + run] == data[at]) {
            ++run;
        }
        // A run of 3 costs two bytes and may cost the flag of the literals after it: never more
        // than the 3 literal bytes it replaces.
        if (run >= ShortestRun) {
            AppendLiterals(stream, data.data() + literalStart, at - literalStart);
            stream.push_back(static_cast<std::uint8_t>(0x80 | (run - ShortestRun)));
            stream.push_back(data[at]);
            at += run;
            literalStart = at;
        } else {
            at += run;
        }
    }
    AppendLiterals(stream, data.data() + literalStart, size - literalStart);
    bios::PadStream(stream);
    return stream;
}

} // namespace lumaq
