// The source of dithering noise, and the program's own clock-seeded generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumaq {

/// Seam for the noise: tests script it, the window owns a `LinearCongruentialRandom`.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    /// A pseudo-random integer uniformly distributed over [0 .. bound - 1]; bound > 0.
    virtual std::int32_t Next(std::int32_t bound) = 0;
    /// Fills `out` with as many draws as it holds, in order, exactly as that many `Next` calls.
    virtual void NextMany(std::span<std::int32_t> out, std::int32_t bound) {
        for (std::int32_t& value : out) {
            value = Next(bound);
        }
    }
};

/// 64-bit state, one multiply-and-add per draw; a draw is bits 32..62 of the new state modulo the
/// bound. Defined inline so a conversion that holds the concrete type draws without a call.
class LinearCongruentialRandom final : public RandomSource {
public:
    static constexpr std::uint64_t Multiplier = 6364136223846793005u;
    static constexpr std::uint64_t Increment = 1442695040888963407u;

    explicit LinearCongruentialRandom(std::uint64_t seed = 0) : state_(seed) {}
    void Seed(std::uint64_t seed) { state_ = seed; }
    std::int32_t Next(std::int32_t bound) override {
        state_ = state_ * Multiplier + Increment;
        const auto bits = static_cast<std::uint32_t>(state_ >> 32) & 0x7FFFFFFFu;
        const auto n = static_cast<std::uint32_t>(bound);
        // The dither bounds are powers of two; a mask spares the division and gives the same value.
        return static_cast<std::int32_t>((n & (n - 1)) == 0 ? bits & (n - 1) : bits % n);
    }
    void NextMany(std::span<std::int32_t> out, std::int32_t bound) override;

    /// The height of the blocks `NextColumns` fills.
    static constexpr std::size_t ColumnRows = 16;
    /// Draws as many values as `out` holds, exactly as that many `Next(bound)` calls, for a block
    /// ColumnRows rows tall in row order, and stores each plus `offset` column by column: the draw
    /// for column x of row `row` in out[x * ColumnRows + row]. `out` holds whole columns; `bound`
    /// is a power of two of at most 2^15, and every draw plus `offset` must fit.
    void NextColumns(std::span<std::int16_t> out, std::int32_t bound, std::int16_t offset);

private:
    std::uint64_t state_;
};

/// Seconds of the calendar clock, the seed the window takes once at creation.
std::uint64_t ClockSeed();

} // namespace lumaq
