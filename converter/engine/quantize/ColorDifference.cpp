// How far apart two colours look: CIEDE2000 as Sharma, Wu and Dalal state it.
#include "engine/quantize/ColorDifference.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace lumaq {
namespace {

// Each 8-bit sRGB level as linear light.
const std::array<double, 256> LinearLevels = [] {
    std::array<double, 256> levels{};
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const double c = double(level) / 255.0;
        // The sRGB decoding curve is linear below 0.04045 and a 2.4 power above it. Level 255
        // gives c = 1 and so 1.0, while level 10 gives c ≈ 0.0392 and so 0.0392 / 12.92 ≈ 0.00304.
        levels[level] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return levels;
}();

double LabCurve(double t) {
    constexpr double Epsilon = 216.0 / 24389.0;
    constexpr double Kappa = 24389.0 / 27.0;
    // Below Epsilon, a straight line replaces the cube root and meets it there. At t = 216/24389,
    // Kappa * t is 8, so (8 + 16) / 116 ≈ 0.2069, which is the cube root of Epsilon (6/29).
    return t > Epsilon ? std::cbrt(t) : (Kappa * t + 16.0) / 116.0;
}

} // namespace

LabColor ToLab(const Rgb& color) {
    // Masking with 0xFF keeps each table index within 0..255 whatever the channel holds.
    const double lr = LinearLevels[std::size_t(color.r & 0xFF)];
    const double lg = LinearLevels[std::size_t(color.g & 0xFF)];
    const double lb = LinearLevels[std::size_t(color.b & 0xFF)];
    // sRGB to XYZ, each divided by the D65 white's own coordinate.
    const double x = (0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb) / 0.95047;
    // The white's Y is 1, so y needs no division; sRGB white (255,255,255) gives x ≈ y ≈ z ≈ 1,
    // hence L = 100 and a ≈ b ≈ 0.
    const double y = 0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb;
    const double z = (0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb) / 1.08883;
    const double fx = LabCurve(x), fy = LabCurve(y), fz = LabCurve(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

namespace {

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double Hue(double b, double a) {
    // A grey has no hue, and atan2(0, 0) would give one, so 0 stands for it.
    if (a == 0 && b == 0) {
        return 0;
    }
    const double h = Degrees(std::atan2(b, a));
    // This maps atan2's (-180, 180] onto [0, 360).
    return h < 0 ? h + 360.0 : h;
}

} // namespace

double Ciede2000(const LabColor& one, const LabColor& two) {
    const double pow25to7 = 6103515625.0; // 25^7
    const double c1 = std::hypot(one.a, one.b), c2 = std::hypot(two.a, two.b);
    const double meanC7 = std::pow((c1 + c2) / 2.0, 7.0);
    // The a axis is stretched most for greys: a mean chroma of 0 gives g = 0.5 (a scaled by 1.5),
    // while large chromas drive g toward 0.
    const double g = 0.5 * (1.0 - std::sqrt(meanC7 / (meanC7 + pow25to7)));
    const double a1 = (1.0 + g) * one.a, a2 = (1.0 + g) * two.a;
    const double cp1 = std::hypot(a1, one.b), cp2 = std::hypot(a2, two.b);
    const double hp1 = Hue(one.b, a1), hp2 = Hue(two.b, a2);

    const double dL = two.l - one.l;
    const double dC = cp2 - cp1;
    double dh = 0;
    // When either chroma is zero, the hue difference counts as 0.
    if (cp1 * cp2 != 0) {
        dh = hp2 - hp1;
        // This takes the shorter way round the circle: hues 350 and 10 give dh = -340, then +20.
        if (dh > 180) {
            dh -= 360;
        } else if (dh < -180) {
            dh += 360;
        }
    }
    const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2.0));

    const double meanL = (one.l + two.l) / 2.0;
    const double meanCp = (cp1 + cp2) / 2.0;
    // When a chroma is zero its hue is 0, so the plain sum is the other hue.
    double meanH = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        if (std::abs(hp1 - hp2) <= 180) {
            meanH /= 2.0;
        } else {
            // Hues 350 and 10 sum to 360, which is not below 360, so the mean is (360 - 360) / 2 =
            // 0 rather than 180.
            meanH = hp1 + hp2 < 360 ? (meanH + 360) / 2.0 : (meanH - 360) / 2.0;
        }
    }
    const double t = 1 - 0.17 * std::cos(Radians(meanH - 30)) +
                     0.24 * std::cos(Radians(2 * meanH)) + 0.32 * std::cos(Radians(3 * meanH + 6)) -
                     0.20 * std::cos(Radians(4 * meanH - 63));
    const double dTheta = 30 * std::exp(-std::pow((meanH - 275) / 25, 2));
    const double meanCp7 = std::pow(meanCp, 7.0);
    const double rc = 2 * std::sqrt(meanCp7 / (meanCp7 + pow25to7));
    const double sl = 1 + 0.015 * std::pow(meanL - 50, 2) / std::sqrt(20 + std::pow(meanL - 50, 2));
    const double sc = 1 + 0.045 * meanCp;
    const double sh = 1 + 0.015 * meanCp * t;
    const double rt = -std::sin(Radians(2 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

} // namespace lumaq
