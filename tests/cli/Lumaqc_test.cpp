// lumaqc as a process: a table of command lines with their exit status, standard error and output
// bytes, which must equal what the engine's writers give for the same picture and settings.
#include "engine/ConversionWorkspace.h"
#include "engine/ConvertPixels.h"
#include "engine/ExportWriters.h"
#include "engine/GbaFormats.h"
#include "engine/RandomSource.h"
#include "engine/quantize/ShownColor.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::TempFolder;
using gbakit::test::WriteFile;

using gbakit::test::RunOptions;
using gbakit::test::RunResult;

/// Runs lumaqc in `folder` with `arguments`, as on a build server: with no display of any kind.
RunResult RunLumaqc(const fs::path& folder, const std::vector<std::string>& arguments,
                    RunOptions options = {}) {
    // Any case's options are overridden here: these three variables are always removed from
    // lumaqc's environment, so a run that needed a display would fail every case rather than pass
    // on a desktop.
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    return gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder, options);
}

// ---------------------------------------------------------------------------------------------
// Pictures the tests write.

/// Many colours: smooth ramps with a little grain.
QImage Photo(int width, int height) {
    // Red is x, green (3y + x) mod 256 and blue (x·y) mod 256; at (100, 50) that gives 100, 250
    // and 5000 mod 256 = 136.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, (y * 3 + x) & 255, (x * y) & 255));
    return image;
}

/// Under 256 colours, so that Mode 4 takes it.
QImage FewColours(int width, int height) {
    // Red has 12 steps of 21 and green 8 steps of 31 in a 240x160 picture; qRgb keeps only a
    // channel's low byte, so at (239, 159) blue is (398 / 40)·40 = 360, stored as 104.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x / 20) * 21, (y / 20) * 31, ((x + y) / 40) * 40));
    return image;
}

/// A GIF of `image` (at most 256 colours) written by hand: Qt reads GIF but cannot write it. The
/// codes stay 9 bits wide because a clear code comes before the table would need a tenth bit.
std::string Gif(const QImage& image) {
    // Colours get indexes in the order they are first met, scanning rows top to bottom. With more
    // than 256 colours an index would not fit the uint8_t it is stored in.
    std::vector<QRgb> palette;
    std::vector<std::uint8_t> indexes;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            auto found = std::find(palette.begin(), palette.end(), rgb);
            if (found == palette.end())
                found = palette.insert(palette.end(), rgb);
            indexes.push_back(static_cast<std::uint8_t>(found - palette.begin()));
        }
    // Unused entries become zero colours, so the global colour table always holds the 256 entries
    // the header announces.
    palette.resize(256);
    std::string gif = "GIF89a";
    // GIF numbers are 16-bit little-endian: low byte first.
    const auto word = [&gif](int v) {
        gif += char(v & 0xFF);
        gif += char(v >> 8);
    };
    word(image.width());
    word(image.height());
    // The logical screen descriptor ends with its flags byte and two zero bytes, for the
    // background index and the aspect ratio. The 256 palette entries follow as the global colour
    // table, red, green and blue in turn.
    gif += char(0xF7);
    gif += '\0';
    gif += '\0';
    for (const QRgb rgb : palette) {
        gif += char(qRed(rgb));
        gif += char(qGreen(rgb));
        gif += char(qBlue(rgb));
    }
    // The image descriptor covers the whole screen from (0, 0), and its zero flags byte gives no
    // local colour table.
    gif += ',';
    word(0);
    word(0);
    word(image.width());
    word(image.height());
    gif += '\0';
    // LZW minimum code size 8: clear is code 256 and end is code 257, and codes start 9 bits wide.
    gif += char(8);
    std::string codes;
    std::uint32_t bits = 0;
    int count = 0;
    // Codes are packed least significant bit first. For code 256 with nothing pending, bits
    // becomes 0x100 and count 9; byte 0x00 goes out, leaving bit 1 with count 1. A following code
    // 5 makes bits 0xB with count 10, so 0x0B goes out and 2 zero bits stay pending.
    const auto put = [&](int code) {
        bits |= std::uint32_t(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            codes += char(bits & 0xFF);
    };
    // Every pixel is sent as its own literal code, which a decoder always accepts. A clear comes
    // first and then every 250 pixels, so a decoder adds at most 249 entries (codes 258 to 506)
    // and never reaches 512, where a tenth bit would begin.
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (i % 250 == 0)
            put(256);
        put(indexes[i]);
    }
    put(257);
    // The last bits that do not fill a byte are flushed, with zero bits above them.
    if (count > 0)
        codes += char(bits & 0xFF);
    // Image data goes out in sub-blocks of at most 255 bytes, each preceded by its length.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::string block = codes.substr(at, 255);
        gif += char(block.size());
        gif += block;
    }
    // A zero-length sub-block ends the image data, and ';' ends the file.
    gif += '\0';
    gif += ';';
    return gif;
}

