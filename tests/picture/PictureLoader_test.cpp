#include "BitmapFileCheck.h"
#include "Exception.h"
#include "PictureLoader.h"
#include "TempFolder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

/// The colour the tests paint pixel (x, y) with, as 0x00BBGGRR.
std::uint32_t Pattern(int x, int y) {
    return static_cast<std::uint32_t>((x * 7) & 0xFF) | ((y * 13) & 0xFF) << 8 |
           ((x + y) & 0xFF) << 16;
}

struct BitmapLayout {
    int width;
    int height;
    int bitCount; ///< 1, 4, 8 (palette of Pattern colours by index), 16, 24 or 32
    bool topDown = false;
    bool coreHeader = false; ///< the 12-byte header of the oldest bitmaps
};

/// Colour table entry i of the paletted fixtures.
std::uint32_t PaletteColor(int i) {
    return Pattern(i * 3, i * 5);
}

int PaletteIndex(int x, int y, int bitCount) {
    return (x + 2 * y) % (1 << bitCount);
}

/// A complete uncompressed bitmap file; its expected pixels are given by `ExpectedPixel`.
Bytes MakeBitmap(const BitmapLayout& s) {
    const std::size_t headerSize = s.coreHeader ? 12 : 40;
    const std::size_t colors = s.bitCount <= 8 ? std::size_t{1} << s.bitCount : 0;
    const std::size_t table = colors * (s.coreHeader ? 3 : 4);
    const std::size_t stride = (static_cast<std::size_t>(s.width) * s.bitCount + 31) / 32 * 4;
    const std::size_t offset = 14 + headerSize + table;
    Bytes b(offset + stride * s.height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, static_cast<std::uint32_t>(headerSize));
    if (s.coreHeader) {
        Put16(b, 18, s.width);
        Put16(b, 20, s.height);
        Put16(b, 22, 1);
        Put16(b, 24, s.bitCount);
    } else {
        Put32(b, 18, s.width);
        Put32(b, 22, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height));
        Put16(b, 26, 1);
        Put16(b, 28, s.bitCount);
    }
    for (std::size_t i = 0; i < colors; ++i) {
        const std::uint32_t c = PaletteColor(static_cast<int>(i));
        const std::size_t at = 14 + headerSize + i * (s.coreHeader ? 3 : 4);
        b[at] = (c >> 16) & 0xFF; // blue, green, red
        b[at + 1] = (c >> 8) & 0xFF;
        b[at + 2] = c & 0xFF;
    }
    for (int y = 0; y < s.height; ++y) {
        const std::size_t row = offset + stride * (s.topDown ? y : s.height - 1 - y);
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t c = Pattern(x, y);
            const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, bl = (c >> 16) & 0xFF;
            switch (s.bitCount) {
            case 1:
            case 4:
            case 8: {
                const int bit = x * s.bitCount;
                const int shift = 8 - s.bitCount - bit % 8;
                b[row + bit / 8] |=
                    static_cast<std::uint8_t>(PaletteIndex(x, y, s.bitCount) << shift);
                break;
            }
            case 16: // 5-5-5
                Put16(b, row + 2 * x, (r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3));
                break;
            case 24:
                b[row + 3 * x] = bl;
                b[row + 3 * x + 1] = g;
                b[row + 3 * x + 2] = r;
                break;
            case 32:
                Put32(b, row + 4 * x, r << 16 | g << 8 | bl);
                break;
            }
        }
    }
    return b;
}

std::uint32_t ExpectedPixel(const BitmapLayout& s, int x, int y) {
    if (s.bitCount <= 8)
        return PaletteColor(PaletteIndex(x, y, s.bitCount));
    const std::uint32_t c = Pattern(x, y);
    if (s.bitCount != 16)
        return c;
    // Five bits a channel come back widened the way the reader widens them.
    auto widen = [](std::uint32_t v) { return ((v >> 3) << 3) | ((v >> 3) >> 2); };
    return widen(c & 0xFF) | widen((c >> 8) & 0xFF) << 8 | widen((c >> 16) & 0xFF) << 16;
}

/// An 8-bit RLE bitmap of the given records (palette entries i -> PaletteColor(i)).
Bytes MakeRle8(int width, int height, const Bytes& records) {
    const std::size_t offset = 14 + 40 + 256 * 4;
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, width);
    Put32(b, 22, height);
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    Put32(b, 30, 1);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = PaletteColor(i);
        b[54 + 4 * i] = (c >> 16) & 0xFF;
        b[54 + 4 * i + 1] = (c >> 8) & 0xFF;
        b[54 + 4 * i + 2] = c & 0xFF;
    }
    b.insert(b.end(), records.begin(), records.end());
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

/// Four rows of width 4: each row one run of 4 pixels of entry (row + 1), rows bottom-up.
Bytes GoodRle(bool endMarker = true) {
    Bytes r{4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 4, 4, 0, 0, 0, 1};
    if (!endMarker)
        r.resize(r.size() - 2);
    return r;
}

