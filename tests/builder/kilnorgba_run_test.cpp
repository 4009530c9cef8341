// The real kilnorgba binary with the real toolchain, in temporary folders, output captured.
#include "commands-posix.h"
#include "test_support.h"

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

const std::string kBanner =
    "KilnorGBA: the ROM build driver of the GBA bitmap kit, after Zorblat's original.\n"
    "For this tool to work properly, your GBA Projects must all be organized in folders.\n"
    "The source file MUST be named 'main.c.'\n\n\n\n\n";
const std::string kCompiling = "Compiling source and data...\n";
const std::string kCompiled =
    "No errors were found. In the process, object files were created.\n\n";
const std::string kLinking = "Making an .elf file from the .o file...\n";
const std::string kLinked("ELF Built! \x02\n\n", 14);
const std::string kImaging = "Making GBA ROM file from the .elf file...\n";
const std::string kImaged("ROM Built! \x02\n\n", 14);
const std::string kPrompt = "Press any key to continue . . . \n";
const std::string kSuccess =
    kBanner + kCompiling + kCompiled + kLinking + kLinked + kImaging + kImaged + kPrompt;
const std::string kCompileFailed = "Compilation failed. Either there is an error in the coding of "
                                   "one of the stuff, or a file doesn't exist.\n";

const std::string kEeDat("ee.dat: data joined to the image \x00\x01\x02\xff", 37);

RunResult runKilnorgba(const TempFolder& folder) {
    return kiln::test::RunProgram(kiln::test::kilnorgbaPath(), {}, folder.path());
}

TEST(KilnorgbaRun, GoodFolderLeavesOnlyTheSourcesAndTheRom) {
    TempFolder folder;
    WriteFile(folder / "main.c", kiln::test::exampleMainC());
    WriteFile(folder / "ee.dat", kEeDat);
    const RunResult result = runKilnorgba(folder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, kSuccess);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(FolderNames(folder.path()), (Names{"ee.dat", "main.c", "qtx.gba"}));

    // main.gba, made again by hand with the same toolchain, must be qtx.gba's start.
    TempFolder again;
    WriteFile(again / "main.c", kiln::test::exampleMainC());
    {
        kiln::test::CurrentFolder inFolder(again.path());
        kiln::PosixCommandRunner runner(kiln::test::devkitadvPath());
        ASSERT_EQ(runner.run("C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork main.c"), 0);
        ASSERT_EQ(runner.run("C:\\devkitadv\\bin\\gcc -marm -mthumb-interwork -o main.elf *.o"), 0);
        ASSERT_EQ(runner.run("C:\\devkitadv\\bin\\objcopy -O binary main.elf main.gba"), 0);
    }
    const std::string image = ReadFile(again / "main.gba");
    const std::string rom = ReadFile(folder / "qtx.gba");
    ASSERT_EQ(rom.size(), image.size() + kEeDat.size());
    EXPECT_EQ(image.size() % 4, 0u);
    EXPECT_EQ(rom.substr(image.size()), kEeDat);
    EXPECT_EQ(rom.substr(0, 4), image.substr(0, 4));
    EXPECT_EQ(rom.substr(4, 156), kiln::test::bootLogo());
    EXPECT_EQ(rom.substr(0xC0, image.size() - 0xC0), image.substr(0xC0));
    EXPECT_EQ(rom.substr(0xA0, 0x1E),
              std::string("QTX_Advance\0QTXA00\x96\0\0\0\0\0\0\0\0\0\x01", 29) + rom[0xBD]);
}

TEST(KilnorgbaRun, EachFolderGivesItsOutputAndLeavesItsFiles) {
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
         {{"ee.dat", kEeDat}},
         {},
         kBanner + kCompiling + kCompileFailed + kPrompt,
         "main.c",
         {"ee.dat"}},
        {"compile error",
         {{"main.c", "int main(void) { return undeclared; }\n"}},
         {},
         kBanner + kCompiling + kCompileFailed + kPrompt,
         "undeclared",
         {"main.c"}},
        {"link error",
         {{"main.c", "void missing(void);\nint main(void) { missing(); return 0; }\n"}},
         {},
         kBanner + kCompiling + kCompiled + kLinking +
             "There are problems with main.o. Please fix your source code.\n" + kPrompt,
         "missing",
         {"main.c", "main.o"}},
        {"no ee.dat: not reported",
         {{"main.c", kiln::test::exampleMainC()}},
         {},
         kSuccess,
         "",
         {"main.c"}},
        // The join fails with its line and the finish step goes on as without ee.dat.
        {"ee.dat is a folder",
         {{"main.c", kiln::test::exampleMainC()}},
         {"ee.dat"},
         kSuccess,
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
        const RunResult result = runKilnorgba(folder);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, test.out);
        EXPECT_NE(result.err.find(test.inErr), std::string::npos) << result.err;
        Names left = test.left;
        left.insert({"notes.txt", "assets.gba"});
        EXPECT_EQ(FolderNames(folder.path()), left);
    }
}

} // namespace