/// What the engine gives for a picture of the test folder, decoded here by Qt itself, apart from
/// lumaqc's own readers: the capture, the conversion and the writer, as the window exports it.
struct Expected {
    // The file in the test folder that the conversion reads; the cases also name few.png here for
    // inputs that hold its colours.
    std::string picture;
    lumaq::GbaMode mode = lumaq::GbaMode::Mode3;
    // The cases also use "preview", which the comparison loop checks by pixels rather than by
    // writer bytes.
    std::string format = "bin"; ///< "bin", "asm" or "c"
    std::string label = {};
    lumaq::NoiseDithering dither = lumaq::NoiseDithering::None;
    int brightness = 0, contrast = 0, saturation = 0;
    // The seed used when a case gives none, so such cases match lumaqc only while its default seed
    // is this same value.
    std::uint64_t seed = 0x4C756D6171u;
    /// lumaqc's own conversion: each channel to the nearest level the console shows, where the
    /// window keeps its top five bits.
    bool rounded = false;
};

/// `e` as lumaqc converts it itself, without --window, adjustments or noise.
Expected Rounded(Expected e) {
    // Only the conversion of the source changes; mode, format, label and every other field are
    // kept.
    e.rounded = true;
    return e;
}

/// The source colour 0x00BBGGRR whose channels the window's truncation takes to the levels
/// nearest those of `rgb`: each the level as the console shows it.
std::uint32_t RoundedSource(QRgb rgb) {
    // The workspace keeps the top five bits of each source channel. Handing it the shown 8-bit
    // level of the nearest GBA colour makes that truncation land on the nearest level, so the
    // workspace reproduces lumaqc's rounding.
    const lumaq::Rgb shown =
        lumaq::ShownColor(lumaq::NearestGbaColor({qRed(rgb), qGreen(rgb), qBlue(rgb)}));
    return std::uint32_t(shown.r | shown.g << 8 | shown.b << 16);
}

