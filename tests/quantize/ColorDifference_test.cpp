// CIEDE2000 against the published worked pairs, and the CIELAB it is measured in.
#include "engine/quantize/ColorDifference.h"

#include <gtest/gtest.h>

namespace lumaq {
namespace {

TEST(Ciede2000, MatchesThePublishedPairs) {
    // Sharma, Wu and Dalal's test data: the hue's wrap-around, the blue region's rotation term,
    // a large difference and near-greys.
    struct Pair {
        LabColor one;
        LabColor two;
        double difference;
    };
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{50, 2.5, 0}, {50, 3.1736, 0.5854}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    };
    for (const Pair& pair : pairs) {
        EXPECT_NEAR(Ciede2000(pair.one, pair.two), pair.difference, 1e-4);
        EXPECT_NEAR(Ciede2000(pair.two, pair.one), pair.difference, 1e-4);
    }
}

TEST(ToLab, WhiteBlackAndAPrimaryLandWhereCielabPutsThem) {
    const LabColor white = ToLab({255, 255, 255});
    EXPECT_NEAR(white.l, 100, 0.01);
    EXPECT_NEAR(white.a, 0, 0.01);
    EXPECT_NEAR(white.b, 0, 0.01);
    EXPECT_NEAR(ToLab({0, 0, 0}).l, 0, 1e-9);
    const LabColor red = ToLab({255, 0, 0});
    EXPECT_NEAR(red.l, 53.24, 0.01);
    EXPECT_NEAR(red.a, 80.09, 0.01);
    EXPECT_NEAR(red.b, 67.20, 0.01);
}

} // namespace
} // namespace lumaq
