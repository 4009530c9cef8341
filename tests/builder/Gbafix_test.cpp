// gbafix: the boot logo, the header fields, the complement check, and its refusals.
#include "TestSupport.h"
#include "builder/toolchain/CartridgeHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kiln::test::ReadFile;
using kiln::test::RunProgram;
using kiln::test::TempFolder;
using kiln::test::WriteFile;

// gbafix is run from the tools folder of the devkitadv tree.
std::string GbafixPath() {
    return (kiln::test::DevkitadvPath() / "tools" / "gbafix").string();
}

// A 256-byte file whose every byte is its own offset, so any stray write shows.
std::string CountingFile() {
    std::string bytes(256, '\0');
    // Each byte starts as its own offset, so comparing against the expected file shows any byte
    // written outside the header fields.
    std::iota(bytes.begin(), bytes.end(), '\0');
    return bytes;
}

// -t writes the title at 0xA0, -c the game code at 0xAC and -v the version at 0xBC; with no -m,
// the maker code at 0xB0 becomes "00", 0xB2 gets 0x96, and the file keeps its size.
TEST(Gbafix, WritesTheLogoTheFieldsAndTheCheckAndNothingElse) {
    TempFolder folder;
    const std::string original = CountingFile();
    WriteFile(folder / "qtx.gba", original);
    const auto result =
        RunProgram(GbafixPath(), {"qtx.gba", "-tQTX_Advance", "-cQTXA", "-v1"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string rom = ReadFile(folder / "qtx.gba");
    ASSERT_EQ(rom.size(), original.size());

    const std::string logo = kiln::test::BootLogo();
    ASSERT_EQ(logo.size(), 156u) << "the boot logo file of builder/toolchain is missing";
    std::string expected = original;
    expected.replace(0x04, logo.size(), logo);
    expected.replace(0xA0, 12, std::string("QTX_Advance\0", 12));
    expected.replace(0xAC, 4, "QTXA");
    expected.replace(0xB0, 2, "00");
    expected[0xB2] = '\x96';
    expected[0xBC] = 1;
    // The complement at 0xBD is chosen so that 0x19 plus the bytes 0xA0 to 0xBD sums to 0 modulo
    // 256. For a partial sum of 0x1234 it is -0x1234 & 0xFF = 0xCC, and 0x34 + 0xCC = 0x100.
    unsigned sum = 0x19;
    for (int i = 0xA0; i <= 0xBC; ++i)
        sum += static_cast<unsigned char>(expected[i]);
    expected[0xBD] = static_cast<char>(-sum & 0xFF);
    EXPECT_EQ(rom, expected);
}

// The options of the usual devkit tool that build scripts pass: each changes only its own bytes
// (and the complement), and -p pads with 0xFF to the next power of two.
TEST(Gbafix, VersionDebugMakerAndPaddingAsBuildScriptsPassThem) {
    const std::string logo = kiln::test::BootLogo();
    ASSERT_EQ(logo.size(), 156u);
    // Each case lists only the bytes its options change. -p pads to PaddedSize, so 300 bytes
    // become 512. -d writes 0xA5 at 0x9C, with 0x80 or 0 at 0xB4 for 1 or 0. -r reads its leading
    // number, so 1.0 gives 1 and 0x1F gives 0x1F.
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::size_t size;
        std::size_t PaddedSize;
        std::vector<std::pair<std::size_t, std::string>> fields;
    } cases[] = {
        {"version and padding", {"-r1", "-p"}, 300, 512, {{0xBC, "\x01"}}},
        {"already a power of two", {"-p"}, 256, 256, {}},
        {"debugging entry 1", {"-d1"}, 256, 256, {{0x9C, "\xA5"}, {0xB4, "\x80"}}},
        {"debugging entry 0", {"-d0"}, 256, 256, {{0x9C, "\xA5"}, {0xB4, std::string(1, '\0')}}},
        {"maker and version", {"-mXY", "-v7"}, 256, 256, {{0xB0, "XY"}, {0xBC, "\x07"}}},
        // As devkitPro's gbafix reads it: the leading number, base from its prefix.
        {"a version written 1.0, as a jam game's Makefile does",
         {"-r1.0"},
         256,
         256,
         {{0xBC, "\x01"}}},
        {"a hexadecimal version", {"-r0x1F"}, 256, 256, {{0xBC, "\x1F"}}},
        {"a title of all 12 characters", {"-tABCDEFGHIJKL"}, 256, 256, {{0xA0, "ABCDEFGHIJKL"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string original(c.size, '\0');
        std::iota(original.begin(), original.end(), '\0');
        WriteFile(folder / "rom.gba", original);
        std::vector<std::string> arguments{"rom.gba"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = RunProgram(GbafixPath(), arguments, folder.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;

        std::string expected = original;
        expected.replace(0x04, logo.size(), logo);
        expected.replace(0xB0, 2, "00");
        expected[0xB2] = '\x96';
        for (const auto& [offset, bytes] : c.fields)
            expected.replace(offset, bytes.size(), bytes);
        unsigned sum = 0x19;
        for (int i = 0xA0; i <= 0xBC; ++i)
            sum += static_cast<unsigned char>(expected[i]);
        expected[0xBD] = static_cast<char>(-sum & 0xFF);
        // resize only grows the string when PaddedSize is larger, filling the new bytes with 0xFF;
        // where the two sizes are equal, nothing changes.
        expected.resize(c.PaddedSize, '\xFF');
        EXPECT_EQ(ReadFile(folder / "rom.gba"), expected);
    }
}

TEST(Gbafix, PaddedSizeStopsAtTheCartridgeSpace) {
    // PaddedSize rounds up to a power of two, at most 32 MiB: 192 gives 256, 4 MiB stays 4 MiB, 16
    // MiB plus one gives 32 MiB, and anything over 32 MiB gives 0, meaning no size fits.
    EXPECT_EQ(kiln::PaddedSize(192), 256u);
    EXPECT_EQ(kiln::PaddedSize(4u << 20), 4u << 20);
    EXPECT_EQ(kiln::PaddedSize((16u << 20) + 1), 32u << 20);
    EXPECT_EQ(kiln::PaddedSize((32u << 20) + 1), 0u);
}

TEST(Gbafix, ComplementMakesTheHeaderSumCome0) {
    // The header starts zeroed, and a version of 200 still fits its single byte.
    std::array<std::uint8_t, kiln::HeaderSize> header{};
    kiln::HeaderFields fields;
    fields.title = "ANY";
    fields.gameCode = "ABCD";
    fields.version = 200;
    kiln::WriteHeader(header, fields);
    unsigned sum = 0x19;
    for (std::size_t i = 0xA0; i <= 0xBD; ++i)
        sum += header[i];
    EXPECT_EQ(sum % 256, 0u);
}

// Sizes at the cartridge's edges: an empty file is no ROM, a power of two needs no padding
// however large, a ROM over 32 MiB is fixed with a warning, and padding that the disk refuses
// leaves the file as it was, header included.
TEST(Gbafix, SizesAtTheEdgesAndAFullDisk) {
    constexpr std::uint64_t MiB = 1u << 20;
    const struct {
        const char* name;
        std::uint64_t size;
        std::vector<std::string> options;
        std::optional<std::uint64_t> diskSpace;
        int status;
        std::string inErr;
        std::uint64_t sizeAfter;
        bool headerWritten;
    } cases[] = {
        {"empty", 0, {"-p"}, {}, 1, "is too small to be a ROM", 0, false},
        {"64 MiB, a power of two",
         64 * MiB,
         {"-p"},
         {},
         0,
         "64 MiB, more than the 32",
         64 * MiB,
         true},
        {"40 MiB", 40 * MiB, {}, {}, 0, "40 MiB, more than the 32", 40 * MiB, true},
        {"40 MiB padded", 40 * MiB, {"-p"}, {}, 1, "too large to pad", 40 * MiB, false},
        {"padding on a full disk", 300, {"-p"}, 400, 1, "cannot write", 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path rom = folder / "rom.gba";
        // Only the first 256 bytes, or fewer for a smaller size, carry the counting pattern;
        // resize_file fills the rest with zeros.
        std::string start(std::min<std::uint64_t>(c.size, 256), '\0');
        std::iota(start.begin(), start.end(), '\0');
        WriteFile(rom, start);
        fs::resize_file(rom, c.size); // sparse: large sizes cost no disk
        std::vector<std::string> arguments{"rom.gba", "-tEDGE"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // In the full-disk case, the 300-byte ROM would need 512 bytes once padded, more than the
        // 400 given as disk space.
        const auto result = RunProgram(GbafixPath(), arguments, folder.path(),
                                       gbakit::test::RunOptions{c.diskSpace});
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_NE(result.err.find(c.inErr), std::string::npos) << result.err;
        // Every case, the passing ones too, must leave exactly one line on standard error.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_EQ(fs::file_size(rom), c.sizeAfter);
        std::string after(start.size(), '\0');
        std::ifstream(rom, std::ios::binary).read(after.data(), std::streamsize(after.size()));
        // The start still matches the original exactly when no header was written.
        EXPECT_EQ(after == start, !c.headerWritten);
        if (c.headerWritten)
            EXPECT_EQ(after.substr(0xA0, 5), std::string("EDGE\0", 5));
    }
}

// Each bad file or option gives a nonzero status and one line on standard error. A title over 12
// characters, a code over 4, -v256, -d2 and -p with a value are all refused, and the two readable
// files stay byte for byte as they were.
TEST(Gbafix, RefusesBadFilesAndOptionsWithOneLine) {
    TempFolder folder;
    WriteFile(folder / "short.gba", std::string(0xBF, 'x'));
    WriteFile(folder / "good.gba", CountingFile());
    fs::create_directory(folder / "folder.gba");
    // A named pipe with no writer: opening it for reading would wait for ever.
    ASSERT_EQ(mkfifo((folder / "pipe.gba").c_str(), 0644), 0);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"missing file", {"none.gba", "-tA"}},
        {"shorter than the header", {"short.gba", "-tA"}},
        {"a folder", {"folder.gba", "-tA"}},
        {"a named pipe", {"pipe.gba", "-tA"}},
        {"13-character title", {"good.gba", "-tTHIRTEENCHARS"}},
        {"5-character code", {"good.gba", "-cABCDE"}},
        {"version beyond a byte", {"good.gba", "-v256"}},
        {"no file", {"-tA"}},
        {"unknown option", {"good.gba", "-x"}},
        {"debugging entry 2", {"good.gba", "-d2"}},
        {"version without a number", {"good.gba", "-r"}},
        {"version that starts with no digit", {"good.gba", "-rv1"}},
        {"padding with a value", {"good.gba", "-p2"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto result = RunProgram(GbafixPath(), test.arguments, folder.path());
        EXPECT_NE(result.exitCode, 0);
        EXPECT_FALSE(result.err.empty());
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
    }
    EXPECT_EQ(ReadFile(folder / "short.gba"), std::string(0xBF, 'x'));
    EXPECT_EQ(ReadFile(folder / "good.gba"), CountingFile());
}

} // namespace
