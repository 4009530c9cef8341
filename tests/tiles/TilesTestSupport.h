// Small pictures the tile tests draw, and an independent reading of the written outputs.
#pragma once

#include "engine/tiles/TiledGraphics.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tiles_test {

/// An 8x8 tile drawn as 8 strings of 8 letters; `colors` gives each letter's GBA colour.
using TileDrawing = std::array<const char*, 8>;

inline lumaq::GbaPicture BlankPicture(int width, int height, std::uint16_t color = 0) {
    lumaq::GbaPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colors.assign(static_cast<std::size_t>(width) * height, color);
    return picture;
}

inline void DrawTile(lumaq::GbaPicture& picture, int left, int top, const TileDrawing& drawing,
                     const std::map<char, std::uint16_t>& colors) {
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            picture.colors[static_cast<std::size_t>(top + y) * picture.width + left + x] =
                colors.at(drawing[y][x]);
        }
    }
}

/// Colour `n` of a run of distinct, easily told apart GBA colours (n below 32768).
constexpr std::uint16_t NthColor(int n) {
    return static_cast<std::uint16_t>((n * 7919 + 1) & 0x7FFF);
}

inline std::uint16_t Halfword(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

/// What the console shows, read straight from the bytes by the hardware's rules and nothing of
/// the engine's: a check on the engine's own renderer.
inline std::vector<std::uint16_t> ConsoleView(const lumaq::TiledGraphics& g,
                                              const lumaq::TileSettings& s, int width, int height) {
    const bool sheet = s.spriteWidth != 0;
    const bool unmapped = sheet || s.map == lumaq::TileMap::None;
    const int tileBytes = s.bitsPerPixel * 8;
    std::vector<std::uint16_t> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int tx = x / 8, ty = y / 8;
            int tile = 0, bank = s.paletteOffset, px = x % 8, py = y % 8;
            if (sheet) {
                const int framesAcross = width / s.spriteWidth;
                const int frame = (y / s.spriteHeight) * framesAcross + x / s.spriteWidth;
                const int inFrameX = (x % s.spriteWidth) / 8, inFrameY = (y % s.spriteHeight) / 8;
                tile = frame * (s.spriteWidth / 8) * (s.spriteHeight / 8) +
                       inFrameY * (s.spriteWidth / 8) + inFrameX;
            } else if (unmapped) {
                tile = ty * (width / 8) + tx;
            } else if (s.map == lumaq::TileMap::Affine) {
                tile = g.map.at(static_cast<std::size_t>(ty * g.mapWidth + tx)) - s.tileOffset;
            } else {
                const int block = (ty / 32) * (g.mapWidth / 32) + tx / 32;
                const int entryIndex = s.arrangement == lumaq::MapArrangement::Flat
                                           ? ty * g.mapWidth + tx
                                           : block * 1024 + (ty % 32) * 32 + tx % 32;
                const std::uint16_t entry =
                    Halfword(g.map, static_cast<std::size_t>(2 * entryIndex));
                // The tiles are loaded after `tileOffset` others.
                tile = (entry & 0x3FF) - s.tileOffset;
                px = (entry & 0x400) != 0 ? 7 - px : px;
                py = (entry & 0x800) != 0 ? 7 - py : py;
                bank = entry >> 12;
            }
            // Unmapped tiles carry their banks beside them: the program picks each sprite's.
            if (unmapped && !g.tileBanks.empty()) {
                bank += g.tileBanks.at(static_cast<std::size_t>(tile));
            }
            int index = 0;
            const std::size_t at = static_cast<std::size_t>(tile * tileBytes);
            if (s.bitsPerPixel == 4) {
                const std::uint8_t pair =
                    g.tiles.at(at + static_cast<std::size_t>(py * 4 + px / 2));
                index = px % 2 == 0 ? pair & 15 : pair >> 4;
            } else {
                index = g.tiles.at(at + static_cast<std::size_t>(py * 8 + px));
            }
            // The palette is loaded at bank or index `paletteOffset`; index 0 shows the backdrop.
            const int entry = index == 0            ? 0
                              : s.bitsPerPixel == 4 ? (bank - s.paletteOffset) * 16 + index
                                                    : index - s.paletteOffset;
            out[static_cast<std::size_t>(y) * width + x] =
                g.palette.at(static_cast<std::size_t>(entry));
        }
    }
    return out;
}

} // namespace tiles_test
