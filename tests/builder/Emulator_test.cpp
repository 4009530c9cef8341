// ROMs built by the real kilnorgba boot in mGBA (no BIOS file) and show the picture of ee.dat,
// pixel for pixel at 15 bits, in Modes 3, 4 and 5, with the header that the console's boot check
// wants; an initialised 76,800-byte array builds too.
#include "TestSupport.h"
#include "tests/support/GbaEmulator.h"
#include "tests/support/ScreenCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using kiln::test::ReadFile;
using kiln::test::TempFolder;
using kiln::test::WriteFile;

using gbakit::test::GbaScreenHeight;
using gbakit::test::GbaScreenWidth;
using gbakit::test::ShownColor;

constexpr int Frames = 30;

/// A GBA colour [0..0x7FFF] for each pixel of a width × height bitmap.
struct Picture {
    unsigned width;
    unsigned height;
    std::function<std::uint16_t(unsigned x, unsigned y)> colorAt;
};

void AppendHalfword(std::string& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

std::uint16_t Mode3Color(unsigned x, unsigned y) {
    return static_cast<std::uint16_t>((x * 31 / 239) | ((y * 31 / 159) << 5) |
                                      (((x ^ y) & 31) << 10));
}

std::uint16_t Mode4Palette(unsigned index) {
    return static_cast<std::uint16_t>((index * 2654435761u >> 7) & 0x7FFF);
}

unsigned Mode4IndexOf(unsigned x, unsigned y) {
    return (x + 3 * y) & 0xFF;
}

std::uint16_t Mode5Color(unsigned x, unsigned y) {
    return static_cast<std::uint16_t>(((x / 5) & 31) | (((y / 4) & 31) << 5) |
                                      (((x + y) / 9 & 31) << 10));
}

// ee.dat of the example game: the mode as 4 little-endian bytes, then lumaq's raw export.
std::string EeDat(int mode) {
    std::string bytes = {static_cast<char>(mode), 0, 0, 0};
    if (mode == 3) {
        for (unsigned y = 0; y < 160; ++y)
            for (unsigned x = 0; x < 240; ++x)
                AppendHalfword(bytes, Mode3Color(x, y));
    } else if (mode == 4) {
        for (unsigned i = 0; i < 256; ++i)
            AppendHalfword(bytes, Mode4Palette(i));
        for (unsigned y = 0; y < 160; ++y)
            for (unsigned x = 0; x < 240; ++x)
                bytes.push_back(static_cast<char>(Mode4IndexOf(x, y)));
    } else {
        for (unsigned y = 0; y < 128; ++y)
            for (unsigned x = 0; x < 160; ++x)
                AppendHalfword(bytes, Mode5Color(x, y));
    }
    return bytes;
}

/// Builds qtx.gba with the real kilnorgba from the given main.c and extra files.
std::string BuildRom(const std::map<std::string, std::string>& files) {
    TempFolder folder;
    for (const auto& [name, bytes] : files)
        WriteFile(folder / name, bytes);
    const auto result = kiln::test::RunProgram(kiln::test::KilnorgbaPath(), {}, folder.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find(std::string("ROM Built! \x02", 12)), std::string::npos)
        << result.out << result.err;
    return ReadFile(folder / "qtx.gba");
}

/// The screen after Frames frames of `rom`.
std::vector<std::uint32_t> RunRom(const std::string& rom) {
    return gbakit::test::RunRomAndCaptureScreen(rom, Frames);
}

void ExpectPicture(const std::vector<std::uint32_t>& frame, const Picture& picture) {
    gbakit::test::ExpectScreenShows(frame, picture.width, picture.height,
                                    [&](unsigned x, unsigned y) { return picture.colorAt(x, y); });
}

// What the console's boot program checks before it starts a cartridge (the logo, the fixed byte
// and the complement), and the fields that kilnorgba has gbafix write.
void ExpectConsoleHeader(const std::string& rom) {
    ASSERT_GT(rom.size(), 0xC0u);
    const std::string logo = kiln::test::BootLogo();
    ASSERT_EQ(logo.size(), 156u) << "the boot logo file of builder/toolchain is missing";
    EXPECT_EQ(rom.substr(0x04, logo.size()), logo);
    EXPECT_EQ(static_cast<unsigned char>(rom[0xB2]), 0x96);
    unsigned sum = 0x19;
    for (int i = 0xA0; i <= 0xBD; ++i)
        sum += static_cast<unsigned char>(rom[i]);
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_EQ(rom.substr(0xA0, 12), std::string("QTX_Advance\0", 12));
    EXPECT_EQ(rom.substr(0xAC, 4), "QTXA");
    EXPECT_EQ(rom[0xBC], 1);
}

TEST(KilnorgbaEmulator, ExampleShowsThePictureOfEeDatInEveryMode) {
    const struct {
        int mode;
        Picture picture;
    } cases[] = {
        {3, {240, 160, Mode3Color}},
        {4, {240, 160, [](unsigned x, unsigned y) { return Mode4Palette(Mode4IndexOf(x, y)); }}},
        {5, {160, 128, Mode5Color}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE("Mode " + std::to_string(test.mode));
        const std::string rom =
            BuildRom({{"main.c", kiln::test::ExampleMainC()}, {"ee.dat", EeDat(test.mode)}});
        ExpectConsoleHeader(rom);
        ExpectPicture(RunRom(rom), test.picture);
    }
}

TEST(KilnorgbaEmulator, TheShippedExampleBoots) {
    const std::string ee = ReadFile(kiln::test::ExampleFolder() / "ee.dat");
    ASSERT_EQ(ee.size(), 4u + 512 + 38400);
    ASSERT_EQ(ee.substr(0, 4), std::string("\x04\0\0\0", 4));
    auto halfword = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(ee[at]) |
                                          static_cast<unsigned char>(ee[at + 1]) << 8);
    };
    const std::string rom = BuildRom({{"main.c", kiln::test::ExampleMainC()}, {"ee.dat", ee}});
    ExpectConsoleHeader(rom);
    ExpectPicture(RunRom(rom), {240, 160, [&](unsigned x, unsigned y) {
                                    const auto index =
                                        static_cast<unsigned char>(ee[4 + 512 + y * 240 + x]);
                                    return halfword(4 + 2 * index);
                                }});
}

