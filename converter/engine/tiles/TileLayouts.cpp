// Which picture sizes each tiled layout takes, and the order its tiles are written in.
#include "engine/tiles/TileLayouts.h"

#include "engine/Exception.h"

#include <algorithm>
#include <string>

namespace lumaq {
namespace {

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// "a, b, c <last> d" of `items`.
template <typename Items, typename Text>
std::string ListText(const Items& items, const char* last, Text text) {
    // The separator goes before every item but the first, and `last` goes before the final one.
    // For example, a, b, c with " and " gives "a, b and c". A single item gets no separator, and
    // no items give an empty string.
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            list += i + 1 == items.size() ? last : ", ";
        }
        list += text(items[i]);
    }
    return list;
}

} // namespace

std::string ObjectSizeList() {
    return ListText(ObjectSizes, " and ",
                    [](const ObjectSize& size) { return SizeText(size.width, size.height); });
}

std::string AffineSideList() {
    return ListText(AffineMapSides, " or ", [](int side) { return std::to_string(side); });
}

std::string LargestTiledSizeText(bool mapped) {
    if (mapped)
        return SizeText(LargestTiledSide, LargestTiledSide);
    return SizeText(LargestStripSide, LargestStripSide) + " and " +
           std::to_string(LargestStripPixels) + " pixels";
}

// The sides are 64-bit so that width * height cannot overflow. For example, 8192x4096 unmapped
// fails, because its 2^25 pixels pass the 2^24 limit even though both sides fit.
bool FitsTiledSize(std::int64_t width, std::int64_t height, bool mapped) {
    if (mapped)
        return width <= LargestTiledSide && height <= LargestTiledSide;
    return width <= LargestStripSide && height <= LargestStripSide &&
           width * height <= LargestStripPixels;
}

void CheckTiledLayout(int width, int height, const TileSettings& settings) {
    if (settings.bitsPerPixel != 4 && settings.bitsPerPixel != 8) {
        throw Exception("tiles are 4 or 8 bits a pixel, not " +
                        std::to_string(settings.bitsPerPixel));
    }
    // At 4bpp the offset is a bank (0..15); at 8bpp it is an index (0..255).
    const int offsetLimit = LargestPaletteOffset(settings.bitsPerPixel);
    if (settings.paletteOffset < 0 || settings.paletteOffset > offsetLimit) {
        throw Exception("palette offset " + std::to_string(settings.paletteOffset) +
                        " is beyond the palette: " + std::to_string(settings.bitsPerPixel) +
                        "bpp takes 0 to " + std::to_string(offsetLimit));
    }
    // A sprite sheet counts as unmapped whatever `map` says, so it gets the strip limits instead
    // of 1024 a side.
    const bool mapped = !IsSpriteSheet(settings) && settings.map != TileMap::None;
    // Zero, negative or non-multiple-of-8 sides are refused here, before the sheet checks divide
    // by the frame size.
    if (width <= 0 || height <= 0 || width % TileSide != 0 || height % TileSide != 0 ||
        !FitsTiledSize(width, height, mapped)) {
        throw Exception("wrong size: the picture is " + SizeText(width, height) +
                        " pixels; tiles need a width and height that are multiples of " +
                        std::to_string(TileSide) + ", up to " + LargestTiledSizeText(mapped));
    }
    if (IsSpriteSheet(settings)) {
        const bool known = std::ranges::any_of(ObjectSizes, [&](const ObjectSize& size) {
            return size.width == settings.spriteWidth && size.height == settings.spriteHeight;
        });
        // With `metatiles`, any frame size passes this check, but the picture must still hold
        // whole frames.
        if (!known && !settings.metatiles) {
            throw Exception("no sprite is " +
                            SizeText(settings.spriteWidth, settings.spriteHeight) +
                            " pixels; the hardware has " + ObjectSizeList());
        }
        if (width % settings.spriteWidth != 0 || height % settings.spriteHeight != 0) {
            throw Exception("wrong size: a " + SizeText(width, height) + " picture is not whole " +
                            (settings.metatiles ? "metatiles" : "sprite frames") + " of " +
                            SizeText(settings.spriteWidth, settings.spriteHeight));
        }
        // Sheets return here, so the affine depth check below never applies to them.
        return;
    }
    if (settings.map == TileMap::Affine) {
        // Affine entries index 8bpp tiles only.
        if (settings.bitsPerPixel != 8) {
            throw Exception("an affine map takes 8bpp tiles only, not 4bpp");
        }
    }
}

bool ShownAsAffineBackground(int width, int height) {
    // The picture must be square with a side in AffineMapSides: 256x256 passes, 256x128 does not.
    return width == height && std::ranges::find(AffineMapSides, width) != AffineMapSides.end();
}

// Without a sheet, the frame is the whole picture, so the four loops give plain reading order. For
// example, a 32x16 sheet of 16x16 sprites yields (0,0), (8,0), (0,8), (8,8), then the same four
// tiles offset for the frame at (16,0).
std::vector<TileOrigin> TileOrder(int width, int height, const TileSettings& settings) {
    std::vector<TileOrigin> order;
    // One entry for each tile of the picture, which is the exact count pushed below.
    order.reserve(static_cast<std::size_t>(width / TileSide) * (height / TileSide));
    const int frameWidth = IsSpriteSheet(settings) ? settings.spriteWidth : width;
    const int frameHeight = IsSpriteSheet(settings) ? settings.spriteHeight : height;
    for (int top = 0; top < height; top += frameHeight) {
        for (int left = 0; left < width; left += frameWidth) {
            for (int y = top; y < top + frameHeight; y += TileSide) {
                for (int x = left; x < left + frameWidth; x += TileSide) {
                    order.push_back({x, y});
                }
            }
        }
    }
    return order;
}

} // namespace lumaq