/// `e`'s conversion in the workspace: the conversion that `Bytes` writes out.
std::unique_ptr<lumaq::ConversionWorkspace> Converted(const TempFolder& folder, const Expected& e) {
    // Qt decodes the picture here, separately from lumaqc's own readers. Converting to RGB32 gives
    // every input format the same pixel layout.
    const QImage loaded = QImage(QString::fromStdString(folder.File(e.picture)))
                              .convertToFormat(QImage::Format_RGB32);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. A null image still gets converted as all black, and then the byte comparison fails.
    EXPECT_FALSE(loaded.isNull()) << e.picture;
    auto ws = std::make_unique<lumaq::ConversionWorkspace>();
    for (int x = 0; x < lumaq::GridWidth; ++x)
        for (int y = 0; y < lumaq::GridHeight; ++y) {
            // Outside a smaller picture every cell is white, as the window captures it.
            const QRgb rgb = loaded.valid(x, y) ? loaded.pixel(x, y) : 0;
            // Three cases: cells outside the picture are white, a rounded expectation passes
            // through RoundedSource, and otherwise the channels are packed as 0x00BBGGRR.
            ws->SourcePixels[lumaq::CellIndex(x, y)] =
                !loaded.valid(x, y) ? 0xFFFFFFFFu
                : e.rounded         ? RoundedSource(rgb)
                            : std::uint32_t(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
        }
    ws->Brightness = e.brightness;
    ws->Contrast = e.contrast;
    ws->Saturation = e.saturation;
    // A fresh generator for each conversion, so two calls with the same seed make the same noise;
    // this is what lets a dithered expectation match a separate lumaqc run.
    lumaq::LinearCongruentialRandom random(e.seed);
    // Each call converts again, so Preview and Bytes for the same Expected build separate
    // workspaces.
    EXPECT_EQ(lumaq::ConvertPixels(*ws, e.mode, e.dither, random), lumaq::ConvertResult::Success);
    return ws;
}

/// What the GBA shows, as the preview PNG must hold it: each 5-bit level k lit as k << 3 | k >> 2
/// (the window's preview, c * 8 + 4, carries the level in its top five bits).
QImage Preview(const TempFolder& folder, const Expected& e) {
    // The workspace's preview colours are used, not the exported bytes, so dithering is included.
    const auto ws = Converted(folder, e);
    QImage preview(ws->GBAWidth, ws->GBAHeight, QImage::Format_RGB32);
    for (int y = 0; y < ws->GBAHeight; ++y)
        for (int x = 0; x < ws->GBAWidth; ++x) {
            // CellIndex addresses the full grid, so only the top-left GBAWidth by GBAHeight cells
            // are read.
            const std::uint32_t c = ws->PreviewPixels[lumaq::CellIndex(x, y)];
            const auto shown = [](std::uint32_t channel) {
                // For example, 0xFF gives level 31 and 248 | 7 = 255, while 0x84 gives level 16
                // and 128 | 4 = 132; level 0 stays 0.
                const int level = int(channel & 0xFF) >> 3;
                return level << 3 | level >> 2;
            };
            preview.setPixel(x, y, qRgb(shown(c), shown(c >> 8), shown(c >> 16)));
        }
    return preview;
}

/// The bytes of `e`'s export; a preview's file is compared by its pixels instead.
std::string Bytes(const TempFolder& folder, const Expected& e) {
    const auto ws = Converted(folder, e);
    // The bitmap view covers only BitmapDataSize bytes of BitmapData.
    const lumaq::ExportData data{
        e.mode, std::span(ws->BitmapData.data(), std::size_t(ws->BitmapDataSize)), ws->PaletteData};
    const lumaq::ImageNames names{e.picture, e.label};
    // C and assembler text come from the engine's writers, with the Expected label as the symbol
    // name; an empty label goes to the writer as it stands.
    if (e.format == "c")
        return lumaq::CExportText(data, names);
    if (e.format == "asm")
        return lumaq::AssemblerExportText(data, names);
    std::string bytes;
    // A Mode 4 binary is its palette followed by its bitmap; Modes 3 and 5 carry the bitmap alone.
    if (e.mode == lumaq::GbaMode::Mode4)
        bytes.assign(reinterpret_cast<const char*>(data.palette.data()), data.palette.size());
    bytes.append(reinterpret_cast<const char*>(data.bitmap.data()), data.bitmap.size());
    return bytes;
}

/// The number of distinct GBA colours of a picture, counted here, truncated as the window
/// converts or `rounded` as lumaqc does.
std::string GbaColours(const QImage& picture, bool rounded = false) {
    // Colours are 16-bit GBA values in a set, so pixels that truncate or round to the same value
    // count once. The count is returned as text, for building expected messages.
    std::set<std::uint16_t> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = picture.pixel(x, y);
            colours.insert(rounded ? lumaq::NearestGbaColor({qRed(rgb), qGreen(rgb), qBlue(rgb)})
                                   : lumaq::GbaColor(qRed(rgb), qGreen(rgb), qBlue(rgb)));
        }
    return std::to_string(colours.size());
}

