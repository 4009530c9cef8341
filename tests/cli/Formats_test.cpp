// lumaqc's forms for today's toolchain and the GBA's tiles, as the command line reaches them: the
// files each run writes and names, the compressed binary's layout, and every combination that is
// refused before anything is written. The forms' contents are tested with the engine.
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::RunResult;
using gbakit::test::WriteFile;

// Each test starts from pic.png and odd.png in a fresh folder; pictures records those names so
// that Written() can tell what a run added.
class Formats : public ::testing::Test {
protected:
    void SetUp() override {
        // Few colours in blocks of 8: Mode 4 takes it, and its tiles repeat.
        QImage picture(240, 160, QImage::Format_RGB32);
        // Red steps every 40 columns (six values, 0 to 200), green every 32 rows (five values, 0
        // to 200), and blue is 0 or 90 in diagonal stripes 8 pixels wide: at most 60 colours,
        // within Mode 4's 256.
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x)
                picture.setPixel(x, y, qRgb((x / 40) * 40, (y / 32) * 50, ((x + y) / 8 % 2) * 90));
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("pic.png"))));
        // odd.png is the 100x50 top-left corner of the same picture; neither side is a multiple of
        // 8, so tile runs refuse it.
        ASSERT_TRUE(
            picture.copy(0, 0, 100, 50).save(QString::fromStdString(folder.File("odd.png"))));
        // Taken after both pictures are saved, so the set holds exactly the inputs and nothing a
        // run writes.
        pictures = FolderNames(folder.path());
    }

    // Every relative output name is expected in the fixture's folder, where Written() looks for
    // it.
    RunResult Run(const std::vector<std::string>& arguments) {
        return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
    }

    /// The files a run left beside the pictures; removes them.
    std::set<std::string> Written() {
        std::set<std::string> written;
        for (const std::string& name : FolderNames(folder.path()))
            if (!pictures.count(name)) {
                written.insert(name);
                fs::remove_all(folder / name);
            }
        return written;
    }

    gbakit::test::TempFolder folder;
    std::set<std::string> pictures;
};

// Each case lists every file expected; Written() compares the whole set, so an extra output fails
// as well. Without -o the names come from the input's stem (pic.c, pic.img.bin); with -o t.bin,
// tiles write t.img.bin, t.map.bin and t.pal.bin.
TEST_F(Formats, EachFormAndLayoutWritesItsFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::set<std::string> files;
    };
    const std::vector<Case> cases = {
        {"GNU assembler from the extension, with its header",
         {"-H", "-o", "t.s", "pic.png"},
         {"t.s", "t.h"}},
        {"C with a header, compressed",
         {"-f", "c", "-H", "-z", "auto", "pic.png"},
         {"pic.c", "pic.h"}},
        {"tiles as binary: tiles, map, palette",
         {"-t", "4", "-o", "t.bin", "pic.png"},
         {"t.img.bin", "t.map.bin", "t.pal.bin"}},
        {"tiles without a map as binary, beside the input",
         {"-t", "8", "--map", "none", "-f", "bin", "pic.png"},
         {"pic.img.bin", "pic.pal.bin"}},
        {"a sprite sheet as C with a header and a preview",
         {"-t", "8", "--sprite", "16x16", "-f", "c", "-H", "--preview", "p.png", "pic.png"},
         {"pic.c", "pic.h", "p.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = Run(c.arguments);
        // A successful run must also be silent on the error stream.
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Written(), c.files);
    }
}

