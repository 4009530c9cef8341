// Tests of each picture reader on small files made by the tests.
#include "BitmapWriter.h"
#include "PictureFixtures.h"
#include "engine/Exception.h"
#include "picture/PictureCapture.h"
#include "picture/PictureFile.h"
#include "picture/PngWriter.h"
#include "tests/support/TempFolder.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using gbakit::test::Bytes;
using gbakit::test::GifLayout;
using gbakit::test::PngChunk;
using gbakit::test::PngLayout;
using gbakit::test::TempFolder;

// The limits every reader gets here. PicturesLargerThanTheLimitsAreSizedButNotDecoded shows a
// picture past them keeping its size with no pixels.
constexpr lumaq::PictureLimits Grid{240, 160};

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The default name "picture" has no extension, so the format is found from the bytes. The cases
// named "damaged.BMP" and "hello.png" show where a name changes the reader or its message.
lumaq::Picture Read(const Bytes& bytes, const std::string& name = "picture") {
    return lumaq::ReadPictureData(bytes, name, Grid);
}

// Only lumaq::Exception is caught and returned as its text. A normal return gives "(nothing
// thrown)", which the tables compare like any message.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const lumaq::Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

/// A picture's expected pixels, RGBA row by row.
using Pixels = std::vector<std::uint8_t>;

// Expected pixels row by row, four bytes each in the order rgba returns: red, green, blue, alpha.
Pixels PixelsOf(int width, int height, const std::function<std::array<int, 4>(int, int)>& rgba) {
    Pixels pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const int channel : rgba(x, y))
                pixels.push_back(static_cast<std::uint8_t>(channel));
    return pixels;
}

// x up to 4 gives 200 and y up to 2 gives 200, so every channel of the 5 x 3 pictures fits a byte.
// Each pixel also gets its own red and green pair.
std::array<int, 4> Red(int x, int y) {
    return {x * 50, y * 100, 7, 255};
}

/// PNG rows of `channels` samples a pixel taken from `rgba`, in 8 or 16 bits.
std::vector<Bytes> PngRows(int width, int height, const std::vector<int>& channels, int bits,
                           const std::function<std::array<int, 4>(int, int)>& rgba) {
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x)
            for (const int channel : channels) {
                const int v = rgba(x, y)[static_cast<std::size_t>(channel)];
                if (bits == 16) {
                    row.push_back(static_cast<std::uint8_t>(v)); // v * 257: high byte v, low v
                    row.push_back(static_cast<std::uint8_t>(v));
                } else {
                    row.push_back(static_cast<std::uint8_t>(v));
                }
            }
        rows.push_back(row);
    }
    return rows;
}

/// The colours djpeg gives for `jpeg`, as RGBA with alpha 255.
Pixels DjpegPixels(const TempFolder& folder, const Bytes& jpeg) {
    const std::string path = folder.File("djpeg-input.jpg");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
    // The path is quoted for the shell. djpeg writes P6 for colour and P5 for grey, the two kinds
    // read below.
    const std::string command = "djpeg -pnm '" + path + "'";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    // An empty result makes GoodFilesGiveTheirColours fail on ASSERT_FALSE(c.expected.empty()),
    // instead of comparing against nothing.
    if (!pipe)
        return {};
    char magic[3] = {};
    int width = 0, height = 0, maxval = 0;
    if (std::fscanf(pipe.get(), "%2s %d %d %d", magic, &width, &height, &maxval) != 4)
        return {};
    // Skips the single whitespace byte that ends the header, so fread starts at the first sample.
    std::fgetc(pipe.get());
    const int channels = std::string(magic) == "P6" ? 3 : 1;
    // One byte a sample, as a header of maxval 255 means.
    Bytes samples(static_cast<std::size_t>(width * height * channels));
    if (std::fread(samples.data(), 1, samples.size(), pipe.get()) != samples.size())
        return {};
    Pixels pixels;
    for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(channels)) {
        for (int c = 0; c < 3; ++c)
            pixels.push_back(samples[at + static_cast<std::size_t>(channels == 3 ? c : 0)]);
        pixels.push_back(255);
    }
    return pixels;
}

// Drawn in RGB32 and then converted, so the grey case is Qt's own grey of the same gradient.
QImage Gradient(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 16, y * 20, 255 - x * 8));
    return image.convertToFormat(format);
}

// Four entries, a power of two as GifLayout's table needs. The first three are also used as the
// PNG palette's colours.
const std::vector<GifColorType> FourColors = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};

// The transparent index gets alpha 0 but keeps its colour.
std::array<int, 4> GifColor(int index, int transparent = -1) {
    const GifColorType& c = FourColors[static_cast<std::size_t>(index)];
    return {c.Red, c.Green, c.Blue, index == transparent ? 0 : 255};
}

// Indices 0 to 3 along diagonals: (1, 0) and (0, 1) both give 1, and (4, 0) wraps to 0.
int Diagonal(int x, int y) {
    return (x + y) % 4;
}

