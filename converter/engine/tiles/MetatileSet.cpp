// A picture cut into metatiles: each distinct one kept once, and the map of which one goes where.
#include "engine/tiles/MetatileSet.h"

#include "engine/Exception.h"

#include <map>
#include <string>

namespace lumaq {

MetatileSet CutIntoMetatiles(const GbaPicture& picture, int across, int down, bool blankFirst,
                             std::uint16_t blank) {
    const int width = across * TileSide;
    const int height = down * TileSide;
    if (across < 1 || down < 1 || picture.width % width != 0 || picture.height % height != 0)
        throw Exception("wrong size: a " + std::to_string(picture.width) + "x" +
                        std::to_string(picture.height) + " picture is not whole metatiles of " +
                        std::to_string(across) + "x" + std::to_string(down) + " tiles");
    const bool indexed = !picture.indices.empty();
    MetatileSet set;
    set.mapWidth = picture.width / width;
    set.mapHeight = picture.height / height;
    set.strip.width = width;
    set.strip.palette = picture.palette;
    // A metatile's pixels row by row, its colours then its indices: its identity.
    std::map<std::vector<std::uint16_t>, std::uint16_t> known;
    std::vector<std::uint16_t> block;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (blankFirst) {
        block.assign(pixels, blank);
        if (indexed)
            block.resize(2 * pixels, 0);
        known.emplace(block, std::uint16_t(0));
        set.strip.colors.assign(pixels, blank);
        if (indexed)
            set.strip.indices.assign(pixels, 0);
        set.strip.height = height;
    }
    for (int my = 0; my < set.mapHeight; ++my) {
        for (int mx = 0; mx < set.mapWidth; ++mx) {
            block.clear();
            const std::size_t first =
                std::size_t(my * height) * std::size_t(picture.width) + std::size_t(mx * width);
            for (int y = 0; y < height; ++y) {
                const std::size_t row = first + std::size_t(y) * std::size_t(picture.width);
                block.insert(block.end(), picture.colors.begin() + std::ptrdiff_t(row),
                             picture.colors.begin() + std::ptrdiff_t(row + std::size_t(width)));
            }
            for (int y = 0; indexed && y < height; ++y) {
                const std::size_t row = first + std::size_t(y) * std::size_t(picture.width);
                block.insert(block.end(), picture.indices.begin() + std::ptrdiff_t(row),
                             picture.indices.begin() + std::ptrdiff_t(row + std::size_t(width)));
            }
            const auto [found, added] =
                known.emplace(block, static_cast<std::uint16_t>(known.size()));
            set.metaMap.push_back(found->second);
            if (!added)
                continue;
            // The block's colours (and indices) are its rows in order: the strip's next rows.
            set.strip.colors.insert(set.strip.colors.end(), block.begin(),
                                    block.begin() + std::ptrdiff_t(pixels));
            if (indexed)
                for (std::size_t i = pixels; i < block.size(); ++i)
                    set.strip.indices.push_back(std::uint8_t(block[i]));
            set.strip.height += height;
        }
    }
    return set;
}

} // namespace lumaq
