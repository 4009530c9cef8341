// Dependency files as GCC writes them: names quoted so that make reads them back, every file the
// run read and wrote, in lumaqc's own flags and after grit's words.
#include "cli/outputs/DependencyFile.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gbakit::test::ReadFile;
using gbakit::test::RunProgram;
using gbakit::test::TempFolder;
using gbakit::test::WriteFile;

// Writes a 16x16 PNG under any name, spaces, $, #, backslashes or a line break included;
// ASSERT_TRUE needs the void return here and on failure ends only this helper, not the calling
// test.
void SavePicture(const TempFolder& folder, const std::string& name) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(40, 80, 160));
    image.setPixel(3, 3, qRgb(255, 255, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(folder.File(name)), "PNG"));
}

gbakit::test::RunResult RunLumaqc(const TempFolder& folder, const std::vector<std::string>& args) {
    return RunProgram(LUMAQC_PATH, args, folder.path());
}

TEST(DependencyFile, NamesAreQuotedAsMakeReadsThem) {
    struct Case {
        const char* name;
        const char* quoted;
    };
    const std::vector<Case> cases = {
        {"plain/title.png", "plain/title.png"},
        {"my title.png", "my\\ title.png"},
        {"tab\there.png", "tab\\\there.png"},
        {"cost$5.png", "cost$$5.png"},
        {"$$.png", "$$$$.png"},
        {"level#2.png", "level\\#2.png"},
        // 2N+1 backslashes before a space are N backslashes and the space.
        {"a\\ b.png", "a\\\\\\ b.png"},
        {"a\\\\ b.png", "a\\\\\\\\\\ b.png"},
        {"a\\b.png", "a\\b.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumaqc::MakeQuoted(c.name), c.quoted) << c.name;
    EXPECT_THROW(lumaqc::MakeQuoted("two\nlines.png"), lumaqc::DependencyFlagError);
}

// Each name gets a folder of its own, so one case's files cannot satisfy or confuse the next.
TEST(DependencyFile, MakeFindsEveryTrickyNameItWasGiven) {
    const std::vector<std::string> names = {"my title.png", "cost$5.png", "level#2.png",
                                            "back\\ slash.png"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const TempFolder folder;
        SavePicture(folder, name);
        const auto run =
            RunLumaqc(folder, {"-m", "3", "-f", "s", "-H", "-MD", "-o", "out.s", name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(fs::exists(folder / "out.d"));
        // make reads the rule, finds the picture under its own name and the outputs newer; once
        // they are older, the picture's rule would run.
        const std::vector<std::string> make = {"-q",   "-f", "out.d", "--eval", "out.h: ; @true",
                                               "out.h"};
        // make -q exits 0 when out.h needs no remaking: out.d names the picture as its
        // prerequisite, and the --eval rule gives out.h an empty recipe. A misread name would
        // point at a file that does not exist, and make would fail instead of reporting it up to
        // date.
        const auto upToDate = RunProgram("/usr/bin/make", make, folder.path());
        EXPECT_EQ(upToDate.exitCode, 0) << upToDate.err << ReadFile(folder / "out.d");
        // Sets both the access and modification times of out.h to one fixed moment long before the
        // run, so the picture is now newer and make -q must exit 1.
        const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, folder.File("out.h").c_str(), past, 0), 0);
        const auto stale = RunProgram("/usr/bin/make", make, folder.path());
        EXPECT_EQ(stale.exitCode, 1) << stale.err;
    }
}

TEST(DependencyFile, TheRuleNamesEveryOutputAndEveryInput) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* depfile;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"-MD beside the first output, every output a target",
         {"-m", "3", "-f", "s", "-H", "-MD", "-o", "gfx/a.s", "a.png"},
         "gfx/a.d",
         "gfx/a.s gfx/a.h: \\\n a.png\n"},
        {"-MF, -MT as given, -MQ quoted, -MP",
         {"-m", "3", "-f", "c", "-MF", "deps/a.dep", "-MT", "$(OUT)", "-MQ", "$x y", "-MP",
          "a.png"},
         "deps/a.dep",
         "$(OUT) $$x\\ y: \\\n a.png\n\na.png:\n"},
        {"attached values",
         {"-m", "3", "-f", "bin", "-MFa.dep", "-MTall", "a.png"},
         "a.dep",
         "all: \\\n a.png\n"},
        {"tiles as binary and a preview",
         {"-t", "4", "-f", "bin", "-o", "t.bin", "--preview", "t.png", "-MD", "b.png"},
         "t.d",
         "t.img.bin t.map.bin t.pal.bin t.png: \\\n b.png\n"},
        {"a shared palette: both pictures and the palette",
         {"-m", "4", "--shared-palette", "-n", "pal", "-f", "s", "-o", "out/", "-MD", "a.png",
          "b.png"},
         "out/a.d",
         "out/a.s out/b.s out/pal.s: \\\n a.png \\\n b.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        SavePicture(folder, "a.png");
        SavePicture(folder, "b.png");
        // deps/ and gfx/ exist before any run, because two of the cases write into them.
        fs::create_directories(folder / "deps");
        fs::create_directories(folder / "gfx");
        const auto run = RunLumaqc(folder, c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(folder / c.depfile), c.text);
    }
}