/// The test folder with every picture the cases read.
class Lumaqc : public ::testing::Test {
protected:
    void SetUp() override {
        // Every picture is written before the snapshot of names at the end of SetUp, so each case
        // starts from exactly this set.
        const QImage photo = Photo(240, 160);
        const QImage few = FewColours(240, 160);
        ASSERT_TRUE(photo.save(File("photo.png")));
        ASSERT_TRUE(few.save(File("few.png")));
        ASSERT_TRUE(FewColours(160, 128).save(File("small.png")));
        ASSERT_TRUE(photo.save(File("my-title.png")));
        ASSERT_TRUE(photo.save(File("1up.png")));
        ASSERT_TRUE(Photo(320, 240).save(File("big.png")));
        ASSERT_TRUE(few.save(File("title.bmp")));
        ASSERT_TRUE(few.save(File("plain.ppm")));
        // Saved as PGM from an 8-bit grey copy, so that input has grey levels only.
        ASSERT_TRUE(few.convertToFormat(QImage::Format_Grayscale8).save(File("grey.pgm")));
        WriteFile(folder / "anim.gif", Gif(few));
        ASSERT_TRUE(photo.save(File("shot.jpg"), "jpg", 90));
        // The same colours as few.png, as 16 bits a channel and as a palette.
        ASSERT_TRUE(few.convertToFormat(QImage::Format_RGBX64).save(File("deep.png")));
        ASSERT_TRUE(few.convertToFormat(QImage::Format_Indexed8).save(File("paletted.png")));
        QImage translucent = few.convertToFormat(QImage::Format_ARGB32);
        // Just one pixel at half alpha is enough to trigger lumaqc's warning about pixels that are
        // not fully opaque.
        translucent.setPixel(3, 4, qRgba(10, 20, 30, 128));
        ASSERT_TRUE(translucent.save(File("alpha.png")));
        // The first half of a valid BMP keeps its header but loses its pixels.
        const std::string bitmap = ReadFile(folder / "title.bmp");
        WriteFile(folder / "damaged.bmp", bitmap.substr(0, bitmap.size() / 2));
        WriteFile(folder / "notes.png", "not a picture\n");
        // Each cut file holds the first half of its whole file's bytes.
        for (const auto& [whole, cut] : {std::pair{"photo.png", "torn.png"},
                                         {"shot.jpg", "cut.jpg"},
                                         {"anim.gif", "short.gif"}}) {
            const std::string bytes = ReadFile(folder / whole);
            WriteFile(folder / cut, bytes.substr(0, bytes.size() / 2));
        }
        // Taken only after every picture is in place; Tidy keeps these names, and each case
        // expects them plus its own outputs.
        pictures = FolderNames(folder.path());
    }

    // A Qt path for a name in the test folder, for QImage::save and QImage loading.
    QString File(const std::string& name) const {
        return QString::fromStdString(folder.File(name));
    }

    /// Removes everything but the pictures.
    void Tidy() {
        // Folders are removed recursively, so output folders such as batch/ or previews/ go too.
        for (const std::string& name : FolderNames(folder.path()))
            if (!pictures.count(name))
                fs::remove_all(folder / name);
    }

    TempFolder folder;
    std::set<std::string> pictures;
};

// What a case expects when lumaqc runs it in the test folder.
struct Case {
    const char* what;
    std::vector<std::string> arguments;
    // The expected exit status: 0 for success, 1 when an input or write fails, 2 for a usage
    // error.
    int status;
    // The complete standard error, compared exactly.
    std::string err;
    /// Every file the run leaves beside the pictures, with what it must hold.
    std::vector<std::pair<std::string, Expected>> outputs = {};
    // The complete standard output; empty unless --verbose prints.
    std::string out = {};
};

// The second line of every usage error.
const std::string TryHelp = "Try 'lumaqc --help' for more information.\n";

