// Tests of the window's picture loading: bitmaps, icons, metafiles and capture.
#include "BitmapWriter.h"
#include "engine/Exception.h"
#include "picture/readers/BitmapFileCheck.h"
#include "tests/support/TempFolder.h"
#include "window/PictureLoader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using gbakit::test::BitmapLayout;
using gbakit::test::Bytes;
using gbakit::test::ExpectedPixel;
using gbakit::test::GoodRle;
using gbakit::test::MakeBitmap;
using gbakit::test::MakeRle;
using gbakit::test::PaletteColor;
using gbakit::test::Pattern;
using gbakit::test::Put16;
using gbakit::test::Put32;
using gbakit::test::TempFolder;

// The temporary stream is closed at the end of its statement, so every byte is on disk before the
// path is returned. Writing a name again replaces the earlier file, which lets each test reuse one
// name for all its cases.
QString Write(const TempFolder& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return QString::fromStdString(folder.File(name));
}

// Only builds the path and writes nothing, so a loader given it finds no file there.
QString PathIn(const TempFolder& folder, const std::string& name) {
    return QString::fromStdString(folder.File(name));
}

// Only lumaq::Exception is caught and turned into its text. Any other exception still ends the
// test. A call that returns normally gives "(nothing thrown)", which the case tables compare like
// any other message.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const lumaq::Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// A solid red icon of the given size, written into memory by Qt's ICO writer. The EXPECT marks the
// test failed if Qt cannot write it, and the bytes are returned either way.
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
    // 22 bytes of placeable header, then an 18-byte metafile header, then a 6-byte end record.
    Bytes b(22 + 18 + 6, 0);
    Put32(b, 0, 0x9AC6CDD7);
    Put16(b, 10, right);
    Put16(b, 12, bottom);
    Put16(b, 14, inch);
    // The checksum is the XOR of the header's first ten little-endian 16-bit words, bytes 0 to 19.
    // It is stored in the word right after them.
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < 20; at += 2)
        sum ^= b[at] | b[at + 1] << 8;
    Put16(b, 20, sum);
    Put16(b, 22, 1); // in memory
    Put16(b, 24, 9); // header words
    Put16(b, 26, 0x300);
    // The metafile's size in 16-bit words, counted from after the placeable header: (46 - 22) / 2
    // = 12.
    Put32(b, 28, static_cast<std::uint32_t>((b.size() - 22) / 2));
    Put16(b, 40, 3); // EOF record: size 3 words, function 0
    return b;
}

/// An enhanced metafile header whose frame is `width` x `height` hundredths of a millimetre.
Bytes EnhancedMetafile(int width, int height) {
    // Record type 1 with size 108 at offset 4. The frame's right and bottom are at 32 and 36, and
    // its left and top stay zero. A signature sits at 40 and a version at 44. The file's total
    // size, again 108, is at 48, so this header is the whole file.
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
    // 40 x 20 pictures reach the top of every channel, so that each bit a reader keeps is seen.
    const BitmapLayout cases[] = {
        {5, 3, 24},
        {40, 20, 32},
        {40, 20, 16},
        {5, 3, 8},
        {7, 3, 4},
        {11, 3, 1},
        {5, 3, 24, true},
        {5, 3, 8, false, 12},
        {11, 3, 1, false, 12}, // a table of 3-byte entries, its last one used
        {240, 160, 24},
        {160, 128, 8},
        {40, 20, 16, false, 40, {0xF800, 0x07E0, 0x001F}},
        {40, 20, 16, false, 52, {0x001F, 0x03E0, 0x7C00}},
        {40, 20, 32, false, 56, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {40, 20, 32, false, 40, {0x0000000F, 0x0000FFF0, 0x00FF0000}},
        {40, 20, 32, true, 108, {0x000000FF, 0x0000FF00, 0x00FF0000}},
        {40, 20, 24, false, 52},
        {5, 3, 8, false, 56},
        {40, 20, 32, false, 124},
    };
    // One folder and one file name serve every case, so each case's file replaces the last.
    TempFolder folder;
    for (const BitmapLayout& s : cases) {
        std::ostringstream name;
        // std::hex is set after the sizes, so only the masks print in hexadecimal.
        name << s.width << "x" << s.height << " at " << s.bitCount << " bits, header "
             << s.headerSize << (s.topDown ? ", top-down" : "") << std::hex;
        if (s.masks[0] != 0)
            name << ", masks " << s.masks[0] << " " << s.masks[1] << " " << s.masks[2];
        SCOPED_TRACE(name.str());
        // The .bmp extension picks the bitmap loader.
        const lumaq::LoadedPicture picture =
            lumaq::LoadPicture(Write(folder, "p.bmp", MakeBitmap(s)));
        EXPECT_EQ(picture.kind, lumaq::LoadedPicture::Kind::Bitmap);
        ASSERT_EQ(picture.width, s.width);
        ASSERT_EQ(picture.height, s.height);
        // Every pixel is compared with what BitmapWriter says the layout encodes. A bit lost from
        // a mask, or rows read in the wrong order, shows at its coordinates. ASSERT stops at the
        // first wrong pixel.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                ASSERT_EQ(lumaq::PixelAt(picture, x, y), ExpectedPixel(s, x, y)) << x << "," << y;
    }
}

TEST(BitmapFileCheck, IndicesPastAShortColourTableReadAsBlack) {
    TempFolder folder;
    for (const BitmapLayout& s : {BitmapLayout{9, 3, 8}, BitmapLayout{9, 3, 4}}) {
        SCOPED_TRACE(std::to_string(s.bitCount) + " bits");
        Bytes b = MakeBitmap(s);
        Put32(b, 46, 3); // the table keeps its bytes, but only 3 entries count
        const lumaq::LoadedPicture picture = lumaq::LoadPicture(Write(folder, "p.bmp", b));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                // Indices 3 and above point past the three counted entries and must read as black
                // (0). The others read as their table colour.
                const int index = gbakit::test::PaletteIndex(x, y, s.bitCount);
                EXPECT_EQ(lumaq::PixelAt(picture, x, y), index < 3 ? PaletteColor(index) : 0u)
                    << x << "," << y;
            }
    }
}

