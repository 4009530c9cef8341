// Which picture sizes each tiled layout takes, and the order its tiles are written in.
#pragma once

#include "engine/tiles/TiledGraphics.h"

#include <string>
#include <vector>

namespace lumaq {

/// Top-left pixel of one tile in the picture.
struct TileOrigin {
    int x;
    int y;
};

constexpr bool IsSpriteSheet(const TileSettings& settings) {
    return settings.spriteWidth != 0 || settings.spriteHeight != 0;
}

/// The object hardware's sprite sizes for a message: "8x8, 16x16, ... and 32x64".
std::string ObjectSizeList();
/// The affine backgrounds' sides for a message: "128, 256, 512 or 1024".
std::string AffineSideList();
/// Whether an affine map of `width` x `height` pixels is one the console's affine modes show
/// whole (a square of `AffineMapSides`); other sizes are maps a program copies parts of.
bool ShownAsAffineBackground(int width, int height);
/// The largest tiled picture for a message: "1024x1024" with a map, the strips' limits without.
std::string LargestTiledSizeText(bool mapped = true);
/// Whether a picture of `width` x `height` pixels is within the tiles' limits: a map's, or
/// (unmapped tiles and bitmaps) a strip's.
bool FitsTiledSize(std::int64_t width, std::int64_t height, bool mapped);

/// Throws `Exception` naming the picture's size or the setting when a `width` x `height` picture
/// cannot be laid out as `settings` asks: sides not multiples of 8 or beyond 1024, a bit depth
/// other than 4 or 8, an offset beyond the palette, a sprite size the hardware lacks or a sheet
/// that is not whole frames, an affine map that is 4bpp or not square of 128..1024 pixels.
void CheckTiledLayout(int width, int height, const TileSettings& settings);

/// Every tile of a picture that passed `CheckTiledLayout`, in the order it is written: reading
/// order, or for a sprite sheet frame after frame (left to right, top to bottom), each frame's
/// tiles row by row as 1D object mapping reads them.
std::vector<TileOrigin> TileOrder(int width, int height, const TileSettings& settings);

} // namespace lumaq
