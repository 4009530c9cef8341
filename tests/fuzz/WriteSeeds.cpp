// Writes the fuzz target's seed corpus into the folder named on the command line: the picture
// tests' own bitmaps, every depth, header and encoding the loader reads, and a small picture of
// every other format the readers take, with PNG text and profile chunks and GIF frames larger
// than their screen.
#include "picture/PngWriter.h"
#include "tests/picture/BitmapWriter.h"

#include <gif_lib.h>
#include <zlib.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using gbakit::test::BitmapLayout;
using gbakit::test::Bytes;

// Returns false if the file could not be opened or the write failed, so main can report any seed
// that was not written.
bool WriteSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

/// The 8 x 8 picture the other formats' seeds show, as red, green, blue bytes.
Bytes SeedPixels() {
    // 64 pixels of three bytes each, in rows of 24 bytes: red rises 32 per column (0 to 224),
    // green rises 32 per row, and blue stays at 99.
    Bytes rgb;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(x * 32), static_cast<std::uint8_t>(y * 32), 99});
    return rgb;
}

// jpeg_mem_dest has libjpeg allocate the output buffer. Its bytes are copied out, and the buffer
// is released with free after compression finishes and the state is destroyed.
Bytes Jpeg(bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes rgb = SeedPixels();
    while (info.next_scanline < info.image_height) {
        // Each row starts 8 pixels times 3 bytes, that is 24 bytes, further on.
        JSAMPROW row = rgb.data() + info.next_scanline * 24;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

/// An 8 x 8 GIF whose one frame of `width` x `height` starts at (1, 1): larger than the screen
/// when asked, so that the fuzzer starts from frames that reach past it.
Bytes Gif(bool transparent, bool interlaced, int width = 6, int height = 6) {
    Bytes out;
    int error = 0;
    // The write callback appends every block libgif emits to out, which it reaches through
    // UserData.
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* f, const GifByteType* data, int size) {
            auto* bytes = static_cast<Bytes*>(f->UserData);
            bytes->insert(bytes->end(), data, data + size);
            return size;
        },
        &error);
    const GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Asks for the GIF89a form, which the graphics control extension for transparency needs.
    EGifSetGifVersion(gif, true);
    // An 8 x 8 screen with a 4-colour global map, colour resolution 2 and background index 0.
    EGifPutScreenDesc(gif, 8, 8, 2, 0, map);
    if (transparent) {
        GraphicsControlBlock control{};
        // Index 2, the green entry of the map, is made transparent.
        control.TransparentColor = 2;
        GifByteType block[4];
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE,
                         static_cast<int>(EGifGCBToExtension(&control, block)), block);
    }
    // With the default 6 x 6 size the frame at (1, 1) ends at 7, inside the screen; a width of 40
    // reaches x = 41.
    EGifPutImageDesc(gif, 1, 1, width, height, interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        // Indices run (x + y) % 4, so every colour appears in diagonal stripes.
        for (int x = 0; x < width; ++x)
            line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
        EGifPutLine(gif, line.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

/// `png` with a chunk of `type` and `data` before its image data.
Bytes WithChunk(Bytes png, const std::string& type, const Bytes& data) {
    // The chunk is a 4-byte big-endian data length, the 4-byte type, the data and a CRC-32 over
    // type and data, which is why the first four bytes are skipped. IHDR's 25 bytes are 4 + 4 + 13
    // + 4.
    Bytes chunk;
    for (const int shift : {24, 16, 8, 0})
        chunk.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (const int shift : {24, 16, 8, 0})
        chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    // The first chunk after the header: IHDR is 8 + 25 bytes in.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

/// `text` packed with zlib, after `prefix`: a zTXt, iTXt or iCCP chunk's data.
Bytes Packed(const std::string& prefix, const std::string& text) {
    // compressBound gives the worst-case size. compress then lowers size to the length it
    // produced, and only that many bytes are kept.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    Bytes packed(size);
    compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
             static_cast<uLong>(text.size()));
    // Callers build prefixes with explicit lengths, so their NUL bytes stay in the chunk data.
    Bytes data = Text(prefix);
    data.insert(data.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    return data;
}

} // namespace

int main(int argc, char** argv) {
    // Without exactly one folder argument, prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Creates the folder and any missing parents; an existing folder is left as it is.
    std::filesystem::create_directories(folder);

    // Each layout becomes one bitmap through MakeBitmap, named plain-0 to plain-11.
    const BitmapLayout layouts[] = {
        {5, 3, 1},
        {7, 3, 4},
        {5, 3, 8},
        {5, 3, 8, false, 12},
        {5, 3, 16},
        {5, 3, 24, true},
        {5, 3, 32},
        {6, 4, 16, false, 40, {0xF800, 0x07E0, 0x001F}},
        {6, 4, 16, false, 52, {0x001F, 0x03E0, 0x7C00}},
        {6, 4, 32, false, 56, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {6, 4, 32, true, 108, {0x000000FF, 0x0000FF00, 0x00FF0000}},
        {6, 4, 24, false, 124},
    };
    // Record bytes are passed unchanged to MakeRle; GoodRle supplies the first set.
    const Bytes rleRecords[] = {
        gbakit::test::GoodRle(),
        {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1},
        {1, 5, 0, 2, 2, 1, 1, 6, 0, 1},
        {0, 1},
    };

    // &= keeps writing every seed after a failure, and the failure is reported once at the end.
    bool written = true;
    // n keeps counting across both loops, so the RLE seeds are rle-12 to rle-19 and no name
    // repeats.
    int n = 0;
    for (const BitmapLayout& layout : layouts)
        written &= WriteSeed(folder, "plain-" + std::to_string(n++) + ".bmp",
                             gbakit::test::MakeBitmap(layout));
    // Each of the four record sets is encoded at 8 and at 4 bits as a 4 x 4 picture: eight files.
    for (const int bitCount : {8, 4})
        for (const Bytes& records : rleRecords)
            written &= WriteSeed(folder, "rle-" + std::to_string(n++) + ".bmp",
                                 gbakit::test::MakeRle(bitCount, 4, 4, records));
    // One larger RLE seed, 160 x 128.
    written &= WriteSeed(folder, "rle-picture.bmp",
                         gbakit::test::MakeRle(8, 160, 128, {0, 2, 80, 64, 80, 0x57, 0, 1}));
    // The plain PNG of the seed pixels; each variant below copies it and adds one chunk straight
    // after IHDR.
    const Bytes png = lumaq::EncodePng(8, 8, SeedPixels());
    written &= WriteSeed(folder, "picture.png", png);
    // The explicit length of 10 keeps the NUL between keyword and text; a string built from the
    // pointer alone would stop at it.
    written &=
        WriteSeed(folder, "text.png", WithChunk(png, "tEXt", Text(std::string("Title\0seed", 10))));
    // 4096 repeated bytes pack into a much shorter zlib stream, so this chunk's data expands
    // greatly when read.
    written &= WriteSeed(
        folder, "packed-text.png",
        WithChunk(png, "zTXt", Packed(std::string("Comment\0\0", 9), std::string(4096, 'z'))));
    written &=
        WriteSeed(folder, "international-text.png",
                  WithChunk(png, "iTXt", Packed(std::string("Title\0\1\0en\0\0", 13), "seed")));
    // 132 zero bytes form the packed profile.
    written &= WriteSeed(
        folder, "profile.png",
        WithChunk(png, "iCCP", Packed(std::string("icc\0\0", 5), std::string(132, '\0'))));
    written &= WriteSeed(folder, "baseline.jpg", Jpeg(false));
    written &= WriteSeed(folder, "progressive.jpg", Jpeg(true));
    written &= WriteSeed(folder, "opaque.gif", Gif(false, false));
    written &= WriteSeed(folder, "transparent.gif", Gif(true, true));
    // A 40 x 3 frame at (1, 1) reaches x = 41 on an 8-pixel screen; the interlaced 3 x 40 frame
    // below reaches y = 41.
    written &= WriteSeed(folder, "wide-frame.gif", Gif(false, false, 40, 3));
    written &= WriteSeed(folder, "tall-interlaced-frame.gif", Gif(true, true, 3, 40));
    written &= WriteSeed(folder, "plain.ppm",
                         Text("P3\n# comment\n2 2 255\n1 2 3 4 5 6 7 8 9 10 11 12\n"));
    // A maximum of 65535 means two bytes per sample, so 2 x 2 samples take 8 bytes.
    written &= WriteSeed(folder, "grey.pgm", Text("P5 2 2 65535\n\1\2\3\4\5\6\7\10"));
    // P4 rows are padded to whole bytes: 9 pixels need 2 bytes per row, so 2 rows take 4 bytes.
    written &= WriteSeed(folder, "binary.pbm", Text("P4 9 2\n\xAA\x80\x55\x00"));
    // Exits with 1 if any seed failed to write.
    if (!written) {
        std::fprintf(stderr, "picture_fuzz_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