TEST(BitmapFileCheck, RefusesFilesThatDisagreeWithTheirHeader) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        // Left false in every damaged case. Only the undamaged file of each table sets it.
        bool complete = false;
    };
    // A 6 x 4 24-bit file. The damage lambdas rewrite its header fields in place: 10 is the data
    // offset, 14 the info header size, 18 and 22 the width and height, 26 the planes, 28 the bits
    // a pixel, 30 the compression and 46 the colours used.
    const Bytes good = MakeBitmap({6, 4, 24});
    const Case cases[] = {
        {"intact", [](Bytes&) {}, true},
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
             // 257 colours counted against an 8-bit picture, whose indices reach only 256 entries.
             Put16(b, 28, 8);
             Put32(b, 46, 257);
         }},
    };
    // The masks of a 16-bit bit-field file, red at 54, green at 58, blue at 62.
    const Bytes fields = MakeBitmap({6, 4, 16, false, 40, {0xF800, 0x07E0, 0x001F}});
    // Each damage keeps the file's length, so only the rule on masks can refuse it. The last case
    // puts the pixel data at offset 60, inside the masks, so they no longer fit before it.
    const Case maskCases[] = {
        {"5-6-5 masks", [](Bytes&) {}, true},
        {"an empty mask", [](Bytes& b) { Put32(b, 58, 0); }},
        {"a mask with a gap", [](Bytes& b) { Put32(b, 58, 0x05E0); }},
        {"overlapping masks", [](Bytes& b) { Put32(b, 58, 0x0FE0); }},
        {"a mask above 16 bits", [](Bytes& b) { Put32(b, 54, 0x1F800); }},
        {"masks cut off by the data", [](Bytes& b) { Put32(b, 10, 60); }},
    };
    TempFolder folder;
    // Each copy is taken from its own base: the 24-bit file for the first table, the 16-bit
    // bit-field file for the mask table.
    for (const auto& [base, table] : {std::pair{&good, std::span<const Case>(cases)},
                                      std::pair{&fields, std::span<const Case>(maskCases)}})
        for (const Case& c : table) {
            SCOPED_TRACE(c.name);
            // A fresh copy for each case, so the damage of one case never reaches the next.
            Bytes b = *base;
            c.damage(b);
            // The check works on the bytes alone, without a file name or an extension.
            EXPECT_EQ(lumaq::IsCompleteBitmapFile(b), c.complete);
            // The reader takes exactly the files that the check accepts.
            EXPECT_EQ(MessageOf([&] { lumaq::LoadPicture(Write(folder, "p.bmp", b)); }),
                      c.complete ? "(nothing thrown)" : "Bitmap image is not valid");
        }
}

