// The clock seed and the batch draw of the program's noise generator.
#include "engine/RandomSource.h"

#include "engine/ProcessorFeatures.h"

#include <array>
#include <cassert>
#include <ctime>

#ifdef LUMAQ_AVX2_COPY
#include <immintrin.h>
#endif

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

// Any number of steps of the generator is one multiply-and-add too: state * multiplier + increment.
struct Jump {
    std::uint64_t multiplier = 1;
    std::uint64_t increment = 0;
};

constexpr Jump Then(Jump first, Jump second) {
    return {first.multiplier * second.multiplier,
            first.increment * second.multiplier + second.increment};
}

// By doubling, so that a jump over a whole row costs a few multiplies whatever the width.
constexpr Jump JumpOf(std::uint64_t steps) {
    Jump result;
    Jump power{Multiplier, Increment};
    for (; steps != 0; steps >>= 1) {
        if ((steps & 1) != 0) {
            result = Then(result, power);
        }
        power = Then(power, power);
    }
    return result;
}
static_assert(JumpOf(4).multiplier == Multiplier4 && JumpOf(4).increment == Increment4);

// One chain per row of the block: chain r starts `r` rows into the block and steps along its row,
// so that every step yields one whole column, already in column order.
using Chains = std::array<std::uint64_t, LinearCongruentialRandom::ColumnRows>;
constexpr std::size_t ColumnRows = LinearCongruentialRandom::ColumnRows;

void DrawColumns(Chains& chains, std::span<std::int16_t> out, std::uint32_t mask,
                 std::int16_t offset) {
    for (std::size_t cell = 0; cell < out.size(); cell += ColumnRows) {
        for (std::size_t row = 0; row < ColumnRows; ++row) {
            chains[row] = chains[row] * Multiplier + Increment;
            const std::uint32_t drawn = static_cast<std::uint32_t>(chains[row] >> 32) & mask;
            out[cell + row] = static_cast<std::int16_t>(static_cast<std::int32_t>(drawn) + offset);
        }
    }
}

#ifdef LUMAQ_AVX2_COPY
// The low 64 bits of state * Multiplier + Increment in each 64-bit lane, from 32-bit multiplies:
// lo * lo + ((lo * hi + hi * lo) << 32).
[[gnu::target("avx2")]] inline __m256i StepAvx2(__m256i state) {
    const __m256i low = _mm256_set1_epi64x(static_cast<std::int64_t>(Multiplier & 0xFFFFFFFFu));
    const __m256i high = _mm256_set1_epi64x(static_cast<std::int64_t>(Multiplier >> 32));
    const __m256i increment = _mm256_set1_epi64x(static_cast<std::int64_t>(Increment));
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(state, high),
                                           _mm256_mul_epu32(_mm256_srli_epi64(state, 32), low));
    return _mm256_add_epi64(
        _mm256_add_epi64(_mm256_mul_epu32(state, low), _mm256_slli_epi64(cross, 32)), increment);
}

// Four vectors of four chains. The rows are spread over the lanes so that two ORs and one signed
// pack of the draws give the column in row order: `a` holds rows 0, 2, 8, 10, `b` 1, 3, 9, 11,
// `c` 4, 6, 12, 14 and `d` 5, 7, 13, 15.
constexpr std::array<std::array<std::size_t, 4>, 4> LaneRows{
    {{0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15}}};

[[gnu::target("avx2")]] void DrawColumnsAvx2(Chains& chains, std::span<std::int16_t> out,
                                             std::uint32_t mask, std::int16_t offset) {
    __m256i v[4]; // not std::array, which would drop the vector type's alignment attribute
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& rows = LaneRows[i];
        v[i] = _mm256_set_epi64x(
            static_cast<std::int64_t>(chains[rows[3]]), static_cast<std::int64_t>(chains[rows[2]]),
            static_cast<std::int64_t>(chains[rows[1]]), static_cast<std::int64_t>(chains[rows[0]]));
    }
    // A draw's bits stay in the top half of its 64-bit lane for the odd rows and move to the
    // bottom half for the even ones, so each pair interleaves in 32-bit lanes.
    const __m256i lowMask = _mm256_set1_epi64x(mask);
    const __m256i highMask = _mm256_slli_epi64(lowMask, 32);
    const __m256i offsets = _mm256_set1_epi16(offset);
    for (std::size_t cell = 0; cell < out.size(); cell += ColumnRows) {
        for (__m256i& chain : v) {
            chain = StepAvx2(chain);
        }
        const __m256i ab = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi64(v[0], 32), lowMask),
                                           _mm256_and_si256(v[1], highMask));
        const __m256i cd = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi64(v[2], 32), lowMask),
                                           _mm256_and_si256(v[3], highMask));
        const __m256i column = _mm256_add_epi16(_mm256_packs_epi32(ab, cd), offsets);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data() + cell), column);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        alignas(32) std::array<std::uint64_t, 4> lanes;
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.data()), v[i]);
        for (std::size_t lane = 0; lane < 4; ++lane) {
            chains[LaneRows[i][lane]] = lanes[lane];
        }
    }
}
#endif

} // namespace

void LinearCongruentialRandom::NextColumns(std::span<std::int16_t> out, std::int32_t bound,
                                           std::int16_t offset) {
    const auto n = static_cast<std::uint32_t>(bound);
    assert(n != 0 && (n & (n - 1)) == 0 && n <= 1u << 15 && out.size() % ColumnRows == 0);
    const Jump row = JumpOf(out.size() / ColumnRows);
    Chains chains;
    chains[0] = state_;
    for (std::size_t r = 1; r < ColumnRows; ++r) {
        chains[r] = chains[r - 1] * row.multiplier + row.increment;
    }
#ifdef LUMAQ_AVX2_COPY
    if (HasAvx2()) {
        DrawColumnsAvx2(chains, out, n - 1, offset);
    } else {
        DrawColumns(chains, out, n - 1, offset);
    }
#else
    DrawColumns(chains, out, n - 1, offset);
#endif
    // The last row's chain has taken the block's last draw.
    state_ = chains[ColumnRows - 1];
}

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