using gbakit::test::TempFolder;

QString Write(const TempFolder& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return QString::fromStdString(folder.File(name));
}

QString PathIn(const TempFolder& folder, const std::string& name) {
    return QString::fromStdString(folder.File(name));
}

std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const lumaq::Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

Bytes IconFile(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "ICO"));
    return Bytes(bytes.begin(), bytes.end());
}

/// A placeable Windows metafile whose box spans the given logical units at `inch` units an inch.
Bytes PlaceableMetafile(int right, int bottom, int inch) {
    Bytes b(22 + 18 + 6, 0);
    Put32(b, 0, 0x9AC6CDD7);
    Put16(b, 10, right);
    Put16(b, 12, bottom);
    Put16(b, 14, inch);
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < 20; at += 2)
        sum ^= b[at] | b[at + 1] << 8;
    Put16(b, 20, sum);
    Put16(b, 22, 1); // in memory
    Put16(b, 24, 9); // header words
    Put16(b, 26, 0x300);
    Put32(b, 28, static_cast<std::uint32_t>((b.size() - 22) / 2));
    Put16(b, 40, 3); // EOF record: size 3 words, function 0
    return b;
}

/// An enhanced metafile header whose frame is `width` x `height` hundredths of a millimetre.
Bytes EnhancedMetafile(int width, int height) {
    Bytes b(108, 0);
    Put32(b, 0, 1);
    Put32(b, 4, 108);
    Put32(b, 32, width);
    Put32(b, 36, height);
    Put32(b, 40, 0x464D4520);
    Put32(b, 44, 0x10000);
    Put32(b, 48, 108);
    return b;
}

} // namespace

TEST(BitmapFileCheck, ReadableVariantsLoadWithTheirPixels) {
    const BitmapLayout cases[] = {
        {5, 3, 24},     {5, 3, 32},    {5, 3, 16},       {5, 3, 8},
        {7, 3, 4},      {11, 3, 1},    {5, 3, 24, true}, {5, 3, 8, false, true},
        {240, 160, 24}, {160, 128, 8},
    };
    TempFolder folder;
    for (const BitmapLayout& s : cases) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " +
                     std::to_string(s.bitCount) + " bits" + (s.topDown ? ", top-down" : "") +
                     (s.coreHeader ? ", core header" : ""));
        const lumaq::LoadedPicture picture =
            lumaq::LoadPicture(Write(folder, "p.bmp", MakeBitmap(s)));
        EXPECT_EQ(picture.kind, lumaq::LoadedPicture::Kind::Bitmap);
        ASSERT_EQ(picture.width, s.width);
        ASSERT_EQ(picture.height, s.height);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                ASSERT_EQ(lumaq::PixelAt(picture, x, y), ExpectedPixel(s, x, y)) << x << "," << y;
    }
}

TEST(BitmapFileCheck, RefusesFilesThatDisagreeWithTheirHeader) {
    const Bytes good = MakeBitmap({6, 4, 24});
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"intact", [](Bytes&) {}},
        {"no BM", [](Bytes& b) { b[1] = 'X'; }},
        {"pixel data one byte short", [](Bytes& b) { b.pop_back(); }},
        {"only the headers", [](Bytes& b) { b.resize(54); }},
        {"data offset past the end",
         [](Bytes& b) { Put32(b, 10, static_cast<std::uint32_t>(b.size() + 4)); }},
        {"data offset inside the header", [](Bytes& b) { Put32(b, 10, 20); }},
        {"unknown header size", [](Bytes& b) { Put32(b, 14, 20); }},
        {"zero planes", [](Bytes& b) { Put16(b, 26, 0); }},
        {"7 bits a pixel", [](Bytes& b) { Put16(b, 28, 7); }},
        {"zero width", [](Bytes& b) { Put32(b, 18, 0); }},
        {"zero height", [](Bytes& b) { Put32(b, 22, 0); }},
        {"embedded JPEG", [](Bytes& b) { Put32(b, 30, 4); }},
        {"RLE8 on 24 bits", [](Bytes& b) { Put32(b, 30, 1); }},
        {"more colours used than 8 bits hold",
         [](Bytes& b) {
             Put16(b, 28, 8);
             Put32(b, 46, 257);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b);
        EXPECT_EQ(lumaq::IsCompleteBitmapFile(b), std::string(c.name) == "intact");
    }
}