// Mode 4 at 240x160 is one byte a pixel, 240 * 160 = 38400 unpacked bytes, and its 256 two-byte
// colours make 512 bytes; the compression defines hold the BIOS type byte in decimal, 16 for LZ77,
// 48 for RL and 0 for none.
TEST_F(Formats, TheHeaderNamesTheArraysAndTheirSizes) {
    ASSERT_EQ(Run({"-m", "4", "-f", "s", "-H", "-z", "lz77", "-n", "title", "pic.png"}).exitCode,
              0);
    // Each fragment must appear somewhere in pic.h; the two alias lines end in \n, so each must be
    // a whole define and not a prefix of a longer one.
    const std::string header = ReadFile(folder / "pic.h");
    for (const char* line :
         {"#define titleMode 4", "#define titleWidth 240", "#define titleHeight 160",
          "#define titleBitmapCompression 16", "#define titleBitmapUnpackedLen 38400",
          "#define titlePalLen 512", "extern const unsigned short titlePal[256];",
          "extern const unsigned int titleBitmap[",
          // The name of earlier releases still reaches the palette.
          "#define titlePalette titlePal\n", "#define titlePaletteLen titlePalLen\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
    // Each choice reruns into pic.h and overwrites it, so each search reads only that run's
    // header.
    for (const auto& [choice, type] : {std::pair{"rl", 48}, std::pair{"none", 0}}) {
        SCOPED_TRACE(choice);
        ASSERT_EQ(Run({"-f", "c", "-H", "-z", choice, "-n", "title", "pic.png"}).exitCode, 0);
        EXPECT_NE(ReadFile(folder / "pic.h")
                      .find("#define titleBitmapCompression " + std::to_string(type) + "\n"),
                  std::string::npos);
    }
    // 240 pixels are 30 tiles across, yet with the default layout the header must give a map width
    // of 32.
    ASSERT_EQ(Run({"-t", "4", "-f", "s", "-H", "-n", "bg", "pic.png"}).exitCode, 0);
    const std::string tiles = ReadFile(folder / "pic.h");
    for (const char* symbol :
         {"bgTiles", "bgMap", "bgPal", "#define bgBitsPerPixel 4", "#define bgMapWidth 32"})
        EXPECT_NE(tiles.find(symbol), std::string::npos) << symbol;
}

// Within the 80x64 area, x/40 takes 0 or 1, y/32 takes 0 or 1, and the stripes are 0 or 90: 2 * 2
// * 2 = 8 colours.
TEST_F(Formats, AFlatMapOfEveryTileFromAnOffsetInAForcedBank) {
    // A part of 8 colours, which one bank holds.
    const RunResult run =
        Run({"pic.png", "-t", "4", "--area", "0,0,80,64", "--map-layout", "flat", "--reduce",
             "none", "--tile-offset", "128", "--map-bank", "3", "-o", "f.bin"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 10x8 tiles, every one kept: 80 entries row by row, tile 128 + n in bank 3.
    const std::string map = ReadFile(folder / "f.map.bin");
    // The flat layout writes one two-byte entry per tile: 10x8 = 80 entries, 160 bytes.
    ASSERT_EQ(map.size(), 2u * 10 * 8);
    // Samples every seventh entry (0, 7, up to 77), read little-endian: bank 3 sits in the top
    // four bits, 3 << 12 = 0x3000, or'ed with tile 128 + n; for n = 7 that is 0x3000 | 135 =
    // 0x3087.
    for (std::size_t n = 0; n < 80; n += 7) {
        SCOPED_TRACE(n);
        EXPECT_EQ(static_cast<unsigned char>(map[2 * n]) |
                      static_cast<unsigned char>(map[2 * n + 1]) << 8,
                  int(0x3000 | (128 + n)));
    }
    // With --reduce none every tile is written, duplicates too: 80 tiles of 8x8 at 4 bits a pixel,
    // 32 bytes each, 2560 bytes.
    EXPECT_EQ(ReadFile(folder / "f.img.bin").size(), 32u * 80);
}

TEST_F(Formats, ACompressedMode4BinaryIsThePaletteAndThenTheStream) {
    ASSERT_EQ(Run({"-m", "4", "-o", "plain.bin", "pic.png"}).exitCode, 0);
    // The uncompressed reference, whose first 512 bytes are the palette every packed file must
    // begin with.
    const std::string plain = ReadFile(folder / "plain.bin");
    for (const auto& [choice, type] : {std::pair{"lz77", 0x10}, {"rl", 0x30}}) {
        SCOPED_TRACE(choice);
        ASSERT_EQ(Run({"-m", "4", "-z", choice, "-o", "packed.bin", "pic.png"}).exitCode, 0);
        const std::string packed = ReadFile(folder / "packed.bin");
        // 516 bytes cover the palette and the four header bytes read below, so the indices up to
        // 515 exist.
        ASSERT_GT(packed.size(), 516u);
        EXPECT_TRUE(packed.substr(0, 512) == plain.substr(0, 512));
        // Byte 512 opens the stream with its type; the next three bytes hold the unpacked size
        // little-endian, 38400 = 0x009600, read as 00 96 00.
        EXPECT_EQ(static_cast<unsigned char>(packed[512]), type);
        // The unpacked size: the 38,400 bytes of the Mode 4 bitmap.
        EXPECT_EQ(static_cast<unsigned char>(packed[513]) |
                      static_cast<unsigned char>(packed[514]) << 8 |
                      static_cast<unsigned char>(packed[515]) << 16,
                  38400);
        // The stream after the palette must fill a whole number of four-byte words.
        EXPECT_EQ((packed.size() - 512) % 4, 0u);
        // Packing must pay off on this repetitive picture: the palette plus the stream is smaller
        // than the plain file.
        EXPECT_LT(packed.size(), plain.size());
    }
}

// odd.png fails with status 1 and one line naming it, while pic.png, given in the same run, is
// still written in full to out/.
TEST_F(Formats, PicturesThatTilesCannotTakeFailInOneLine) {
    const RunResult run = Run({"-t", "4", "-f", "bin", "-o", "out/", "odd.png", "pic.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "lumaqc: odd.png: the picture is 100x50; tiles need a width and a height that "
              "are multiples of 8, at most 1024x1024\n");
    // out/ holds only pic's three files: nothing of odd.png was left behind.
    EXPECT_EQ(FolderNames(folder / "out"),
              (std::set<std::string>{"pic.img.bin", "pic.map.bin", "pic.pal.bin"}));
}

// The lowest and highest accepted values: 255 and 15 are the last palette offsets for 8bpp and
// 4bpp, and -16 and 16 the ends of --brightness; one step beyond each is refused among the usage
// errors below.
TEST_F(Formats, TheEndsOfEachRangeAreTaken) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-t", "8", "--palette-offset", "255", "-f", "c", "pic.png"},
          {"-t", "4", "--palette-offset", "15", "-f", "c", "pic.png"},
          {"-b", "-16", "-f", "c", "pic.png"},
          {"-b", "16", "-f", "c", "pic.png"}}) {
        // Joins arguments 1 to 3 into a label, so a failing case names its flag and value.
        SCOPED_TRACE(arguments[1] + " " + arguments[2] + " " + arguments[3]);
        const RunResult run = Run(arguments);
        // Whatever the picture makes of it, the value itself is no usage error.
        EXPECT_NE(run.exitCode, 2) << run.err;
        EXPECT_EQ(run.err.find("invalid value"), std::string::npos) << run.err;
    }
}

TEST_F(Formats, FullyTransparentPixelsAreIndexZeroInTiles) {
    // One 8x8 tile: red, green, and on the diagonal fully transparent pixels. The top-left one,
    // whose colour is the transparent one, hides black; the others hide blue.
    const auto colourAt = [](int x, int y) {
        return x == 0 && y == 0 ? qRgba(0, 0, 0, 0)
               : x == y         ? qRgba(0, 0, 255, 0)
               : x < y          ? qRgb(255, 0, 0)
                                : qRgb(0, 255, 0);
    };
    // ARGB32 keeps the alpha channel, so the diagonal is saved as fully transparent.
    QImage direct(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            direct.setPixel(x, y, colourAt(x, y));
    ASSERT_TRUE(direct.save(QString::fromStdString(folder.File("direct.png"))));
    // A palette whose entry 0 is opaque black and whose entry 3 is the same black, fully
    // transparent, on the diagonal.
    QImage paletted(8, 8, QImage::Format_Indexed8);
    // Entries 0 and 3 are the same black apart from alpha; only entry 3, used on the diagonal, is
    // transparent, and no pixel uses entry 0.
    paletted.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgba(0, 0, 0, 0)});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            paletted.setPixel(x, y, x == y ? 3 : x < y ? 1 : 2);
    ASSERT_TRUE(paletted.save(QString::fromStdString(folder.File("paletted.png"))));
    // Full blue in the GBA's 15-bit colour, five bits a channel with red lowest: 31 << 10 =
    // 0x7C00.
    constexpr std::uint16_t Blue = 0x7C00;
    for (const char* name : {"direct.png", "paletted.png"}) {
        SCOPED_TRACE(name);
        const RunResult run = Run({"-t", "4", "--map", "none", "-o", "t.bin", name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string tiles = ReadFile(folder / "t.img.bin");
        // One 8x8 tile at 4 bits a pixel is 32 bytes.
        ASSERT_EQ(tiles.size(), 32u);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Four bytes a row, two pixels a byte, even x in the low nibble: pixel (3,2) is
                // byte 2 * 4 + 1 = 9, high nibble.
                const int index =
                    (static_cast<unsigned char>(tiles[y * 4 + x / 2]) >> (x % 2 * 4)) & 15;
                // Index 0 falls exactly on the diagonal: every transparent pixel, whatever colour
                // it hides, and no opaque one.
                EXPECT_EQ(index == 0, x == y) << x << "," << y;
            }
        // The hidden blue takes no entry.
        const std::string palette =
            std::string(name) == "direct.png" ? ReadFile(folder / "t.pal.bin") : "";
        // Starts at byte 2, skipping entry 0, the index the transparent pixels take.
        for (std::size_t i = 2; i + 1 < palette.size(); i += 2)
            EXPECT_NE(static_cast<unsigned char>(palette[i]) |
                          static_cast<unsigned char>(palette[i + 1]) << 8,
                      Blue)
                << "entry " << i / 2;
        // Both pictures write the same names; removing them means the next pass reads only what
        // its own run wrote.
        fs::remove(folder / "t.img.bin");
        fs::remove(folder / "t.pal.bin");
    }
}

TEST_F(Formats, APalettePictureShowsAsItsColoursWhateverItsIndices) {
    // Entry 16 and beyond cannot be a 4bpp tile's index as they are; with the colours indexed
    // anew (the file's indices keep their low four bits otherwise), the tile still shows them.
    QList<QRgb> table;
    // 20 entries, so indices 16 to 19 exist; pixels where x + y is divisible by 3 take 16 + x % 4,
    // the rest (x + y) % 4. For example (0,0) takes 16, (2,1) takes 18 and (1,0) takes 1.
    for (int i = 0; i < 20; ++i)
        table.push_back(qRgb(i * 8, 255 - i * 8, (i * 40) & 255));
    QImage paletted(16, 8, QImage::Format_Indexed8);
    paletted.setColorTable(table);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            paletted.setPixel(x, y, (x + y) % 3 == 0 ? 16 + (x % 4) : (x + y) % 4);
    ASSERT_TRUE(paletted.save(QString::fromStdString(folder.File("paletted.png"))));
    // direct.png holds the same colours with no palette, the reference the paletted picture's
    // preview must match.
    ASSERT_TRUE(paletted.convertToFormat(QImage::Format_RGB32)
                    .save(QString::fromStdString(folder.File("direct.png"))));
    for (const char* depth : {"4", "8"}) {
        SCOPED_TRACE(depth);
        for (const char* name : {"paletted", "direct"}) {
            // Each picture writes its own preview, named after it, so both can be compared once
            // the two runs are done.
            const RunResult run = Run({"-t", depth, "--palette", "used", "-f", "bin", "--preview",
                                       std::string(name) + "-shown.png", "-o",
                                       std::string(name) + ".bin", std::string(name) + ".png"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
        }
        // A null image here would mean the preview was not written or could not be read.
        const QImage fromPalette(QString::fromStdString(folder.File("paletted-shown.png")));
        const QImage fromColours(QString::fromStdString(folder.File("direct-shown.png")));
        ASSERT_FALSE(fromPalette.isNull());
        // Both previews are converted to RGB32 first, so the comparison sees colours and not the
        // format each file loads in.
        EXPECT_EQ(fromPalette.convertToFormat(QImage::Format_RGB32),
                  fromColours.convertToFormat(QImage::Format_RGB32));
    }
}

// Every case must exit 2 with its whole message and the help hint, and write nothing; Written()
// both checks and clears the folder, so a stray file fails only the case that left it.
TEST_F(Formats, CombinationsThatMakeNoSenseAreUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--window-c", "-f", "s", "pic.png"},
         "--window-c writes C source; it takes no --format but c"},
        {{"-H", "-f", "bin", "pic.png"},
         "--header goes with C or GNU assembler output (-f c or -f s)"},
        {{"-H", "-f", "c", "-o", "-", "pic.png"},
         "--header needs a file to write beside: give --output a file name"},
        {{"-z", "lz77", "-f", "asm", "pic.png"},
         "--compress does not go with the window's own forms (-f asm, --window, --window-c), "
         "which stay exactly as the window writes them"},
        {{"-z", "rl", "--window", "-f", "bin", "pic.png"},
         "--compress does not go with the window's own forms (-f asm, --window, --window-c), "
         "which stay exactly as the window writes them"},
        {{"--window", "-f", "s", "pic.png"},
         "--window writes what the window exports: bin, asm or c, not s"},
        {{"--split-bin", "-f", "c", "pic.png"},
         "--split-bin writes a bitmap as -f bin in files of its own; tiles always are"},
        {{"--map-word", "16", "-t", "4", "--map", "none", "pic.png"},
         "--map-word needs tiles with a map"},
        {{"--window", "--palette", "file", "-f", "c", "pic.png"},
         "--palette does not go with --window, which writes exactly what the window exports"},
        {{"--window-c", "--word", "16", "pic.png"},
         "--word does not go with --window, which writes exactly what the window exports"},
        {{"--palette", "some", "-f", "c", "pic.png"},
         "invalid value 'some' for --palette (choose file, used)"},
        {{"--word", "64", "-f", "c", "pic.png"},
         "invalid value '64' for --word (choose 8, 16, 32)"},
        {{"--palette-range", "9:3", "-f", "c", "pic.png"},
         "invalid value '9:3' for --palette-range (START:END, entries from 0 to 255, START not "
         "after END)"},
        {{"--palette-range", "0:256", "-f", "c", "pic.png"},
         "invalid value '0:256' for --palette-range (START:END, entries from 0 to 255, START not "
         "after END)"},
        {{"--palette-range", "0:15", "-m", "4", "-f", "bin", "pic.png"},
         "--palette-range goes with -f c or s for bitmaps: bin and asm hold the whole 256-entry "
         "palette"},
        {{"-z", "zip", "-f", "c", "pic.png"},
         "invalid value 'zip' for --compress (choose none, lz77, rl, huffman, auto)"},
        {{"-t", "5", "-f", "c", "pic.png"}, "invalid value '5' for --tiles (choose 4, 8)"},
        {{"-t", "4", "-m", "3", "-f", "c", "pic.png"},
         "--mode is for bitmaps; tiles (--tiles) have no mode"},
        {{"-t", "4", "-f", "asm", "pic.png"},
         "tiles are written as bin, c or s; the window's asm and C forms hold bitmaps only"},
        {{"-t", "4", "--map", "affine", "-f", "c", "pic.png"},
         "--map affine needs --tiles 8: affine backgrounds have 8 bits a pixel"},
        {{"-t", "4", "--sprite", "10x10", "-f", "c", "pic.png"},
         "invalid value '10x10' for --sprite (a size the hardware draws: 8x8, 16x16, 32x32, 64x64, "
         "16x8, 32x8, 32x16, 64x32, 8x16, 8x32, 16x32, 32x64)"},
        {{"-t", "4", "--sprite", "8x8", "--map", "none", "-f", "c", "pic.png"},
         "--sprite makes a sprite sheet, which has no map: leave out --map"},
        {{"--transparent", "FF00FF", "-f", "c", "pic.png"}, "--transparent needs --tiles"},
        {{"-t", "4", "--transparent", "red", "-f", "c", "pic.png"},
         "invalid value 'red' for --transparent (a colour as six hexadecimal digits, RRGGBB)"},
        {{"-t", "4", "--palette-offset", "16", "-f", "c", "pic.png"},
         "invalid value '16' for --palette-offset (a bank, a whole number from 0 to 15)"},
        {{"-t", "8", "--palette-offset", "256", "-f", "c", "pic.png"},
         "invalid value '256' for --palette-offset (a palette index, a whole number from 0 to "
         "255)"},
        {{"-b", "-17", "-f", "c", "pic.png"},
         "invalid value '-17' for --brightness (a whole number from -16 to 16)"},
        {{"-t", "4", "-f", "bin", "-o", "-", "pic.png"},
         "tiles as bin are two or three files: give --output a file name"},
        {{"-f", "s", "-H", "--preview", "pic.h", "pic.png"},
         "--header and --preview would both write pic.h"},
        {{"-f", "c", "-", "pic.png"}, "- (standard input) takes one input only"},
        {{"-f", "c", "-"}, "- (standard input) needs --output"},
        {{"--quiet=yes", "-f", "c", "pic.png"}, "unexpected value after '--quiet'"},
        {{"--map-layout", "flat", "-f", "c", "pic.png"}, "--map-layout needs --tiles"},
        {{"-t", "4", "--sprite", "8x8", "--reduce", "none", "-f", "c", "pic.png"},
         "--reduce needs a map: tiles without one (--map none, --sprite) are written in order"},
        {{"-t", "4", "--map-layout", "rows", "-f", "c", "pic.png"},
         "invalid value 'rows' for --map-layout (choose screenblocks, flat)"},
        {{"-t", "8", "--map", "affine", "--tile-offset", "256", "-f", "c", "pic.png"},
         "invalid value '256' for --tile-offset (a whole number from 0 to 255)"},
        {{"-t", "4", "--map-bank", "16", "-f", "c", "pic.png"},
         "invalid value '16' for --map-bank (a whole number from 0 to 15)"},
        {{"-t", "4", "--compress-map", "lz77", "--map", "none", "-f", "c", "pic.png"},
         "--compress-map needs tiles with a map"},
        {{"--shared-palette", "-m", "4", "-f", "c", "pic.png", "odd.png"},
         "--shared-palette needs --name: the shared palette is NAMEPal"},
        {{"--shared-palette", "-n", "all", "-f", "c", "pic.png", "odd.png"},
         "--shared-palette goes with -m 4 or tiles: Modes 3 and 5 have no palette"},
        {{"-n", "all", "-m", "4", "-f", "c", "pic.png", "odd.png"}, "--name takes one input only"},
        {{"--area", "0,0,0,8", "-t", "4", "-f", "c", "pic.png"},
         "invalid value '0,0,0,8' for --area (X,Y,W,H: a rectangle of 1x1 to 1024x1024 pixels "
         "within 4096x4096)"},
        {{"--palette-only", "-f", "asm", "pic.png"},
         "--palette-only writes NAMEPal as bin, c or s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err,
                  "lumaqc: " + c.message + "\nTry 'lumaqc --help' for more information.\n");
        EXPECT_EQ(Written(), std::set<std::string>{});
    }
}

} // namespace
