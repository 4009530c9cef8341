// The real kilnorgba binary with the real toolchain, in temporary folders, output captured.
#include "TestSupport.h"
#include "builder/Commands-posix.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using kiln::test::FolderNames;
using kiln::test::ReadFile;
using kiln::test::RunResult;
using kiln::test::TempFolder;
using kiln::test::WriteFile;
using Names = std::set<std::string>;

// The expected standard output is built from these pieces in run order, so each case lists exactly
// the steps it reaches, always ending with the pause prompt.
const std::string Banner =
    "KilnorGBA: the ROM build driver of the GBA bitmap kit, after Zorblat's original.\n"
    "For this tool to work properly, your GBA Projects must all be organized in folders.\n"
    "The source file MUST be named 'main.c.'\n\n\n\n\n";
const std::string Compiling = "Compiling source and data...\n";
const std::string Compiled = "No errors were found. In the process, object files were created.\n\n";
const std::string Linking = "Making an .elf file from the .o file...\n";
const std::string Linked("ELF Built! \x02\n\n", 14);
const std::string Imaging = "Making GBA ROM file from the .elf file...\n";
const std::string Imaged("ROM Built! \x02\n\n", 14);
const std::string Prompt = "Press any key to continue . . . \n";
const std::string Success =
    Banner + Compiling + Compiled + Linking + Linked + Imaging + Imaged + Prompt;
const std::string CompileFailed = "Compilation failed. Either there is an error in the coding of "
                                  "one of the stuff, or a file doesn't exist.\n";

// Its 37 bytes include a zero byte and 0xFF, so the join is checked byte for byte.
const std::string EeDat("ee.dat: data joined to the image \x00\x01\x02\xff", 37);

RunResult RunKilnorgba(const TempFolder& folder) {
    return kiln::test::RunProgram(kiln::test::KilnorgbaPath(), {}, folder.path());
}

TEST(KilnorgbaRun, GoodFolderLeavesOnlyTheSourcesAndTheRom) {
    TempFolder folder;
    WriteFile(folder / "main.c", kiln::test::ExampleMainC());
    WriteFile(folder / "ee.dat", EeDat);
    const RunResult result = RunKilnorgba(folder);
    EXPECT_EQ(result.exitCode, 0);
    // A good run prints every step and writes nothing to standard error, and only main.c, ee.dat
    // and qtx.gba remain afterwards.
    EXPECT_EQ(result.out, Success);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(FolderNames(folder.path()), (Names{"ee.dat", "main.c", "qtx.gba"}));

    // main.gba, made again by hand with the same toolchain, must be qtx.gba's start.
    TempFolder again;
    WriteFile(again / "main.c", kiln::test::ExampleMainC());
    {
        kiln::test::CurrentFolder inFolder(again.path());
        // Running the same gcc, link and objcopy commands through PosixCommandRunner in a second
        // folder gives the bare image that qtx.gba must start with.
        kiln::PosixCommandRunner runner(kiln::test::DevkitadvPath());
        ASSERT_EQ(runner.Run("C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork main.c"), 0);
        ASSERT_EQ(runner.Run("C:\\devkitadv\\bin\\gcc -marm -mthumb-interwork -o main.elf *.o"), 0);
        ASSERT_EQ(runner.Run("C:\\devkitadv\\bin\\objcopy -O binary main.elf main.gba"), 0);
    }
    const std::string image = ReadFile(again / "main.gba");
    const std::string rom = ReadFile(folder / "qtx.gba");
    // qtx.gba is the image followed by ee.dat, and the image is a multiple of 4 bytes long.
    ASSERT_EQ(rom.size(), image.size() + EeDat.size());
    EXPECT_EQ(image.size() % 4, 0u);
    EXPECT_EQ(rom.substr(image.size()), EeDat);
    // Outside the header, the image is unchanged: its first 4 bytes and everything from 0xC0 on
    // stay the same, while bytes 4 to 159 hold the boot logo.
    EXPECT_EQ(rom.substr(0, 4), image.substr(0, 4));
    EXPECT_EQ(rom.substr(4, 156), kiln::test::BootLogo());
    EXPECT_EQ(rom.substr(0xC0, image.size() - 0xC0), image.substr(0xC0));
    // The 30 bytes from 0xA0 are the 12-byte title, the code QTXA, maker 00, 0x96, nine zeros,
    // version 1 and the complement, which is taken from the ROM itself.
    EXPECT_EQ(rom.substr(0xA0, 0x1E),
              std::string("QTX_Advance\0QTXA00\x96\0\0\0\0\0\0\0\0\0\x01", 29) + rom[0xBD]);
}