// Usage errors exit 2, while the line-break name exits 1. After every case a.png must be
// unchanged, which the -MF case naming it tests, and no dependency file for the line-break name
// may exist.
TEST(DependencyFile, WrongFlagsAndImpossibleFilesAreRefusedInOneLine) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"an unknown -M flag", {"-MX", "a.png"}, 2, "unknown option '-MX'"},
        {"-MF without its file", {"a.png", "-MF"}, 2, "missing value after '-MF'"},
        {"-MD beside a stream",
         {"-m", "3", "-f", "bin", "-o", "-", "-MD", "a.png"},
         2,
         "give -MF FILE"},
        {"-MF naming the input",
         {"-m", "3", "-f", "s", "-MF", "a.png", "a.png"},
         2,
         "would replace the input a.png"},
        {"a picture whose name no rule can hold",
         {"-m", "3", "-f", "s", "-MD", "two\nlines.png"},
         1,
         "make rules cannot hold a line break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        SavePicture(folder, "a.png");
        // Both pictures exist in every case, so only the flags decide the outcome.
        SavePicture(folder, "two\nlines.png");
        const auto before = ReadFile(folder / "a.png");
        const auto run = RunLumaqc(folder, c.arguments);
        EXPECT_EQ(run.exitCode, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(folder / "a.png"), before);
        EXPECT_FALSE(fs::exists(folder / "two\nlines.d"));
    }
}

// In grit mode the -M flags come after grit's words. a.grit beside a.png holds that picture's
// options and is listed as an input, with an empty rule from -MP; given -ff, shared.opts is listed
// after a.png and a.grit does not appear.
TEST(DependencyFile, GritModeTakesTheFlagsAfterItsWordsAndListsTheOptionFiles) {
    const TempFolder folder;
    SavePicture(folder, "a.png");
    SavePicture(folder, "b.png");
    WriteFile(folder / "a.grit", "-gB8 -gt\n");
    WriteFile(folder / "shared.opts", "-gb -gB8\n");
    {
        const auto run = RunLumaqc(folder, {"--grit", "a.png", "-fts", "-MD", "-MP"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(folder / "a.d"),
                  "a.s a.h: \\\n a.png \\\n a.grit\n\na.png:\n\na.grit:\n");
    }
    {
        const auto run = RunLumaqc(
            folder, {"--grit", "a.png", "b.png", "-fts", "-ff", "shared.opts", "-MF", "both.d"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(folder / "both.d"),
                  "a.s a.h b.s b.h: \\\n a.png \\\n shared.opts \\\n b.png\n");
    }
    {
        // A Makefile that cannot add flags names the file in the environment, '%' the stem.
        setenv("LUMAQC_DEPFILE", "%.grit.d", 1);
        // LUMAQC_DEPFILE names the dependency file, with % replaced by the output stem from
        // -ob_out, giving b_out.grit.d.
        const auto run = RunLumaqc(folder, {"--grit", "b.png", "-gb", "-gB8", "-fts", "-ob_out"});
        // Unset before the assertions: a failing ASSERT returns at once and would otherwise leave
        // the variable set for every later test in the process.
        unsetenv("LUMAQC_DEPFILE");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(folder / "b_out.grit.d"), "b_out.s b_out.h: \\\n b.png\n");
    }
}

} // namespace