TEST(BitmapFileCheck, RleMustDecodeInsideThePicture) {
    struct Case {
        const char* name;
        Bytes records;
        /// The colour table entries of the 4 x 4 picture, top row first; empty: refused.
        std::string rows;
    };
    // Records are read bottom row first. In the padded case, 3 of colour 1 and an end of line give
    // the bottom row 1110. An absolute run of 1, 2, 3 with one pad byte and an end of line gives
    // 1230. Runs of 4 twos and 4 threes fill the rows above, and 0, 1 ends the bitmap. A delta (0,
    // 2, dx, dy) moves right and up, so (0, 2, 0, 3) jumps from the bottom row to the top.
    const Case cases[] = {
        {"four rows and an end marker", GoodRle(), "4444 3333 2222 1111"},
        {"four rows without an end marker", GoodRle(false), "4444 3333 2222 1111"},
        {"absolute run padded to a word",
         {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1},
         "3333 2222 1230 1110"},
        {"delta to the last row", {0, 2, 0, 3, 4, 9, 0, 1}, "9999 0000 0000 0000"},
        {"delta inside a row", {1, 5, 0, 2, 2, 1, 1, 6, 0, 1}, "0000 0000 0006 5000"},
        {"data stops after two rows", {4, 1, 0, 0, 4, 2, 0, 0}, ""},
        {"run past the end of the row", {5, 1, 0, 1}, ""},
        {"absolute run past the data", {0, 4, 1, 2}, ""},
        {"pixels below the last row", {0, 2, 0, 4, 1, 1, 0, 1}, ""},
        {"delta cut short", {0, 2, 1}, ""},
        {"empty data", {}, ""},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 4 x 4 RLE8 picture built from the given records. Its colour table gives each index the
        // colour PaletteColor returns.
        const Bytes file = MakeRle(8, 4, 4, c.records);
        // A file is accepted exactly when the case lists its rows, and the loader must refuse the
        // same files with the bitmap message.
        EXPECT_EQ(lumaq::IsCompleteBitmapFile(file), !c.rows.empty());
        if (c.rows.empty()) {
            EXPECT_EQ(MessageOf([&] { lumaq::LoadPicture(Write(folder, "rle.bmp", file)); }),
                      "Bitmap image is not valid");
            continue;
        }
        const lumaq::LoadedPicture picture = lumaq::LoadPicture(Write(folder, "rle.bmp", file));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(lumaq::PixelAt(picture, x, y), PaletteColor(c.rows[5 * y + x] - '0'))
                    << x << "," << y;
    }
}

TEST(PictureLoader, PixelsThatRleDataSkipsAreColourZeroOnEveryLoad) {
    // The only pixels set: a run of byte 0x57 in the bottom row, from `from`, `count` long.
    struct Case {
        const char* name;
        Bytes records;
        int from;
        int count;
    };
    const Case cases[] = {
        {"only an end of bitmap", {0, 1}, 0, 0},
        {"a delta over half a row", {0, 2, 120, 0, 120, 0x57, 0, 1}, 120, 120},
        {"end of line after 10 pixels", {10, 0x57, 0, 0, 0, 1}, 0, 10},
    };
    TempFolder folder;
    const QString other = Write(folder, "other.bmp", MakeBitmap({240, 160, 24}));
    for (const int bitCount : {8, 4})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in RLE" + std::to_string(bitCount));
            const QString path = Write(folder, "rle.bmp", MakeRle(bitCount, 240, 160, c.records));
            const auto expected = [&](int x, int y) {
                // RLE data starts at the bottom row, which is row 159 of the 160 counted from the
                // top. Pixels that no record writes must hold entry 0.
                if (y != 159 || x < c.from || x >= c.from + c.count)
                    return PaletteColor(0);
                const bool high = (x - c.from) % 2 == 0;
                // In RLE4 a run repeats its byte's two nibbles, high first, so 0x57 gives 5, 7, 5,
                // 7 from the run's start.
                return PaletteColor(bitCount == 8 ? 0x57 : high ? 5 : 7);
            };
            // Another picture in between leaves memory that a reader could show again.
            for (int load = 0; load < 2; ++load) {
                const lumaq::LoadedPicture picture = lumaq::LoadPicture(path);
                for (int y = 0; y < 160; ++y)
                    for (int x = 0; x < 240; ++x)
                        ASSERT_EQ(lumaq::PixelAt(picture, x, y), expected(x, y))
                            << x << "," << y << ", load " << load;
                // Loading the 24-bit picture after each check fills memory with other pixels
                // before the RLE file is loaded again.
                lumaq::LoadPicture(other);
            }
        }
}