TEST_F(Lumaqc, CommandLinesGiveTheirStatusMessagesAndTheEngineBytes) {
    using lumaq::GbaMode;
    // A usage error is "lumaqc: " plus the message on one line, then the hint, as the status 2
    // cases expect.
    const auto usage = [](const std::string& message) {
        return "lumaqc: " + message + "\n" + TryHelp;
    };
    const std::vector<Case> cases = {
        {"the window's C source beside the input, Mode 3 for 240x160",
         {"--window-c", "photo.png"},
         0,
         "",
         {{"photo.c", {"photo.png", GbaMode::Mode3, "c", "photo"}}}},
        {"Mode 5 for 160x128; the format from the output's extension",
         {"-o", "out.bin", "small.png"},
         0,
         "",
         {{"out.bin", Rounded({"small.png", GbaMode::Mode5})}}},
        {"Mode 4 assembler with the window's palette; long options",
         {"--mode", "4", "--window", "--output", "few.asm", "few.png"},
         0,
         "",
         {{"few.asm", {"few.png", GbaMode::Mode4, "asm", "few"}}}},
        {"every adjustment, Rough dithering and a seed",
         {"-m", "3", "-d", "rough", "--seed", "7", "-b", "5", "-c", "-3", "-s", "16", "-o", "r.c",
          "--window-c", "photo.png"},
         0,
         "",
         {{"r.c",
           {"photo.png", GbaMode::Mode3, "c", "photo", lumaq::NoiseDithering::Rough, 5, -3, 16,
            7}}}},
        {"Smooth dithering with the default seed, Mode 5",
         {"-d", "smooth", "-f", "bin", "small.png"},
         0,
         "",
         {{"small.bin", {"small.png", GbaMode::Mode5, "bin", "", lumaq::NoiseDithering::Smooth}}}},
        {"a 240x160 picture in Mode 5 is cut, with a warning",
         {"-m", "5", "-o", "cut.bin", "photo.png"},
         0,
         "lumaqc: photo.png: warning: a 240x160 picture in Mode 5 is cut to its top-left "
         "160x128\n",
         {{"cut.bin", Rounded({"photo.png", GbaMode::Mode5})}}},
        {"a 160x128 picture in Mode 3 is framed in white; quiet says nothing",
         {"-q", "-m", "3", "-o", "framed.bin", "small.png"},
         0,
         "",
         {{"framed.bin", Rounded({"small.png", GbaMode::Mode3})}}},
        {"labels from --name",
         {"-n", "Title_2", "--window-c", "-o", "t.c", "photo.png"},
         0,
         "",
         {{"t.c", {"photo.png", GbaMode::Mode3, "c", "Title_2"}}}},
        {"labels from the file name made an identifier",
         {"-f", "asm", "-o", "labels/", "my-title.png", "1up.png"},
         0,
         "",
         {{"labels", {}},
          {"labels/my-title.asm", Rounded({"my-title.png", GbaMode::Mode3, "asm", "my_title"})},
          {"labels/1up.asm", Rounded({"1up.png", GbaMode::Mode3, "asm", "_1up"})}}},
        {"BMP, GIF, JPEG, PPM and PGM inputs",
         {"-f", "bin", "title.bmp", "anim.gif", "shot.jpg", "plain.ppm", "grey.pgm"},
         0,
         "",
         {{"title.bin", Rounded({"title.bmp"})},
          {"anim.bin", Rounded({"few.png"})},
          {"shot.bin", Rounded({"shot.jpg"})},
          {"plain.bin", Rounded({"few.png"})},
          {"grey.bin", Rounded({"grey.pgm"})}}},
        {"16-bit and palette PNGs give the colours of their 8-bit equivalent",
         {"-m", "4", "--window", "-f", "bin", "deep.png", "paletted.png"},
         0,
         "",
         {{"deep.bin", {"few.png", GbaMode::Mode4}},
          {"paletted.bin", {"few.png", GbaMode::Mode4}}}},
        {"alpha is ignored, with a warning",
         {"-o", "alpha.bin", "alpha.png"},
         0,
         "lumaqc: alpha.png: warning: the picture has pixels that are not fully opaque; their "
         "colour is taken as it is and the alpha ignored\n",
         {{"alpha.bin", Rounded({"alpha.png"})}}},
        {"dithering has no effect in Mode 4",
         {"-m", "4", "-d", "smooth", "--window", "-o", "m4.bin", "few.png"},
         0,
         "lumaqc: warning: dithering has no effect in Mode 4\n",
         {{"m4.bin", {"few.png", GbaMode::Mode4}}}},
        {"verbose: one line per output",
         {"-v", "-m", "4", "--window-c", "-o", "v.c", "few.png"},
         0,
         "",
         {{"v.c", {"few.png", GbaMode::Mode4, "c", "few"}}},
         "few.png -> v.c (Mode 4, " + GbaColours(FewColours(240, 160)) + " colours)\n"},
        {"Mode 4 with too many colours: the window's message and the count, nothing written",
         {"-m", "4", "-o", "x.c", "photo.png"},
         1,
         "lumaqc: photo.png: Couldn't convert to Mode 4 - More than 256 unique colors! (the "
         "picture has " +
             GbaColours(Photo(240, 160), true) + " GBA colours)\n"},
        {"a batch goes on past damaged pictures, an unreadable file, a wrong size and a missing "
         "file",
         {"-f", "bin", "-o", "batch/", "photo.png", "damaged.bmp", "torn.png", "cut.jpg",
          "short.gif", "notes.png", "big.png", "missing.png", "small.png"},
         1,
         "lumaqc: damaged.bmp: Bitmap image is not valid\n"
         "lumaqc: torn.png: the file ends early\n"
         "lumaqc: cut.jpg: the file ends early\n"
         "lumaqc: short.gif: GIF image is not complete\n"
         "lumaqc: notes.png: Unknown picture format\n"
         "lumaqc: big.png: the picture is 320x240; it must be 240x160 or 160x128, or give --mode "
         "for a bitmap of its own size\n"
         "lumaqc: missing.png: No such file or directory\n",
         {{"batch", {}},
          {"batch/photo.bin", Rounded({"photo.png"})},
          {"batch/small.bin", Rounded({"small.png", GbaMode::Mode5})}}},
        {"the window's forms hold the two screen sizes only",
         {"-m", "3", "--window", "-o", "big.asm", "big.png"},
         1,
         "lumaqc: big.png: the picture is 320x240; the window's forms hold 240x160 and 160x128 "
         "bitmaps only\n"},
        {"an output file in a folder that does not exist yet gets its folder",
         {"-o", "nowhere/deeper/x.bin", "photo.png", "-f", "bin", "--window"},
         0,
         "",
         {{"nowhere", {}}, {"nowhere/deeper", {}}, {"nowhere/deeper/x.bin", {"photo.png"}}}},
        {"an output file whose folder is a file",
         {"-o", "photo.png/x.bin", "few.png"},
         1,
         "lumaqc: photo.png is not a folder\n"},
        {"a preview of one input",
         {"--preview", "p.png", "-o", "s.bin", "-d", "rough", "small.png"},
         0,
         "",
         {{"s.bin", {"small.png", GbaMode::Mode5, "bin", "", lumaq::NoiseDithering::Rough}},
          {"p.png", {"small.png", GbaMode::Mode5, "preview", "", lumaq::NoiseDithering::Rough}}}},
        {"previews of several inputs in a folder",
         {"--preview", "previews", "-m", "4", "--window-c", "few.png", "small.png"},
         0,
         "lumaqc: small.png: warning: a 160x128 picture in Mode 4 fills the top-left corner of "
         "240x160, white around it\n",
         {{"few.c", {"few.png", GbaMode::Mode4, "c", "few"}},
          {"small.c", {"small.png", GbaMode::Mode4, "c", "small"}},
          {"previews", {}},
          {"previews/few.png", {"few.png", GbaMode::Mode4, "preview"}},
          {"previews/small.png", {"small.png", GbaMode::Mode4, "preview"}}}},
        {"no input", {}, 2, usage("no input files")},
        {"unknown option", {"--bogus", "photo.png"}, 2, usage("unknown option '--bogus'")},
        {"unknown short option", {"-x", "photo.png"}, 2, usage("unknown option '-x'")},
        {"ambiguous option",
         {"--p", "3", "photo.png"},
         2,
         usage("option '--p' is ambiguous; possibilities: '--preview' '--palette' "
               "'--palette-range' '--palette-only' '--palette-offset'")},
        {"missing value", {"photo.png", "-m"}, 2, usage("missing value after '-m'")},
        {"mode",
         {"-m", "6", "-f", "c", "photo.png"},
         2,
         usage("invalid value '6' for --mode (choose 3, 4, 5)")},
        {"brightness out of range",
         {"-b", "17", "-f", "c", "photo.png"},
         2,
         usage("invalid value '17' for --brightness (a whole number from -16 to 16)")},
        {"contrast not a number",
         {"-c", "x", "-f", "c", "photo.png"},
         2,
         usage("invalid value 'x' for --contrast (a whole number from -16 to 16)")},
        {"saturation not whole",
         {"-s", "1.5", "-f", "c", "photo.png"},
         2,
         usage("invalid value '1.5' for --saturation (a whole number from -16 to 16)")},
        {"dithering",
         {"-d", "heavy", "-f", "c", "photo.png"},
         2,
         usage("invalid value 'heavy' for --dither (choose none, smooth, rough)")},
        {"seed",
         {"--seed", "-1", "-f", "c", "photo.png"},
         2,
         usage("invalid value '-1' for --seed (a whole number from 0 to 18446744073709551615)")},
        {"format",
         {"-f", "png", "photo.png"},
         2,
         usage("invalid value 'png' for --format (choose bin, asm, c, s)")},
        {"neither a format nor an output: GNU assembler and its header beside the input",
         {"photo.png"},
         0,
         "",
         {{"photo.s", {}}, {"photo.h", {}}}},
        {"an output extension that names no format",
         {"-o", "x.txt", "photo.png"},
         2,
         usage("no output format: give --format, or an --output file ending in .bin, .asm, .c "
               "or .s")},
        {"name not an identifier",
         {"-n", "2x", "-f", "c", "photo.png"},
         2,
         usage("invalid value '2x' for --name (a C identifier: letters, digits and '_', not "
               "starting with a digit)")},
        {"name with several inputs",
         {"-n", "a", "-f", "c", "photo.png", "few.png"},
         2,
         usage("--name takes one input only")},
        {"two inputs, one output",
         {"-f", "c", "-o", "out/", "photo.png", "./photo.png"},
         2,
         usage("photo.png and ./photo.png would both write out/photo.c")},
        {"an output over an input",
         {"-f", "bin", "--preview", ".", "photo.png"},
         2,
         usage("./photo.png would replace the input photo.png")},
    };
    // All cases share one test folder, each starting from the pictures alone because of the Tidy
    // at the end of the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = RunLumaqc(folder.path(), c.arguments);
        EXPECT_EQ(run.exitCode, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, c.out);
        // Starting from the pictures means that any file a case leaves and does not list,
        // including temporary ones, fails the comparison of names below.
        std::set<std::string> expectedNames = pictures;
        for (const auto& [name, expected] : c.outputs) {
            expectedNames.insert(name);
            SCOPED_TRACE(name);
            // Previews are PNGs, which may be stored in another format, so both sides are
            // converted to RGB32 before QImage compares them.
            if (expected.format == "preview") {
                EXPECT_EQ(QImage(File(name)).convertToFormat(QImage::Format_RGB32),
                          Preview(folder, expected));
            } else if (!expected.picture.empty()) {
                // The comparison is a boolean, so a mismatch of large outputs reports the case and
                // the name, not their bytes.
                EXPECT_TRUE(ReadFile(folder / name) == Bytes(folder, expected));
            }
        }
        EXPECT_EQ(FolderNames(folder.path()), expectedNames);
        // Without this, one case's outputs would still be present for the next and would break its
        // name check.
        Tidy();
    }
}

