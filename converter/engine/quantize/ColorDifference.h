// How far apart two colours look: CIEDE2000, through CIELAB under D65.
#pragma once

#include "engine/quantize/ShownColor.h"

#include <array>

namespace lumaq {

/// A colour in CIELAB (D65 white): lightness [0..100] and two opponent axes.
struct LabColor {
    double l = 0;
    double a = 0;
    double b = 0;
};

/// An 8-bit sRGB colour in CIELAB.
LabColor ToLab(const Rgb& color);

/// The CIEDE2000 difference (kL = kC = kH = 1): about 1 is the least an eye sees side by side,
/// over `FarOffDifference` a pixel shows as another colour rather than a shade of its own.
double Ciede2000(const LabColor& one, const LabColor& two);

inline constexpr double FarOffDifference = 10.0;

} // namespace lumaq