TEST(PictureLoader, BitmapsLargerThanAnyModeKeepTheirSizeButAreNotDecoded) {
    struct Case {
        const char* name;
        Bytes file;
    };
    // 5700 x 5700 pixels in a little over 1 KB: a delta record skips up to 255 rows.
    Bytes skips;
    // 5700 / 228 = 25 deltas of 228 rows each, four bytes a delta. Together they reach exactly the
    // row past the top, where the end marker follows.
    for (int row = 0; row < 5700; row += 228)
        skips.insert(skips.end(), {0, 2, 0, 228});
    skips.insert(skips.end(), {0, 1});
    const Case cases[] = {
        {"5700 x 5700 RLE8", MakeRle(8, 5700, 5700, skips)},
        {"241 x 160", MakeBitmap({241, 160, 24})},
        {"240 x 161", MakeBitmap({240, 161, 8})},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Width and height are read back from the header's two low bytes, 18-19 and 22-23. Every
        // size here is below 65536.
        const lumaq::LoadedPicture picture = lumaq::LoadPicture(Write(folder, "big.bmp", c.file));
        const Bytes& b = c.file;
        EXPECT_EQ(picture.kind, lumaq::LoadedPicture::Kind::Bitmap);
        EXPECT_EQ(picture.width, static_cast<int>(b[18] | b[19] << 8));
        EXPECT_EQ(picture.height, static_cast<int>(b[22] | b[23] << 8));
        // A null image means the size is kept but no pixels are decoded. 241 x 160 and 240 x 161
        // each exceed 240 x 160 by one in a single direction.
        EXPECT_TRUE(picture.image.isNull());
    }
    // However large the declared picture, a damaged file is still refused as one.
    Bytes cut = skips;
    // Dropping the last six bytes removes the end marker and the last delta. The deltas then stop
    // at 24 x 228 = 5472 rows, and the data ends before the picture does.
    cut.resize(cut.size() - 6);
    EXPECT_EQ(MessageOf([&] {
                  lumaq::LoadPicture(Write(folder, "cut.bmp", MakeRle(8, 5700, 5700, cut)));
              }),
              "Bitmap image is not valid");
}

TEST(PictureLoader, ReportsTheLoaderMessages) {
    TempFolder folder;
    Bytes shortBitmap = MakeBitmap({6, 4, 24});
    shortBitmap.pop_back();
    // One byte short of its pixel data, as the bitmap check refuses.
    const QString damagedBitmap = Write(folder, "short.bmp", shortBitmap);
    struct Case {
        QString path;
        std::string message;
    };
    // The extension picks the loader, so a bitmap named .png is refused for its extension whatever
    // its bytes. A name without an extension reports it as "(.)".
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
    // Both names differ from ".bmp" only in case, and each must load as a bitmap 240 wide.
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
        // 480 units at 192 an inch are 2.5 inches, and 6350 hundredths of a millimetre are 63.5
        // mm, also 2.5 inches. Both are expected as 240 pixels, which is 96 an inch. The icon
        // keeps its own 240 x 160.
        EXPECT_EQ(picture.width, 240);
        EXPECT_EQ(picture.height, 160);
        auto cells = std::make_unique<std::array<std::uint32_t, lumaq::GridCells>>();
        (*cells)[0] = 0x12345678;
        // Icons and metafiles are refused with the same message and the same exception type. The
        // first cell keeps its marker value, which shows the refusal comes before any write.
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
            // Cell x * 160 + y: each column of 160 cells is stored whole before the next one
            // starts. Outside the 160 x 128 picture every cell is white, 0xFFFFFFFF.
            const std::uint32_t expected = x < 160 && y < 128 ? Pattern(x, y) : 0xFFFFFFFFu;
            ASSERT_EQ((*cells)[x * 160 + y], expected) << x << "," << y;
        }
}

int main(int argc, char** argv) {
    // Qt's offscreen platform lets the image code run without a display. The application object is
    // made before any test runs, so Qt's image plugins are ready when the tests call them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