TEST_F(Lumaqc, ASeedGivesTheSameBytesEveryTimeAndAnotherSeedOthers) {
    // Each run writes its own file, so the results of earlier runs stay available to compare.
    const auto run = [this](const char* seed, const char* output) {
        EXPECT_EQ(
            RunLumaqc(folder.path(), {"-d", "rough", "--seed", seed, "-o", output, "photo.png"})
                .exitCode,
            0);
        return ReadFile(folder / output);
    };
    const std::string first = run("42", "a.bin");
    EXPECT_TRUE(run("42", "b.bin") == first);
    // A different seed must give other noise, and so other bytes for the same picture.
    EXPECT_FALSE(run("43", "c.bin") == first);
}

TEST_F(Lumaqc, AFailedWriteLeavesTheTargetAsItWasAndNoTemporaryFile) {
    struct Failure {
        const char* what;
        std::vector<std::string> arguments;
        RunOptions settings;
        std::string err;
    };
    // Passed as the first member of RunOptions. The expected messages, "File too large", show a
    // write failing once a file would exceed this many bytes.
    const std::uint64_t full = 4096; // a disk with room for 4 KiB of each file, and no more
    const std::vector<Failure> failures = {
        {"disk full, binary",
         {"-o", "t.bin", "photo.png"},
         {full},
         "lumaqc: photo.png: cannot write t.bin: File too large\n"},
        {"disk full, C source",
         {"-o", "t.c", "photo.png"},
         {full},
         "lumaqc: photo.png: cannot write t.c: File too large\n"},
        {"a folder in the target's place",
         {"-f", "bin", "photo.png"},
         {},
         "lumaqc: photo.png: cannot write photo.bin: Is a directory\n"},
    };
    // Old contents that a failed run must leave in place, byte for byte.
    WriteFile(folder / "t.bin", "old binary");
    WriteFile(folder / "t.c", "old source");
    // A folder named photo.bin stands where the default output of photo.png would go, making the
    // third failure.
    fs::create_directory(folder / "photo.bin");
    // The snapshot includes the old files and the folder, so any temporary file left behind adds a
    // name and fails the comparison below.
    const std::set<std::string> before = FolderNames(folder.path());
    // Every failure checks both old files, not just its own target.
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        const RunResult run = RunLumaqc(folder.path(), f.arguments, f.settings);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, f.err);
        EXPECT_EQ(FolderNames(folder.path()), before);
        EXPECT_EQ(ReadFile(folder / "t.bin"), "old binary");
        EXPECT_EQ(ReadFile(folder / "t.c"), "old source");
    }
}