TEST(BitmapFileCheck, RleMustDecodeInsideThePicture) {
    struct Case {
        const char* name;
        Bytes records;
        bool complete;
    };
    const Case cases[] = {
        {"four rows and an end marker", GoodRle(), true},
        {"four rows without an end marker", GoodRle(false), true},
        {"absolute run padded to a word",
         {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1},
         true},
        {"delta to the last row", {0, 2, 0, 3, 4, 9, 0, 1}, true},
        {"data stops after two rows", {4, 1, 0, 0, 4, 2, 0, 0}, false},
        {"run past the end of the row", {5, 1, 0, 1}, false},
        {"absolute run past the data", {0, 4, 1, 2}, false},
        {"pixels below the last row", {0, 2, 0, 4, 1, 1, 0, 1}, false},
        {"delta cut short", {0, 2, 1}, false},
        {"empty data", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lumaq::IsCompleteBitmapFile(MakeRle8(4, 4, c.records)), c.complete);
    }
    TempFolder folder;
    const lumaq::LoadedPicture picture =
        lumaq::LoadPicture(Write(folder, "rle.bmp", MakeRle8(4, 4, GoodRle())));
    EXPECT_EQ(lumaq::PixelAt(picture, 0, 3),
              PaletteColor(1)); // the first row stored is the bottom one
    EXPECT_EQ(lumaq::PixelAt(picture, 3, 0), PaletteColor(4));
}

TEST(PictureLoader, ReportsTheLoaderMessages) {
    TempFolder folder;
    Bytes shortBitmap = MakeBitmap({6, 4, 24});
    shortBitmap.pop_back();
    const QString damagedBitmap = Write(folder, "short.bmp", shortBitmap);
    struct Case {
        QString path;
        std::string message;
    };
    const Case cases[] = {
        {PathIn(folder, "missing.bmp"),
         "Cannot open file " + PathIn(folder, "missing.bmp").toStdString()},
        {Write(folder, "photo.png", MakeBitmap({6, 4, 24})),
         "Unknown picture file extension (.png)"},
        {Write(folder, "noextension", MakeBitmap({6, 4, 24})),
         "Unknown picture file extension (.)"},
        {damagedBitmap, "Bitmap image is not valid"},
        {Write(folder, "text.bmp", {'h', 'e', 'l', 'l', 'o'}), "Bitmap image is not valid"},
        {Write(folder, "broken.ico", {0, 0, 1, 0, 1, 0, 9}), "Icon image is not valid"},
        {Write(folder, "broken.wmf", {1, 2, 3, 4}), "Metafile is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(MessageOf([&] { lumaq::LoadPicture(c.path); }), c.message);
    }
}

TEST(PictureLoader, ExtensionIsReadWithoutRegardToCase) {
    TempFolder folder;
    for (const char* name : {"UPPER.BMP", "Mixed.BmP"}) {
        SCOPED_TRACE(name);
        const lumaq::LoadedPicture picture =
            lumaq::LoadPicture(Write(folder, name, MakeBitmap({240, 160, 24})));
        EXPECT_EQ(picture.kind, lumaq::LoadedPicture::Kind::Bitmap);
        EXPECT_EQ(picture.width, 240);
    }
}

TEST(PictureLoader, IconsAndMetafilesHaveASizeButNoPixelsToCapture) {
    TempFolder folder;
    struct Case {
        QString path;
        lumaq::LoadedPicture::Kind kind;
    };
    const Case cases[] = {
        {Write(folder, "icon.ICO", IconFile(240, 160)), lumaq::LoadedPicture::Kind::Icon},
        {Write(folder, "placeable.wmf", PlaceableMetafile(480, 320, 192)),
         lumaq::LoadedPicture::Kind::Metafile},
        {Write(folder, "enhanced.emf", EnhancedMetafile(6350, 4233)),
         lumaq::LoadedPicture::Kind::Metafile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const lumaq::LoadedPicture picture = lumaq::LoadPicture(c.path);
        EXPECT_EQ(picture.kind, c.kind);
        EXPECT_EQ(picture.width, 240);
        EXPECT_EQ(picture.height, 160);
        auto cells = std::make_unique<std::array<std::uint32_t, lumaq::GridCells>>();
        (*cells)[0] = 0x12345678;
        EXPECT_EQ(MessageOf([&] { lumaq::CapturePixels(picture, *cells); }),
                  "Can only modify an image if it contains a bitmap");
        EXPECT_THROW(lumaq::CapturePixels(picture, *cells), lumaq::EInvalidOperation);
        EXPECT_EQ((*cells)[0], 0x12345678u) << "no cell is written before the failure";
    }
}

TEST(PictureLoader, CaptureIsColumnByColumnAndWhiteOutsideASmallerPicture) {
    TempFolder folder;
    const BitmapLayout small{160, 128, 24};
    const lumaq::LoadedPicture picture =
        lumaq::LoadPicture(Write(folder, "small.bmp", MakeBitmap(small)));
    auto cells = std::make_unique<std::array<std::uint32_t, lumaq::GridCells>>();
    lumaq::CapturePixels(picture, *cells);
    for (int x = 0; x < lumaq::GridWidth; ++x)
        for (int y = 0; y < lumaq::GridHeight; ++y) {
            const std::uint32_t expected = x < 160 && y < 128 ? Pattern(x, y) : 0xFFFFFFFFu;
            ASSERT_EQ((*cells)[x * 160 + y], expected) << x << "," << y;
        }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