// Each sample is scaled to maxval by integer division. For maxval 15 and x = 1, 51 * 15 / 255 = 3,
// which a reader scaling by 255 / 15 turns back into 51. A grey file writes only the first
// channel, so rgba's alpha never reaches the file.
Bytes PlainPpm(const std::string& header, int width, int height, int maxval,
               const std::function<std::array<int, 4>(int, int)>& rgba, bool grey = false) {
    std::string text = header;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = rgba(x, y);
            for (int channel = 0; channel < (grey ? 1 : 3); ++channel)
                text += std::to_string(c[static_cast<std::size_t>(channel)] * maxval / 255) + " ";
        }
    return Text(text);
}

} // namespace

TEST(PictureReaders, GoodFilesGiveTheirColours) {
    struct Case {
        std::string name;
        Bytes file;
        int width;
        int height;
        Pixels expected;
        bool indexed = false;
        int indexBits = 0; ///< as the file stores them, where it says
    };
    // Alpha 40 + x * 50 differs in each column, so a reader that drops alpha or puts it in another
    // channel shows.
    const auto rgba = [](int x, int y) {
        return std::array<int, 4>{x * 50, y * 100, 7, 40 + x * 50};
    };
    const auto grey = [](int x, int y) {
        return std::array<int, 4>{x * 40 + y, x * 40 + y, x * 40 + y, 255 - x * 30};
    };
    // Grey and RGB files have no alpha channel, so the expected pixels of those cases are made
    // opaque.
    const auto opaque = [](auto f) {
        return [f](int x, int y) {
            auto c = f(x, y);
            c[3] = 255;
            return c;
        };
    };
    TempFolder folder;
    std::vector<Case> cases;
    cases.push_back({"PNG 8-bit RGB",
                     gbakit::test::MakePng(
                         {5, 3, PNG_COLOR_TYPE_RGB, 8, false, PngRows(5, 3, {0, 1, 2}, 8, Red)}),
                     5, 3, PixelsOf(5, 3, Red)});
    cases.push_back({"PNG 8-bit RGBA",
                     gbakit::test::MakePng({5, 3, PNG_COLOR_TYPE_RGBA, 8, false,
                                            PngRows(5, 3, {0, 1, 2, 3}, 8, rgba)}),
                     5, 3, PixelsOf(5, 3, rgba)});
    cases.push_back({"PNG 16-bit RGBA",
                     gbakit::test::MakePng({5, 3, PNG_COLOR_TYPE_RGBA, 16, false,
                                            PngRows(5, 3, {0, 1, 2, 3}, 16, rgba)}),
                     5, 3, PixelsOf(5, 3, rgba)});
    cases.push_back(
        {"PNG grey",
         gbakit::test::MakePng({5, 3, PNG_COLOR_TYPE_GRAY, 8, false, PngRows(5, 3, {0}, 8, grey)}),
         5, 3, PixelsOf(5, 3, opaque(grey))});
    // Channels {0, 3}: the grey level, then the alpha that grey(x, y) gives, each as two bytes.
    cases.push_back({"PNG 16-bit grey and alpha",
                     gbakit::test::MakePng({5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false,
                                            PngRows(5, 3, {0, 3}, 16, grey)}),
                     5, 3, PixelsOf(5, 3, grey)});
    {
        // A colour key: the pixels of exactly that colour are transparent, the others opaque.
        PngLayout rgbKey{5, 3, PNG_COLOR_TYPE_RGB, 8, false, PngRows(5, 3, {0, 1, 2}, 8, Red)};
        rgbKey.key = png_color_16{0, 50, 100, 7, 0}; // Red(1, 1)
        // Red gives every pixel its own red and green, so only (1, 1) matches the key and turns
        // transparent.
        cases.push_back({"PNG 8-bit RGB with a colour key", gbakit::test::MakePng(rgbKey), 5, 3,
                         PixelsOf(5, 3, [](int x, int y) {
                             auto c = Red(x, y);
                             c[3] = x == 1 && y == 1 ? 0 : 255;
                             return c;
                         })});
        PngLayout greyKey{5, 3, PNG_COLOR_TYPE_GRAY, 8, false, PngRows(5, 3, {0}, 8, grey)};
        greyKey.key = png_color_16{0, 0, 0, 0, 81}; // grey(2, 1)
        // grey(2, 1) is 2 * 40 + 1 = 81. The levels x * 40 + y never repeat in 5 x 3, so only that
        // pixel matches the key.
        cases.push_back({"PNG grey with a colour key", gbakit::test::MakePng(greyKey), 5, 3,
                         PixelsOf(5, 3, [&grey](int x, int y) {
                             auto c = grey(x, y);
                             c[3] = x == 2 && y == 1 ? 0 : 255;
                             return c;
                         })});
    }
    // 9 x 9 leaves pixels in every one of the seven Adam7 passes. x * y reaches 64 at most.
    cases.push_back(
        {"PNG interlaced",
         gbakit::test::MakePng({9, 9, PNG_COLOR_TYPE_RGB, 8, true,
                                PngRows(9, 9, {0, 1, 2}, 8,
                                        [](int x, int y) {
                                            return std::array<int, 4>{x * 25, y * 25, x * y, 255};
                                        })}),
         9, 9, PixelsOf(9, 9, [](int x, int y) {
             return std::array<int, 4>{x * 25, y * 25, x * y, 255};
         })});
    {
        // 4 bits an index, two pixels a byte; entry 1 half transparent.
        PngLayout palette{5, 3, PNG_COLOR_TYPE_PALETTE, 4};
        // tRNS gives alpha only to the first two entries: 255 for entry 0 and 128 for entry 1.
        // Entries 2 and 3 stay opaque.
        palette.palette = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
        palette.trns = {255, 128};
        // Five 4-bit indices fill three bytes, even x in the high nibble. The last low nibble
        // stays 0.
        for (int y = 0; y < 3; ++y) {
            Bytes row(3, 0);
            for (int x = 0; x < 5; ++x)
                row[static_cast<std::size_t>(x / 2)] |=
                    static_cast<std::uint8_t>(Diagonal(x, y) << (x % 2 ? 0 : 4));
            palette.rows.push_back(row);
        }
        cases.push_back({"PNG palette with transparency", gbakit::test::MakePng(palette), 5, 3,
                         PixelsOf(5, 3,
                                  [](int x, int y) {
                                      auto c = GifColor(Diagonal(x, y));
                                      c[3] = Diagonal(x, y) == 1 ? 128 : 255;
                                      return c;
                                  }),
                         true, 4});
    }
    // The expected colours are djpeg's output for the same bytes, so the reader must match
    // libjpeg's decoding exactly, not only closely.
    for (const auto& [name, image] :
         {std::pair{"JPEG baseline", Gradient(16, 16, QImage::Format_RGB32)},
          std::pair{"JPEG grey", Gradient(16, 16, QImage::Format_Grayscale8)}}) {
        const Bytes jpeg = gbakit::test::MakeJpeg(image, false);
        cases.push_back({name, jpeg, 16, 16, DjpegPixels(folder, jpeg)});
    }
    {
        const Bytes jpeg = gbakit::test::MakeJpeg(Gradient(16, 16, QImage::Format_RGB32), true);
        cases.push_back({"JPEG progressive", jpeg, 16, 16, DjpegPixels(folder, jpeg)});
    }
    {
        // What libjpeg only warns about leaves the pixels as they are.
        const Bytes jpeg = gbakit::test::MakeJpeg(Gradient(16, 16, QImage::Format_RGB32), false);
        const Pixels pixels = DjpegPixels(folder, jpeg);
        const std::string text(jpeg.begin(), jpeg.end());
        Bytes newer = jpeg;
        // The byte five past "JFIF\0" is the version's major number.
        newer[text.find(std::string("JFIF\0", 5)) + 5] = 2; // JFIF 2.01
        cases.push_back({"JPEG of JFIF 2.01", newer, 16, 16, pixels});
        Bytes stray = jpeg;
        const std::size_t tables = text.find("\xFF\xDB");
        // Three bytes that belong to no segment, put in front of the first FF DB marker. The
        // expected pixels stay djpeg's pixels of the unchanged file.
        stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(tables), {1, 2, 3});
        cases.push_back({"JPEG with 3 stray bytes before a marker", stray, 16, 16, pixels});
    }
    // GIFs count as indexed, but their indexBits stays 0, unlike the 4-bit PNG palette.
    cases.push_back(
        {"GIF", gbakit::test::MakeGif({5, 3, 0, 0, 5, 3, FourColors, true, 0, -1, false, Diagonal}),
         5, 3, PixelsOf(5, 3, [](int x, int y) { return GifColor(Diagonal(x, y)); }), true});
    // The table is local, with no global one, and index 2 is transparent.
    cases.push_back(
        {"GIF with a transparent colour and a local table",
         gbakit::test::MakeGif({5, 3, 0, 0, 5, 3, FourColors, false, 0, 2, false, Diagonal}), 5, 3,
         PixelsOf(5, 3, [](int x, int y) { return GifColor(Diagonal(x, y), 2); }), true});
    // Eleven rows give each of the four interlace passes, starting at rows 0, 4, 2 and 1, at least
    // one row.
    cases.push_back(
        {"GIF interlaced",
         gbakit::test::MakeGif({3, 11, 0, 0, 3, 11, FourColors, true, 0, -1, true, Diagonal}), 3,
         11, PixelsOf(3, 11, [](int x, int y) { return GifColor(Diagonal(x, y)); }), true});
    cases.push_back({"plain PPM", PlainPpm("P3\n# a comment\n5 3\n255\n", 5, 3, 255, Red), 5, 3,
                     PixelsOf(5, 3, Red)});
    {
        // A binary PPM's samples are the same bytes as an 8-bit RGB PNG row.
        Bytes p6 = Text("P6 5 3 255\n");
        for (const Bytes& row : PngRows(5, 3, {0, 1, 2}, 8, Red))
            p6.insert(p6.end(), row.begin(), row.end());
        cases.push_back({"binary PPM", p6, 5, 3, PixelsOf(5, 3, Red)});
        // 16-bit samples, high byte first. PngRows writes each level v as v * 257, which scales
        // back to v at 65535.
        Bytes p5 = Text("P5 5 3 65535\n");
        for (const Bytes& row : PngRows(5, 3, {0}, 16, grey))
            p5.insert(p5.end(), row.begin(), row.end());
        cases.push_back({"16-bit binary PGM", p5, 5, 3, PixelsOf(5, 3, opaque(grey))});
        // The smallest maxval of two bytes a sample: 0, 64 and 256 of 256.
        Bytes wide = Text("P5 3 1 256\n");
        // Two bytes a sample because maxval is above 255. 64 of 256 is 64 * 255 / 256 = 63.75,
        // expected as 64, and 256 is 255.
        wide.insert(wide.end(), {0, 0, 0, 64, 1, 0});
        cases.push_back({"binary PGM of maxval 256", wide, 3, 1, PixelsOf(3, 1, [](int x, int) {
                             const int level = std::array{0, 64, 255}[std::size_t(x)];
                             return std::array<int, 4>{level, level, level, 255};
                         })});
    }
    // Only the first channel is written, so the y put in alpha never reaches the file. Each level
    // x * 51 is written as x * 3 of 15 and read back as x * 51.
    cases.push_back({"plain PGM of 15 levels",
                     PlainPpm(
                         "P2 5 3 15 ", 5, 3, 15,
                         [](int x, int y) {
                             return std::array<int, 4>{x * 51, x * 51, x * 51, y};
                         },
                         true),
                     5, 3, PixelsOf(5, 3, [](int x, int) {
                         return std::array<int, 4>{x * 51, x * 51, x * 51, 255};
                     })});
    // 255 / 6 is 42.5: a level that does not scale exactly is rounded, not cut.
    cases.push_back(
        {"plain PGM of 7 levels", Text("P2 1 1 6 1"), 1, 1, PixelsOf(1, 1, [](int, int) {
             return std::array<int, 4>{43, 43, 43, 255};
         })});
    // A pixel is 1, which is black, where x + y is a multiple of 3.
    const auto bit = [](int x, int y) { return (x + y) % 3 == 0; };
    const auto bitPixels = PixelsOf(10, 2, [&](int x, int y) {
        const int level = bit(x, y) ? 0 : 255;
        return std::array<int, 4>{level, level, level, 255};
    });
    {
        std::string plain = "P1 10 2\n";
        Bytes packed = Text("P4 10 2\n");
        for (int y = 0; y < 2; ++y) {
            std::uint8_t bytes[2] = {};
            for (int x = 0; x < 10; ++x) {
                plain += bit(x, y) ? '1' : '0'; // no space needed between plain bits
                // Bits are packed most significant first. Ten pixels need two bytes a row, and the
                // last 6 bits of each row are padding.
                bytes[x / 8] |= static_cast<std::uint8_t>(bit(x, y) ? 0x80 >> (x % 8) : 0);
            }
            plain += '\n';
            packed.insert(packed.end(), bytes, bytes + 2);
        }
        cases.push_back({"plain PBM", Text(plain), 10, 2, bitPixels});
        cases.push_back({"binary PBM", packed, 10, 2, bitPixels});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expectation means djpeg gave nothing, which would otherwise pass as an empty
        // comparison.
        ASSERT_FALSE(c.expected.empty());
        const lumaq::Picture picture = Read(c.file);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.rgba, c.expected);
        EXPECT_TRUE(picture.warnings.empty());
        EXPECT_EQ(picture.indices.empty(), !c.indexed);
        EXPECT_EQ(picture.indexBits, c.indexBits);
        // Each pixel's palette entry, packed as R | G << 8 | B << 16 | A << 24, must equal that
        // pixel's expected RGBA.
        for (std::size_t i = 0; i < picture.indices.size(); ++i) {
            ASSERT_LT(picture.indices[i], picture.palette.size());
            const std::uint32_t entry = picture.palette[picture.indices[i]];
            EXPECT_EQ(entry,
                      static_cast<std::uint32_t>(c.expected[4 * i] | c.expected[4 * i + 1] << 8 |
                                                 c.expected[4 * i + 2] << 16) |
                          static_cast<std::uint32_t>(c.expected[4 * i + 3]) << 24)
                << "pixel " << i;
        }
    }
}

