// The source of dithering noise, and the program's own clock-seeded generator.
#pragma once

#include <cstdint>

namespace lumaq {

/// Seam for the noise: tests script it, the window owns a `LinearCongruentialRandom`.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    /// A pseudo-random integer uniformly distributed over [0 .. bound - 1]; bound > 0.
    virtual std::int32_t Next(std::int32_t bound) = 0;
};

/// 64-bit state, one multiply-and-add per draw; a draw is bits 32..62 of the new state modulo the
/// bound. Defined inline so a conversion that holds the concrete type draws without a call.
class LinearCongruentialRandom final : public RandomSource {
public:
    explicit LinearCongruentialRandom(std::uint64_t seed = 0) : state_(seed) {}
    void Seed(std::uint64_t seed) { state_ = seed; }
    std::int32_t Next(std::int32_t bound) override {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        const auto bits = static_cast<std::uint32_t>(state_ >> 32) & 0x7FFFFFFFu;
        const auto n = static_cast<std::uint32_t>(bound);
        // The dither bounds are powers of two; a mask spares the division and gives the same value.
        return static_cast<std::int32_t>((n & (n - 1)) == 0 ? bits & (n - 1) : bits % n);
    }

private:
    std::uint64_t state_;
};

/// Seconds of the calendar clock, the seed the window takes once at creation.
std::uint64_t ClockSeed();

} // namespace lumaq
