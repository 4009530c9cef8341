// A Mode 4 bitmap's pixels as palette indices: the file's own palette, or one made of the colours.
#include "engine/IndexedBitmap.h"

#include "engine/Exception.h"
#include "engine/GbaFormats.h"

namespace lumaq {

IndexedBitmap IndexByColorOrder(std::span<const std::uint16_t> colors) {
    constexpr std::uint16_t ColorBits = 0x7FFF;
    std::vector<std::int16_t> entryOf(GbaColorCount, -1);
    for (const std::uint16_t color : colors) {
        entryOf[color & ColorBits] = 0;
    }
    IndexedBitmap out;
    for (int color = 0; color < GbaColorCount; ++color) {
        if (entryOf[static_cast<std::size_t>(color)] == 0) {
            entryOf[static_cast<std::size_t>(color)] =
                static_cast<std::int16_t>(out.palette.size());
            out.palette.push_back(static_cast<std::uint16_t>(color));
        }
    }
    if (out.palette.size() > PaletteEntries) {
        throw Exception("more than " + std::to_string(PaletteEntries) +
                        " colours for Mode 4: " + std::to_string(out.palette.size()));
    }
    out.indices.reserve(colors.size());
    for (const std::uint16_t color : colors) {
        out.indices.push_back(static_cast<std::uint8_t>(entryOf[color & ColorBits]));
    }
    return out;
}

std::string FilePaletteMisfit(std::span<const std::uint8_t> indices,
                              std::span<const std::uint16_t> palette,
                              std::span<const std::uint16_t> colors, int width) {
    if (palette.empty() || indices.size() != colors.size()) {
        return "the picture has no palette of its own";
    }
    if (palette.size() > PaletteEntries) {
        return "the file's palette has more than " + std::to_string(PaletteEntries) + " entries";
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= palette.size() ||
            (palette[indices[i]] & 0x7FFF) != (colors[i] & 0x7FFF)) {
            const auto across = static_cast<std::size_t>(width > 0 ? width : 1);
            return "the pixel at (" + std::to_string(i % across) + ", " +
                   std::to_string(i / across) + ") does not show its entry's colour";
        }
    }
    return {};
}

} // namespace lumaq
