// 8-bit colours, and the two ways a word packs one: pictures' 0x00BBGGRR and the options' 0xRRGGBB.
#pragma once

#include <cstdint>

namespace lumaq {

/// An 8-bit-a-channel colour [0..255] each.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// The channels of a colour packed 0x00BBGGRR, as pictures and their palettes hold them.
constexpr Rgb RgbOfBgrWord(std::uint32_t bgr) {
    return {int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)};
}

/// The channels of a colour written 0xRRGGBB, as the options give one.
constexpr Rgb RgbOfHex(std::uint32_t rgb) {
    return {int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
}

} // namespace lumaq
