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

/// 64-bit state, one multiply-and-add per draw; a draw is bits 32..62 of the new state modulo the bound.
class LinearCongruentialRandom final : public RandomSource {
public:
    explicit LinearCongruentialRandom(std::uint64_t seed = 0) : state_(seed) {}
    void Seed(std::uint64_t seed) { state_ = seed; }
    std::int32_t Next(std::int32_t bound) override;

private:
    std::uint64_t state_;
};

/// Seconds of the calendar clock, the seed the window takes once at creation.
std::uint64_t ClockSeed();

} // namespace lumaq
