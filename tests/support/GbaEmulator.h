// A ROM run in mGBA's core, with no BIOS file, and the screen it shows after some frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbakit::test {

inline constexpr unsigned GbaScreenWidth = 240;
inline constexpr unsigned GbaScreenHeight = 160;

/// The screen after `frames` frames of the ROM held in `rom`, 240 x 160 pixels row by row, each
/// as mGBA's renderer shows it: 0x00BBGGRR (bits 24..31 cleared), see `ShownColor`. mGBA stands
/// in for the BIOS by itself, its decompression calls (SWI 0x11, 0x12, 0x14, 0x15) included.
/// Throws std::runtime_error when mGBA's core does not start or refuses the ROM.
std::vector<std::uint32_t> RunRomAndCaptureScreen(const std::string& rom, int frames);

/// The same for the ROM file at `romPath`; throws std::runtime_error when it cannot be read.
std::vector<std::uint32_t> RunRomFileAndCaptureScreen(const std::string& romPath, int frames);

/// The 0x00BBGGRR pixel mGBA shows for a GBA colour [0..0x7FFF] (red in bits 0..4): each 5-bit
/// channel c becomes the 8-bit (c << 3) | (c >> 2).
constexpr std::uint32_t ShownColor(std::uint16_t gba) {
    auto expand = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
    return expand(gba & 31u) | expand((gba >> 5) & 31u) << 8 | expand((gba >> 10) & 31u) << 16;
}

/// The GBA colour of a shown pixel: the top 5 bits of each channel.
constexpr std::uint16_t GbaColorOfShown(std::uint32_t shown) {
    return static_cast<std::uint16_t>((shown >> 3 & 31u) | (shown >> 11 & 31u) << 5 |
                                      (shown >> 19 & 31u) << 10);
}

} // namespace gbakit::test