// A main.c that #includes a C export of lumaq: a non-const 76,800-byte Mode 3 array, which only
// fits when initialised data goes to EWRAM.
TEST(KilnorgbaEmulator, InitialisedMode3ArrayFromALumaqCExportBuildsAndShows) {
    std::string exported =
        "// Bitmap data exported from Lumaq V1.21\r\n// Original image: title.bmp\r\n"
        "\r\n// Mode 3 Bitmap Data (0x12c00 bytes)\r\n\r\n"
        "unsigned short int titleBitmap[] = {\r\n";
    for (unsigned i = 0; i < 240 * 160; ++i) {
        char value[8];
        std::snprintf(value, sizeof value, "0x%04X", Mode5Color(i % 240, i / 240));
        exported += (i % 8 == 0 ? "    " : "") + std::string(value);
        exported += i + 1 == 240 * 160 ? "\r\n" : (i % 8 == 7 ? ",\r\n" : ",");
    }
    exported += "    };\r\n";
    const std::string mainC =
        "#include \"title.c\"\n"
        "int main(void) {\n"
        "  volatile unsigned short* vram = (volatile unsigned short*)0x06000000;\n"
        "  for (int i = 0; i < 240 * 160; ++i) vram[i] = titleBitmap[i];\n"
        "  *(volatile unsigned short*)0x04000000 = 3 | 0x0400;\n"
        "  for (;;) {}\n"
        "}\n";
    const std::string rom = BuildRom({{"main.c", mainC}, {"title.c", exported}, {"ee.dat", ""}});
    ExpectPicture(RunRom(rom), {240, 160, Mode5Color});
}

} // namespace