TEST(KilnorgbaRun, EachFolderGivesItsOutputAndLeavesItsFiles) {
    // These leftover build outputs, in any letter case, such as OLD.GBA, must be gone after each
    // run.
    const std::string oldFiles[] = {"qtx.gba", "OLD.GBA",  "main.o", "data7.o",
                                    "x.o",     "main.elf", "a.sav"};
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> folders;
        std::string out;
        std::string inErr;
        Names left;
    } cases[] = {
        {"no main.c",
         {{"ee.dat", EeDat}},
         {},
         Banner + Compiling + CompileFailed + Prompt,
         "main.c",
         {"ee.dat"}},
        {"compile error",
         {{"main.c", "int main(void) { return undeclared; }\n"}},
         {},
         Banner + Compiling + CompileFailed + Prompt,
         "undeclared",
         {"main.c"}},
        {"link error",
         {{"main.c", "void missing(void);\nint main(void) { missing(); return 0; }\n"}},
         {},
         Banner + Compiling + Compiled + Linking +
             "There are problems with main.o. Please fix your source code.\n" + Prompt,
         "missing",
         {"main.c", "main.o"}},
        {"no ee.dat: not reported",
         {{"main.c", kiln::test::ExampleMainC()}},
         {},
         Success,
         "",
         {"main.c"}},
        // The join fails with its line and the finish step goes on as without ee.dat.
        {"ee.dat is a folder",
         {{"main.c", kiln::test::ExampleMainC()}},
         {"ee.dat"},
         Success,
         "ee.dat",
         {"main.c", "ee.dat"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        for (const auto& [name, bytes] : test.files)
            WriteFile(folder / name, bytes);
        for (const std::string& name : test.folders)
            fs::create_directory(folder / name);
        // Old build files go at the start even when the build fails; folders and others stay.
        for (const std::string& name : oldFiles)
            WriteFile(folder / name, "old");
        WriteFile(folder / "notes.txt", "kept");
        fs::create_directory(folder / "assets.gba");
        const RunResult result = RunKilnorgba(folder);
        // Every case, the failing ones too, ends with status 0; a failure shows only in the output
        // text and on standard error.
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, test.out);
        EXPECT_NE(result.err.find(test.inErr), std::string::npos) << result.err;
        Names left = test.left;
        // notes.txt and the folder assets.gba survive every run.
        left.insert({"notes.txt", "assets.gba"});
        EXPECT_EQ(FolderNames(folder.path()), left);
    }
}

} // namespace

namespace {

// A run removes the folder's build files first: an argument, which kilnorgba takes none of, must
// not cost the user them.
TEST(KilnorgbaRun, AnyArgumentShowsTheUsageAndTouchesNothing) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"main.c"}, {"", "x"}}) {
        SCOPED_TRACE(arguments.front());
        TempFolder folder;
        WriteFile(folder / "main.c", kiln::test::ExampleMainC());
        for (const char* name : {"qtx.gba", "main.o", "main.elf", "a.sav"})
            WriteFile(folder / name, "old");
        const RunResult result =
            kiln::test::RunProgram(kiln::test::KilnorgbaPath(), arguments, folder.path());
        // A run with an argument ends with status 2 and a single usage line, and every old file
        // stays, qtx.gba's contents included.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("usage: kilnorgba")) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
        EXPECT_EQ(FolderNames(folder.path()),
                  (Names{"a.sav", "main.c", "main.elf", "main.o", "qtx.gba"}));
        EXPECT_EQ(ReadFile(folder / "qtx.gba"), "old");
    }
}

} // namespace
