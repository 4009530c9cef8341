// The emulator's screen checked pixel for pixel against the GBA colours a test expects.
#pragma once

#include "GbaEmulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace gbakit::test {

/// Expects each pixel (x, y) of the `width` x `height` area at the screen's top-left corner to
/// show the GBA colour `want(x, y)`, compared at 15 bits; reports the first five that differ.
template <typename Want>
void ExpectScreenShows(const std::vector<std::uint32_t>& screen, unsigned width, unsigned height,
                       Want want) {
    ASSERT_EQ(screen.size(), std::size_t{GbaScreenWidth} * GbaScreenHeight);
    ASSERT_LE(width, GbaScreenWidth);
    ASSERT_LE(height, GbaScreenHeight);
    int wrong = 0;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const std::uint16_t expected = want(x, y);
            const std::uint16_t got = GbaColorOfShown(screen[y * GbaScreenWidth + x]);
            if (got != expected && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): 0x" << std::hex << got
                              << " instead of 0x" << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace gbakit::test