TEST(PictureReaders, GifAroundItsFirstImageLooksAsQtShowsIt) {
    struct Case {
        const char* name;
        GifLayout layout;
    };
    // A 6 x 5 screen around a 3 x 2 image placed at an offset, so some pixels lie outside the
    // image. How they look is taken from Qt, not written out here.
    const Case cases[] = {
        {"background of the global table",
         {6, 5, 2, 1, 3, 2, FourColors, true, 3, -1, false, Diagonal}},
        {"transparent colour", {6, 5, 1, 2, 3, 2, FourColors, true, 3, 1, false, Diagonal}},
        {"local table only", {6, 5, 2, 1, 3, 2, FourColors, false, 3, -1, false, Diagonal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = gbakit::test::MakeGif(c.layout);
        // Qt decodes the same bytes, converted to ARGB32 so pixel() returns unpremultiplied colour
        // with alpha.
        const QImage shown = QImage::fromData(QByteArray(reinterpret_cast<const char*>(file.data()),
                                                         static_cast<qsizetype>(file.size())),
                                              "GIF")
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(shown.isNull());
        const lumaq::Picture picture = Read(file);
        ASSERT_EQ(picture.width, shown.width());
        ASSERT_EQ(picture.height, shown.height());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb qt = shown.pixel(x, y);
                const std::uint8_t* ours = picture.rgba.data() + 4 * (y * picture.width + x);
                EXPECT_EQ(ours[3], qAlpha(qt)) << x << "," << y;
                // Where Qt shows a pixel fully transparent, only alpha is compared and the colour
                // is free.
                if (qAlpha(qt) != 0) {
                    EXPECT_EQ(ours[0], qRed(qt)) << x << "," << y;
                    EXPECT_EQ(ours[1], qGreen(qt)) << x << "," << y;
                    EXPECT_EQ(ours[2], qBlue(qt)) << x << "," << y;
                }
            }
    }
}

TEST(PictureReaders, DamagedFilesAreRefusedWithTheirReason) {
    const Bytes png = gbakit::test::MakePng(
        {5, 3, PNG_COLOR_TYPE_RGB, 8, false, PngRows(5, 3, {0, 1, 2}, 8, Red)});
    // The offset of the IDAT length field. The chunk's data starts at idat + 8, and its CRC at
    // idat + 8 + length.
    const std::size_t idat = gbakit::test::FindChunk(png, "IDAT");
    const Bytes jpeg = gbakit::test::MakeJpeg(Gradient(32, 32, QImage::Format_RGB32), false);
    const Bytes gif =
        gbakit::test::MakeGif({4, 2, 0, 0, 4, 2, FourColors, true, 0, -1, false, Diagonal});
    const auto with = [](Bytes b, const std::function<void(Bytes&)>& change) {
        change(b);
        return b;
    };
    const auto cut = [](Bytes b, std::size_t keep) {
        b.resize(keep);
        return b;
    };
    // The baseline JPEG as another process (SOF marker) and sample precision.
    const auto frameOf = [&](std::uint8_t marker, std::uint8_t precision) {
        Bytes b = jpeg;
        for (std::size_t at = 2; at + 4 < b.size(); ++at)
            if (b[at] == 0xFF && b[at + 1] == 0xC0) {
                b[at + 1] = marker;
                b[at + 4] = precision;
                break;
            }
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        std::string message; ///< a prefix for the libraries' own reasons
        std::string fileName = "picture";
    };
    // The PNG signature is 8 bytes and IHDR follows with 13 data bytes, so the IHDR CRC starts at
    // 8 + 8 + 13 = 29. cut(png, size - 12) drops exactly the 12-byte IEND chunk, and cut(png, 8)
    // keeps only the signature.
    const Case cases[] = {
        {"PNG cut in its image data", cut(png, idat + 20), "the file ends early"},
        {"PNG without its end", cut(png, png.size() - 12), "the file ends early"},
        {"PNG with damaged image data", with(png, [&](Bytes& b) { b[idat + 8 + 2] ^= 0x40; }),
         "IDAT stream error"},
        {"PNG with a bad CRC in its image data",
         with(png, [&](Bytes& b) { b[idat + 8 + gbakit::test::BigEndian32(b, idat)] ^= 1; }),
         "invalid chunk checksum"},
        {"PNG with a bad CRC in its header", with(png, [](Bytes& b) { b[29] ^= 1; }),
         "invalid chunk checksum"},
        {"PNG with a bad CRC in its end", with(png, [](Bytes& b) { b.back() ^= 1; }),
         "invalid chunk checksum"},
        {"PNG of width zero",
         with(png,
              [](Bytes& b) {
                  // A whole IHDR chunk with a correct CRC, width 0 and height 3, so only the width
                  // rule can refuse it.
                  const Bytes header = PngChunk("IHDR", {0, 0, 0, 0, 0, 0, 0, 3, 8, 2, 0, 0, 0});
                  std::copy(header.begin(), header.end(), b.begin() + 8);
              }),
         "invalid image width"},
        {"JPEG cut in half", cut(jpeg, jpeg.size() / 2), "the file ends early"},
        {"JPEG cut in its header", cut(jpeg, 40), "the file ends early"},
        {"JPEG with a marker inside its image data",
         with(jpeg,
              [](Bytes& b) {
                  // A marker pair written into the entropy-coded data, 60 bytes before the end.
                  b[b.size() - 60] = 0xFF;
                  b[b.size() - 59] = 0xD5;
              }),
         "damaged picture data ("},
        {"12-bit JPEG", frameOf(0xC1, 12), "not supported: 12-bit JPEG"},
        {"lossless JPEG", frameOf(0xC3, 8), "not supported: lossless JPEG"},
        {"GIF cut in its image data", cut(gif, gif.size() - 4), "GIF image is not complete"},
        {"GIF whose image data covers half its rows",
         with(gbakit::test::MakeGif({4, 1, 0, 0, 4, 1, FourColors, true, 0, -1, false, Diagonal}),
              [](Bytes& b) {
                  b[8] = 2;           // the screen's height
                  b[13 + 12 + 8] = 2; // the image's, after the header and the global table
              }),
         "GIF image is not complete"},
        {"GIF of height zero", with(gif, [](Bytes& b) { b[8] = 0; }),
         "the picture's size is not valid"},
        {"PPM sample above the largest value", Text("P3 1 1 255 300 0 0"),
         "a sample (300) is larger than the largest value the file declares (255)"},
        {"PPM with largest value 0", Text("P3 1 1 0 0 0 0"),
         "the file's largest sample value is not valid (0)"},
        {"PPM with largest value 65536", Text("P6 1 1 65536\n"),
         "the file's largest sample value is not valid (65536)"},
        {"PPM short of data", Text("P6 2 1 255\nabcde"), "the file ends early"},
        {"plain PPM short of data", Text("P3 2 1 255 1 2 3 4 5"), "the file ends early"},
        {"PGM of width zero", Text("P5 0 1 255\n"), "the picture's size is not valid (0 x 1)"},
        {"PPM header of letters", Text("P6 a b 255\n"), "the file's width is not a number"},
        {"bitmap without its signature",
         with(gbakit::test::MakeBitmap({6, 4, 24}), [](Bytes& b) { b[0] = 'X'; }),
         "Bitmap image is not valid", "damaged.BMP"},
        {"text named like a PNG", Text("hello"), "Unknown picture format", "hello.png"},
        {"PNG signature only", cut(png, 8), "the file ends early"},
        {"nothing at all", {}, "empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = MessageOf([&] { Read(c.file, c.fileName); });
        // Only the prefix is compared, since the libraries' own reasons may follow it. Every
        // message must also stay on one line.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(PictureReaders, GifFramesOfOddSizesCostNoMoreThanTheScreen) {
    // A 4 x 2 screen with a two-colour table and one frame of `width` x `height` at the top left,
    // whose data is a clear code and the end: the frame is declared, its pixels never given.
    const auto frame = [](int width, int height, bool interlaced) {
        // GIF89a, a 4 x 2 screen, and flags 0x80 for a global table of two entries, black and then
        // white. The background index is 0.
        Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
        // An image separator and a frame at left 0 and top 0, followed by its width and height,
        // little-endian.
        gif.insert(gif.end(), {0x2C, 0, 0, 0, 0});
        for (const int side : {width, height}) {
            gif.push_back(std::uint8_t(side & 0xFF));
            gif.push_back(std::uint8_t(side >> 8));
        }
        // 0x40 is the interlace flag of the image descriptor.
        gif.push_back(interlaced ? 0x40 : 0);
        // Codes of 3 bits: clear (4), then end (5).
        gif.insert(gif.end(), {2, 1, 4 | 5 << 3, 0, 0x3B});
        return gif;
    };
    const struct {
        const char* name;
        Bytes file;
        std::string message; ///< empty: read, every pixel the background
    } cases[] = {
        {"a frame 0 wide", frame(0, 10, false), ""},
        {"a frame 0 high", frame(10, 0, false), ""},
        {"an interlaced frame of 65535 x 65535", frame(65535, 65535, true),
         "the GIF's first frame is interlaced and far larger than the picture"},
        {"a frame of 65535 x 65535", frame(65535, 65535, false), "GIF image is not complete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.message.empty()) {
            EXPECT_EQ(MessageOf([&] { Read(c.file); }), c.message);
            continue;
        }
        const lumaq::Picture picture = Read(c.file);
        ASSERT_EQ(picture.width, 4);
        ASSERT_EQ(picture.height, 2);
        // Eight pixels of four bytes. A red of 0 in each is the black background, since the frame
        // gives no pixels.
        ASSERT_EQ(picture.rgba.size(), 4u * 4 * 2);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(picture.rgba[4 * i], 0) << i;
    }
}

TEST(PictureReaders, PicturesLargerThanTheLimitsAreSizedButNotDecoded) {
    // Each declares 5700 x 5700 pixels in a few bytes, with data that could never fill them.
    Bytes png = gbakit::test::MakePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3}}});
    // 0x16 0x44 is 5700, stored big-endian as IHDR's width and height. The chunk carries a correct
    // CRC and is copied over the 1 x 1 picture's IHDR at byte 8.
    const Bytes header = PngChunk("IHDR", {0, 0, 0x16, 0x44, 0, 0, 0x16, 0x44, 8, 2, 0, 0, 0});
    std::copy(header.begin(), header.end(), png.begin() + 8);
    Bytes jpeg = gbakit::test::MakeJpeg(Gradient(8, 8, QImage::Format_RGB32), false);
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) { // the frame header: height, then width
            // Bytes +5 and +6 are the height and +7 and +8 the width, big-endian, after the
            // marker, length and precision.
            jpeg[at + 5] = jpeg[at + 7] = 0x16;
            jpeg[at + 6] = jpeg[at + 8] = 0x44;
            break;
        }
    Bytes gif = gbakit::test::MakeGif({4, 2, 0, 0, 4, 2, FourColors, true, 0, -1, false, Diagonal});
    // The screen's width and height at bytes 6 to 9, little-endian: 0x44 then 0x16.
    gif[6] = gif[8] = 0x44;
    gif[7] = gif[9] = 0x16;
    struct Case {
        const char* name;
        Bytes file;
        int width;
        int height;
    };
    const Case cases[] = {
        {"PNG", png, 5700, 5700},
        {"JPEG", jpeg, 5700, 5700},
        {"GIF", gif, 5700, 5700},
        {"PPM", Text("P6 5700 5700 255\n"), 5700, 5700},
        {"bitmap one row too tall", gbakit::test::MakeBitmap({240, 161, 8}), 240, 161},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const lumaq::Picture picture = Read(c.file);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        // Sized but not decoded, and no indices are made either.
        EXPECT_FALSE(picture.Decoded());
        EXPECT_TRUE(picture.indices.empty());
    }
}

