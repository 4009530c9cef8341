// The clock seed and the batch draw of the program's noise generator.
#include "RandomSource.h"

#include <ctime>

namespace lumaq {
namespace {

constexpr std::uint64_t Multiplier = LinearCongruentialRandom::Multiplier;
constexpr std::uint64_t Increment = LinearCongruentialRandom::Increment;

// Four steps of the generator as one multiply-and-add, so four interleaved chains can run side by
// side instead of one chain whose every step waits for the previous multiply.
constexpr std::uint64_t Multiplier4 = Multiplier * Multiplier * Multiplier * Multiplier;
constexpr std::uint64_t Increment4 =
    Increment * (Multiplier * Multiplier * Multiplier + Multiplier * Multiplier + Multiplier + 1);

template <class Reduce>
std::uint64_t DrawMany(std::uint64_t state, std::span<std::int32_t> out, Reduce reduce) {
    const std::size_t size = out.size();
    std::size_t i = 0;
    if (size >= 4) {
        std::uint64_t s0 = state * Multiplier + Increment;
        std::uint64_t s1 = s0 * Multiplier + Increment;
        std::uint64_t s2 = s1 * Multiplier + Increment;
        std::uint64_t s3 = s2 * Multiplier + Increment;
        for (;; i += 4) {
            out[i] = reduce(s0);
            out[i + 1] = reduce(s1);
            out[i + 2] = reduce(s2);
            out[i + 3] = reduce(s3);
            state = s3;
            if (i + 8 > size) {
                i += 4;
                break;
            }
            s0 = s0 * Multiplier4 + Increment4;
            s1 = s1 * Multiplier4 + Increment4;
            s2 = s2 * Multiplier4 + Increment4;
            s3 = s3 * Multiplier4 + Increment4;
        }
    }
    for (; i < size; ++i) {
        state = state * Multiplier + Increment;
        out[i] = reduce(state);
    }
    return state;
}

} // namespace

void LinearCongruentialRandom::NextMany(std::span<std::int32_t> out, std::int32_t bound) {
    const auto n = static_cast<std::uint32_t>(bound);
    auto bits = [](std::uint64_t s) { return static_cast<std::uint32_t>(s >> 32) & 0x7FFFFFFFu; };
    if ((n & (n - 1)) == 0) {
        state_ = DrawMany(state_, out, [&](std::uint64_t s) {
            return static_cast<std::int32_t>(bits(s) & (n - 1));
        });
    } else {
        state_ = DrawMany(state_, out,
                          [&](std::uint64_t s) { return static_cast<std::int32_t>(bits(s) % n); });
    }
}

std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::time(nullptr));
}

} // namespace lumaq
