// PNG, GIF and JPEG files written by the picture tests themselves, and PNG chunks to tamper with.
#pragma once

#include "BitmapWriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace gbakit::test {

struct PngLayout {
    int width;
    int height;
    int colorType; ///< PNG_COLOR_TYPE_*
    int bitDepth;
    bool interlaced = false;
    /// Samples of each row as the file stores them (16-bit ones high byte first).
    std::vector<Bytes> rows{};
    std::vector<png_color> palette{};
    Bytes trns{}; ///< alpha of palette entries
    /// The one transparent colour of a grey or RGB picture (a tRNS chunk of that colour).
    std::optional<png_color_16> key{};
};

inline Bytes MakePng(const PngLayout& layout) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.trns.empty())
        png_set_tRNS(png, info, layout.trns.data(), static_cast<int>(layout.trns.size()), nullptr);
    if (layout.key)
        png_set_tRNS(png, info, nullptr, 0, &*layout.key);
    std::vector<png_bytep> rows;
    for (const Bytes& row : layout.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::uint32_t BigEndian32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

/// A PNG chunk with its length and CRC; `crcDelta` spoils the CRC when not 0.
inline Bytes PngChunk(const std::string& type, const Bytes& data, std::uint32_t crcDelta = 0) {
    Bytes chunk;
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<std::uint8_t>(length >> (24 - 8 * i)));
    for (const char c : type)
        chunk.push_back(static_cast<std::uint8_t>(c));
    chunk.insert(chunk.end(), data.begin(), data.end());
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(4 + data.size())));
    crc += crcDelta;
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
    return chunk;
}

/// Where the chunk `type` begins (its length field), or the file's size.
inline std::size_t FindChunk(const Bytes& png, const std::string& type) {
    for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + BigEndian32(png, at))
        if (std::memcmp(png.data() + at + 4, type.data(), 4) == 0)
            return at;
    return png.size();
}

/// `png` with `chunks` inserted in front of the chunk `before`.
inline Bytes InsertChunks(Bytes png, const std::string& before, const std::vector<Bytes>& chunks) {
    auto at = png.begin() + static_cast<std::ptrdiff_t>(FindChunk(png, before));
    for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk)
        at = png.insert(at, chunk->begin(), chunk->end());
    return png;
}

struct GifLayout {
    int screenWidth;
    int screenHeight;
    int left;
    int top;
    int width;
    int height;
    std::vector<GifColorType> colors; ///< 2, 4, 8 ... entries
    bool globalTable = true;
    int background = 0;
    int transparent = -1;
    bool interlaced = false;
    /// Index of pixel (x, y) of the image; rows in picture order.
    int (*index)(int x, int y) = nullptr;
};

inline Bytes MakeGif(const GifLayout& g) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* f, const GifByteType* data, int size) {
            auto* bytes = static_cast<Bytes*>(f->UserData);
            bytes->insert(bytes->end(), data, data + size);
            return size;
        },
        &error);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(g.colors.size()), g.colors.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, g.screenWidth, g.screenHeight, 8, g.background,
                      g.globalTable ? map : nullptr);
    if (g.transparent >= 0) {
        GraphicsControlBlock control{};
        control.TransparentColor = g.transparent;
        GifByteType block[4];
        const std::size_t length = EGifGCBToExtension(&control, block);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block);
    }
    EGifPutImageDesc(gif, g.left, g.top, g.width, g.height, g.interlaced,
                     g.globalTable ? nullptr : map);
    std::vector<int> order;
    if (g.interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < g.height; y += step)
                order.push_back(y);
    } else {
        for (int y = 0; y < g.height; ++y)
            order.push_back(y);
    }
    for (const int y : order) {
        std::vector<GifPixelType> line;
        for (int x = 0; x < g.width; ++x)
            line.push_back(static_cast<GifPixelType>(g.index(x, y)));
        EGifPutLine(gif, line.data(), g.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

/// A JPEG of `image` written by Qt, baseline or progressive, at quality 90.
inline Bytes MakeJpeg(const QImage& image, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace gbakit::test