TEST(PictureReaders, OddPngMetadataLeavesThePixelsIntact) {
    const Bytes png = gbakit::test::MakePng(
        {5, 3, PNG_COLOR_TYPE_RGB, 8, false, PngRows(5, 3, {0, 1, 2}, 8, Red)});
    const Bytes gamma = PngChunk("gAMA", {0, 0, 0xB1, 0x8F});
    // A grey ICC profile: its header's colour space says "GRAY" in an RGB file.
    Bytes profile(132, 0);
    profile[3] = 132;
    std::memcpy(profile.data() + 16, "GRAY", 4);
    std::memcpy(profile.data() + 36, "acsp", 4);
    Bytes iccp = Text("grey");
    // The profile's name, its terminating zero and compression method 0, then the zlib-packed
    // profile.
    iccp.insert(iccp.end(), {0, 0});
    {
        uLongf size = compressBound(static_cast<uLong>(profile.size()));
        Bytes packed(size);
        compress(packed.data(), &size, profile.data(), static_cast<uLong>(profile.size()));
        iccp.insert(iccp.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    }
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;
        const char* before = "IDAT";
    };
    const Case cases[] = {
        {"a time of month 13", {PngChunk("tIME", {0x07, 0xE8, 13, 40, 25, 61, 61})}},
        {"a text chunk with a bad CRC", {PngChunk("tEXt", Text(std::string("Title\0x", 7)), 1)}},
        {"two gamma chunks", {gamma, gamma}},
        {"gamma beside sRGB", {PngChunk("sRGB", {0}), gamma}},
        {"a grey ICC profile", {PngChunk("iCCP", iccp)}},
        {"an Exif chunk that is no Exif", {PngChunk("eXIf", Text("junk"))}},
        {"a text chunk with a bad CRC after the image",
         {PngChunk("tEXt", Text(std::string("Title\0x", 7)), 1)},
         "IEND"},
        {"1001 text chunks",
         std::vector<Bytes>(1001, PngChunk("tEXt", Text(std::string("Title\0x", 7))))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each set of chunks is inserted in front of its chunk, and the pixels must equal those of
        // the untouched file.
        const lumaq::Picture picture = Read(gbakit::test::InsertChunks(png, c.before, c.chunks));
        EXPECT_EQ(picture.rgba, PixelsOf(5, 3, Red));
    }
}

/// `size` zero bytes in one zlib stream, made a piece at a time.
Bytes PackedZeros(std::size_t size) {
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const Bytes zeros(1 << 20, 0);
    Bytes packed(1 << 16);
    Bytes out;
    for (std::size_t left = size; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            // Input comes 1 MiB at a time from one buffer of zeros, while output is drained 64 KiB
            // at a time.
            const std::size_t piece = std::min(left, zeros.size());
            stream.next_in = const_cast<Bytef*>(zeros.data());
            stream.avail_in = static_cast<uInt>(piece);
            left -= piece;
        }
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        // Z_FINISH starts once the last piece has been handed in.
        deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.insert(out.end(), packed.begin(), packed.end() - stream.avail_out);
    }
    // The rest of the output is drained until deflate reports the stream's end, which may take
    // several rounds.
    for (int status = Z_OK; status != Z_STREAM_END;) {
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        status = deflate(&stream, Z_FINISH);
        out.insert(out.end(), packed.begin(), packed.end() - stream.avail_out);
    }
    deflateEnd(&stream);
    return out;
}

/// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
long StatusKilobytes(const std::string& field) {
    // Returns the last line that starts with field, or -1 when the file cannot be opened or has no
    // such line. atol skips the spaces after the name and stops at " kB".
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kilobytes = -1;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field.c_str(), field.size()) == 0)
            kilobytes = std::atol(line + field.size());
    if (status != nullptr)
        std::fclose(status);
    return kilobytes;
}

TEST(PictureReaders, CompressedPngMetadataIsNeverUnpacked) {
    const Bytes png = gbakit::test::MakePng(
        {5, 3, PNG_COLOR_TYPE_RGB, 8, false, PngRows(5, 3, {0, 1, 2}, 8, Red)});
    // 64 MiB of zeros in some 65 KB, as a text and as a colour profile: twice what the reading
    // may take.
    const Bytes zeros = PackedZeros(std::size_t(64) << 20);
    Bytes text = Text(std::string("Comment\0\0", 9));
    text.insert(text.end(), zeros.begin(), zeros.end());
    Bytes profile = Text(std::string("profile\0\0", 9));
    profile.insert(profile.end(), zeros.begin(), zeros.end());
    for (const auto& [name, chunk] : {std::pair{"zTXt", PngChunk("zTXt", text)},
                                      std::pair{"iCCP", PngChunk("iCCP", profile)}}) {
        SCOPED_TRACE(name);
        const Bytes file = gbakit::test::InsertChunks(png, "IDAT", {chunk});
        // Read in a child of its own, whose peak of memory shows what the reading took.
        const pid_t child = fork();
        if (child == 0) {
            // Resident size before, and the peak resident size after. Their difference is at least
            // what the reading added.
            const long before = StatusKilobytes("VmRSS:");
            const lumaq::Picture picture = Read(file);
            const long grown = StatusKilobytes("VmHWM:") - before;
            // _exit ends the child at once, without Google Test or Qt teardown, and its code is
            // the result. 2 means other pixels, and 3 means growth above 32 * 1024 kB, which is 32
            // MiB, half the 64 MiB unpacked.
            _exit(picture.rgba != PixelsOf(5, 3, Red) ? 2 : grown > 32 * 1024 ? 3 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2: other pixels, 3: more than 32 MiB";
    }
}

TEST(PictureReaders, BitmapIndicesPastTheColourTableAreBlackWithOneWarning) {
    for (const gbakit::test::BitmapLayout& s :
         {gbakit::test::BitmapLayout{9, 3, 8}, gbakit::test::BitmapLayout{9, 3, 4}}) {
        SCOPED_TRACE(std::to_string(s.bitCount) + " bits");
        Bytes b = gbakit::test::MakeBitmap(s);
        gbakit::test::Put32(b, 46, 3); // the table keeps its bytes, but only 3 entries count
        const lumaq::Picture picture = Read(b);
        // The palette holds only the three counted entries, yet each index keeps its value even
        // past the table.
        ASSERT_EQ(picture.palette.size(), 3u);
        int outside = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const int index = gbakit::test::PaletteIndex(x, y, s.bitCount);
                const std::size_t at = static_cast<std::size_t>(y * s.width + x);
                EXPECT_EQ(picture.indices[at], index);
                outside += index >= 3;
                const std::uint32_t expected = index < 3 ? gbakit::test::PaletteColor(index) : 0u;
                EXPECT_EQ(picture.rgba[4 * at] | picture.rgba[4 * at + 1] << 8 |
                              picture.rgba[4 * at + 2] << 16,
                          expected);
                // Pixels past the table are black and still opaque.
                EXPECT_EQ(picture.rgba[4 * at + 3], 255);
            }
        // A single warning counts every pixel outside the table, rather than one warning per
        // pixel.
        EXPECT_EQ(picture.warnings,
                  std::vector<std::string>{std::to_string(outside) +
                                           " pixels lie outside the colour table and are black"});
    }
}

TEST(PictureCapture, CellsAreColumnByColumnAndWhiteOutsideThePicture) {
    const lumaq::Picture picture = Read(PlainPpm("P3 5 3 255 ", 5, 3, 255, Red));
    auto cells = std::make_unique<std::array<std::uint32_t, lumaq::GridCells>>();
    lumaq::CapturePixels(picture, *cells);
    for (int x = 0; x < lumaq::GridWidth; ++x)
        for (int y = 0; y < lumaq::GridHeight; ++y) {
            // Inside the picture a cell is R | G << 8 | B << 16 with a top byte of 0. Outside it
            // is white, 0xFFFFFFFF.
            const std::uint32_t expected =
                x < 5 && y < 3 ? static_cast<std::uint32_t>(x * 50 | y * 100 << 8 | 7 << 16)
                               : 0xFFFFFFFFu;
            // Column by column: cell x * 160 + y.
            ASSERT_EQ((*cells)[static_cast<std::size_t>(x * 160 + y)], expected) << x << "," << y;
        }
    EXPECT_FALSE(lumaq::HasTranslucentPixels(picture));
    // Alpha 254 is already enough to count as translucent.
    const lumaq::Picture translucent =
        Read(gbakit::test::MakePng({1, 1, PNG_COLOR_TYPE_RGBA, 8, false, {{1, 2, 3, 254}}}));
    EXPECT_TRUE(lumaq::HasTranslucentPixels(translucent));
}

TEST(PngWriter, WritesTheSameBytesEachTimeThatReadBackAsThePixels) {
    Bytes rgb;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7});
    const Bytes png = lumaq::EncodePng(5, 3, rgb);
    // Two encodings of the same pixels must give the same bytes.
    EXPECT_EQ(lumaq::EncodePng(5, 3, rgb), png);
    EXPECT_EQ(Read(png).rgba, PixelsOf(5, 3, Red));
    // 45 bytes of RGB for a 5 x 4 picture, which needs 60.
    EXPECT_EQ(MessageOf([&] { lumaq::EncodePng(5, 4, rgb); }),
              "cannot encode the PNG picture (its pixels do not match its size)");
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