TEST_F(Lumaqc, AnOutputThroughALinkReplacesWhereItLeadsAndADeviceIsWrittenDirectly) {
    fs::create_directory(folder / "data");
    WriteFile(folder / "data" / "title.c", "old source");
    // A link target is relative to the link's folder, so title.c leads to data/title.c.
    fs::create_symlink("data/title.c", folder / "title.c");
    const RunResult run = RunLumaqc(folder.path(), {"--window-c", "-o", "title.c", "photo.png"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // The link itself is kept, and the new bytes land in the file it leads to.
    EXPECT_TRUE(fs::is_symlink(folder / "title.c"));
    EXPECT_TRUE(ReadFile(folder / "data" / "title.c") ==
                Bytes(folder, {"photo.png", lumaq::GbaMode::Mode3, "c", "photo"}));
    // Nothing else is in data, so no temporary file was left beside the target.
    EXPECT_EQ(FolderNames(folder / "data"), std::set<std::string>{"title.c"});

    // A character device cannot be replaced with a renamed file; success here shows it was written
    // in place.
    const RunResult device =
        RunLumaqc(folder.path(), {"-f", "bin", "-o", "/dev/null", "photo.png"});
    EXPECT_EQ(device.exitCode, 0);
    EXPECT_EQ(device.err, "");
    // /dev/null is still the device after the run.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(Lumaqc, ProgressLineOnlyOnATerminalAndClearedAtTheEnd) {
    // The second member of RunOptions is true here, for the run on a terminal that this test's
    // name names.
    const RunResult run = RunLumaqc(
        folder.path(), {"-f", "bin", "photo.png", "few.png", "small.png"}, {std::nullopt, true});
    EXPECT_EQ(run.exitCode, 0);
    // Each step returns the cursor to the start of the line and erases it with \r\033[K before
    // writing "[n/N] name"; the final erase leaves the line empty.
    EXPECT_EQ(run.err,
              "\r\033[K[1/3] photo.png\r\033[K[2/3] few.png\r\033[K[3/3] small.png\r\033[K");
    // One input shows no progress, and neither does a quiet run.
    EXPECT_EQ(RunLumaqc(folder.path(), {"-f", "bin", "photo.png"}, {std::nullopt, true}).err, "");
    EXPECT_EQ(
        RunLumaqc(folder.path(), {"-q", "-f", "bin", "photo.png", "few.png"}, {std::nullopt, true})
            .err,
        "");
}

TEST_F(Lumaqc, TheExampleGameTakesAPngThroughLumaqc) {
    // The example game's script finds lumaqc through the LUMAQC variable and takes the mode, the
    // picture and extra options. Its standard error goes to standard output so that std::system
    // shows it.
    const std::string command = "cd '" + folder.path().string() +
                                "' && LUMAQC='" LUMAQC_PATH "' bash '" MAKE_EE_DAT
                                "' 5 small.png -d rough 2>&1";
    // std::system returns 0 only when the whole shell command exits with status 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // ee.dat is expected to start with the mode, 5, as four bytes with the low byte first; the
    // Mode 5 bitmap follows.
    const std::string mode5("\5\0\0\0", 4);
    EXPECT_TRUE(ReadFile(folder / "ee.dat") ==
                mode5 + Bytes(folder, {"small.png", lumaq::GbaMode::Mode5, "bin", "",
                                       lumaq::NoiseDithering::Rough}));
}

TEST_F(Lumaqc, HelpListsThePictureFormatsAndVersionNamesTheProgram) {
    const RunResult help = RunLumaqc(folder.path(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: lumaqc [options] INPUT...\n")) << help.out;
    // Each format name only needs to appear somewhere in the help text.
    for (const char* format : {"bmp", "gif", "jpeg", "png", "ppm", "pgm"})
        EXPECT_NE(help.out.find(format), std::string::npos) << format;
    const RunResult version = RunLumaqc(folder.path(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Only the program name is checked, so any version text after it passes.
    EXPECT_TRUE(version.out.starts_with("lumaqc ")) << version.out;
}

} // namespace
