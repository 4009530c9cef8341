// The first frame of a GIF file through giflib, with its palette.
#include "picture/readers/GifReader.h"

#include "picture/readers/GifFileCheck.h"
#include "picture/readers/ReaderSupport.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace lumaq {
namespace {

// Thrown for a file cut short, for a trailer before any image, and for the giflib errors `Refuse`
// treats as a short read.
constexpr const char* Incomplete = "GIF image is not complete";

// Pixels of an interlaced first frame that reaches below the screen, all decoded: some 50 ms.
constexpr std::int64_t LargestInterlacedGifFrame = 16 * 1024 * 1024;

// The bytes giflib reads through `ReadBytes`, and the count already handed out; `at` stays within
// the file.
struct Source {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

// giflib's input callback copies at most what is left. With 5 bytes left and 10 wanted it gives 5,
// and giflib reports the short read; a negative request gives 0.
int ReadBytes(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(wanted, 0)), source->file.size() - source->at);
    std::memcpy(into, source->file.data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Errors of data that stops short or is defective all become the incomplete message. Others carry
// giflib's own text, or that message when giflib has none.
[[noreturn]] void Refuse(int error) {
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON ||
        error == D_GIF_ERR_IMAGE_DEFECT || error == D_GIF_ERR_DATA_TOO_BIG)
        throw Exception(Incomplete);
    const char* reason = GifErrorString(error);
    throw Exception(reason ? reason : Incomplete);
}

// Moves past extensions up to the first image, keeping the transparent index of the graphic
// control that belongs to it.
int ReadUpToFirstImage(GifFileType* gif) {
    // Each graphic control met replaces the previous value, so the last one before the image
    // counts.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            Refuse(gif->Error);
        // The descriptor itself is left for the caller's `DGifGetImageDesc`.
        if (record == IMAGE_DESC_RECORD_TYPE)
            return transparent;
        if (record != EXTENSION_RECORD_TYPE)
            throw Exception(Incomplete); // the trailer before any image
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            Refuse(gif->Error);
        // block[0] is the sub-block's length and the control's bytes follow it; a control that
        // does not parse leaves the earlier index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
        }
        // The rest of the extension's sub-blocks are read so that the next record type starts at a
        // block.
        while (block != nullptr)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                Refuse(gif->Error);
    }
}

// The rows of an interlaced image in the order they are stored.
std::vector<int> RowOrder(int height, bool interlaced) {
    // Interlaced rows come in four passes; for height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7,
    // 9.
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    constexpr int Start[] = {0, 4, 2, 1};
    constexpr int Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = Start[pass]; y < height; y += Step[pass])
            rows.push_back(y);
    return rows;
}

} // namespace

// The block check runs before giflib, so data that stops early is refused instead of drawn. Too
// large a screen returns the sized picture without pixels, after giflib has read only the screen's
// header.
Picture ReadGif(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (!IsCompleteGifFile(file))
        throw Exception(Incomplete);
    Source source{file};
    int error = 0;
    const GifFile gif(DGifOpen(&source, ReadBytes, &error));
    if (!gif)
        Refuse(error);
    Picture picture = SizedPicture(gif->SWidth, gif->SHeight);
    if (!Fits(picture, limits))
        return picture;

    const int transparent = ReadUpToFirstImage(gif.get());
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        Refuse(gif->Error);
    const GifImageDesc& image = gif->Image;
    // A local colour table takes the place of the global one.
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (map == nullptr)
        throw Exception("the GIF image has no colour table");
    for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        // A transparent index past the table gives no entry alpha 0.
        picture.palette.push_back(PaletteEntry(c.Red, c.Green, c.Blue, i == transparent ? 0 : 255));
    }

    // Around the image: see the header's contract.
    std::optional<int> fillIndex;
    std::uint32_t fill = PaletteEntry(0, 0, 0);
    // The fill has an index only when it is an entry of the image's palette: the transparent one,
    // or the global background when the image uses the global table.
    if (transparent >= 0 && transparent < map->ColorCount) {
        fillIndex = transparent;
        fill = PaletteEntry(0, 0, 0, 0);
    } else if (gif->SColorMap != nullptr && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
        fill = PaletteEntry(c.Red, c.Green, c.Blue);
        if (map == gif->SColorMap)
            fillIndex = gif->SBackGroundColor;
    }

    const int width = std::max(image.Width, 0);
    // At least one element, so `line.data()` points into storage even for a frame of zero width.
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(width, 1)));
    picture.rgba.resize(PixelCount(picture) * 4);
    for (std::size_t i = 0; i < PixelCount(picture); ++i)
        PutEntry(picture.rgba.data() + 4 * i, fill);
    picture.indices.assign(PixelCount(picture), static_cast<std::uint8_t>(fillIndex.value_or(0)));
    // A frame covering the whole screen gives every pixel an index of its own.
    const bool covered = image.Left <= 0 && image.Top <= 0 && image.Left + width >= picture.width &&
                         image.Top + image.Height >= picture.height;

    // An interlaced frame's rows come in four passes, so the rows below the screen cannot be
    // skipped: a huge frame of a few bytes would take seconds of decoding that nobody sees.
    const bool belowScreen = image.Top + image.Height > picture.height;
    if (image.Interlace && belowScreen &&
        std::int64_t(width) * image.Height > LargestInterlacedGifFrame)
        throw Exception("the GIF's first frame is interlaced and far larger than the picture");
    // A frame without pixels draws nothing.
    const int height = width == 0 ? 0 : image.Height;
    for (const int y : RowOrder(height, image.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), width) == GIF_ERROR)
            Refuse(gif->Error);
        const int row = image.Top + y;
        // Stored rows of a plain frame go downwards, so the first one below the screen ends the
        // reading; an interlaced pass still returns to higher rows.
        if (row >= picture.height && !image.Interlace)
            break; // the rows below the screen are never shown
        if (row < 0 || row >= picture.height)
            continue;
        for (int x = 0; x < width; ++x) {
            const int column = image.Left + x;
            if (column < 0 || column >= picture.width)
                continue;
            const GifPixelType index = line[static_cast<std::size_t>(x)];
            // The palette holds exactly the table's `ColorCount` entries.
            if (index >= picture.palette.size())
                throw Exception("a pixel's colour index lies past the colour table");
            const std::size_t at = static_cast<std::size_t>(row) * picture.width + column;
            picture.indices[at] = index;
            PutEntry(picture.rgba.data() + 4 * at, picture.palette[index]);
        }
    }
    // Some pixels took a fill colour that their indices, all 0 there, would not give, so the
    // indices cannot describe the picture.
    if (!covered && !fillIndex) {
        picture.indices.clear();
        picture.palette.clear();
    }
    return picture;
}

} // namespace lumaq
