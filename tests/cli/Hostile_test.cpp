// lumaqc against what an attacker or an unlucky build throws at it: streams and devices as
// outputs, closed streams, FIFOs and endless devices as inputs, names that carry code or terminal
// commands, names that are not UTF-8 or very long, and damaged or oversized pictures.
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::RunResult;
using gbakit::test::TempFolder;
using gbakit::test::WriteFile;

/// A shell command line in `folder`, with lumaqc as "$LUMAQC", so that redirections, closed
/// streams and files opened to append are set up exactly as a user's shell would.
RunResult Shell(const fs::path& folder, const std::string& command) {
    // LUMAQC_PATH is a string literal, so it joins "LUMAQC='" and "'; " at compile time. The
    // variable is set before the caller's command runs. It is a shell variable only, so a nested
    // sh must export it first.
    return gbakit::test::RunProgram("/bin/sh", {"-c", "LUMAQC='" LUMAQC_PATH "'; " + command},
                                    folder);
}

// Writes the low `size` bytes of value, least significant first, as BMP headers store them. For
// example, 0x00000046 with size 4 gives 46 00 00 00.
void Append(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

/// An 8-bit 240x160 bitmap whose colour table has 4 entries while its pixels use indices up to
/// 199: the pixels past the table are every tenth.
std::string BitmapWithShortColourTable() {
    // Worked sizes: the headers take 14 + 40 bytes, the table 4 * 4 = 16, and the pixels 240 * 160
    // = 38400, for 38470 bytes in all. Each 240-byte row is already a multiple of 4, so no row
    // padding is written.
    constexpr int Width = 240, Height = 160, Table = 4;
    std::string bytes = "BM";
    Append(bytes, 14 + 40 + Table * 4 + Width * Height, 4);
    // Two reserved 16-bit fields, written together as one zero.
    Append(bytes, 0, 4);
    // Offset of the pixel data: 14 + 40 + 16 = 70.
    Append(bytes, 14 + 40 + Table * 4, 4);
    // The 40-byte info header: width, a positive height, 1 plane and 8 bits per pixel, followed by
    // six 4-byte fields. All of these are zero except the colours-used count, which is set to
    // Table, so the table really has only 4 entries.
    for (const auto& [value, size] : std::vector<std::pair<std::uint32_t, int>>{{40, 4},
                                                                                {Width, 4},
                                                                                {Height, 4},
                                                                                {1, 2},
                                                                                {8, 2},
                                                                                {0, 4},
                                                                                {0, 4},
                                                                                {0, 4},
                                                                                {0, 4},
                                                                                {Table, 4},
                                                                                {0, 4}})
        Append(bytes, value, size);
    // Each table entry is four bytes, stored low byte first by Append.
    for (std::uint32_t colour : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu})
        Append(bytes, colour, 4);
    // Every index i that is a multiple of 10 gets 199, past the 4-entry table: 38400 / 10 = 3840
    // pixels, the count the warning in BadInputsFailInOneLineAndTheBatchGoesOn expects. The rest
    // use i % 4, which stays inside the table.
    for (int i = 0; i < Width * Height; ++i)
        bytes += char(i % 10 == 0 ? 199 : i % Table);
    return bytes;
}

// Each test gets a fresh TempFolder holding pic.png, plus expectedC, the C text of a plain run, as
// the reference for the other runs.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        // Pixel (x, y) gets red x, green y and blue x*y & 255, so the picture has many colours.
        QImage picture(240, 160, QImage::Format_RGB32);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x)
                picture.setPixel(x, y, qRgb(x, y, (x * y) & 255));
        // An ASSERT inside SetUp ends the test before its body runs, so no test works without
        // pic.png.
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("pic.png"))));
        expectedC = Run({"-f", "c", "-o", "expected.c", "pic.png"});
        ASSERT_FALSE(expectedC.empty());
    }

    /// The output of a plain run, to compare the others with.
    std::string Run(const std::vector<std::string>& arguments) {
        // Run takes the second-to-last argument as the output file, so callers must end with "-o
        // name input". For example, {"-f", "c", "-o", "expected.c", "pic.png"} reads "expected.c".
        // Deleting the file afterwards leaves the folder holding only pic.png. Later tests that
        // compare the folder's whole listing depend on that.
        const RunResult run = gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
        // EXPECT rather than ASSERT, so the file is still read and removed after a failed run.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = ReadFile(folder / arguments[arguments.size() - 2]);
        fs::remove(folder / arguments[arguments.size() - 2]);
        return bytes;
    }

    TempFolder folder;
    std::string expectedC;
};

TEST_F(Hostile, StreamsAreWrittenInPlaceAndNeverReplaced) {
    // Links of the test's own into the process's descriptors stand for /dev/stdout and /dev/stderr.
    fs::create_symlink("/proc/self/fd/1", folder / "my-stdout");
    fs::create_symlink("/proc/self/fd/2", folder / "my-stderr");
    struct Case {
        const char* what;
        std::string command;
        int status;
        std::function<void(const RunResult&)> check;
    };
    const std::vector<Case> cases = {
        {"'-' is standard output, with the verbose lines kept out of the data",
         "\"$LUMAQC\" -v -f c -o - pic.png", 0,
         [&](const RunResult& run) {
             // Compared with == inside EXPECT_TRUE, so a mismatch does not print the whole C text.
             EXPECT_TRUE(run.out == expectedC);
             EXPECT_TRUE(run.err.starts_with("pic.png -> - (Mode 3, ")) << run.err;
         }},
        {"a link to standard error receives the data and stays a link",
         "\"$LUMAQC\" -f c -o my-stderr pic.png", 0,
         [&](const RunResult& run) {
             // The link resolves through /proc/self/fd/2 of lumaqc's own process, so the data
             // lands in the captured standard error. The link still existing shows the program
             // wrote through it rather than putting a new file in its place.
             EXPECT_TRUE(run.err == expectedC);
             EXPECT_TRUE(fs::is_symlink(folder / "my-stderr"));
         }},
        {"standard output opened to append keeps what it held",
         "echo x > app.log; \"$LUMAQC\" -f c -o my-stdout pic.png >> app.log; echo y >> app.log", 0,
         [&](const RunResult&) {
             // The shell opens app.log to append, so the output must fall between "x" and "y".
             // Truncating or replacing the target would lose the "x".
             EXPECT_TRUE(ReadFile(folder / "app.log") == "x\n" + expectedC + "y\n");
             EXPECT_TRUE(fs::is_symlink(folder / "my-stdout"));
         }},
        {"a closed standard output is a failure, not a file",
         "\"$LUMAQC\" -f c -o my-stdout pic.png >&-", 1,
         [&](const RunResult& run) {
             // ">&-" closes descriptor 1, so the link's target does not exist inside lumaqc. The
             // run must report that and create no regular file named my-stdout.
             EXPECT_EQ(run.err, "lumaqc: pic.png: cannot write my-stdout: standard output is "
                                "closed\n");
             EXPECT_TRUE(fs::is_symlink(folder / "my-stdout"));
         }},
        {"verbose lines to a closed standard output never fail a picture",
         "\"$LUMAQC\" -v -f bin -o out/ pic.png pic.png.png pic3.png 2>&1 >&-", 1,
         [&](const RunResult& run) {
             // "2>&1 >&-" is applied left to right. Standard error first joins the captured
             // standard output, and then descriptor 1 is closed. So the program's error line
             // appears in run.out, while all three pictures are still written.
             EXPECT_EQ(run.out, "lumaqc: cannot write standard output\n");
             // pic.png.png becomes pic.png.bin, so its output does not clash with pic.bin.
             EXPECT_EQ(FolderNames(folder / "out"),
                       (std::set<std::string>{"pic.bin", "pic.png.bin", "pic3.bin"}));
         }},
    };
    // The copies are made after the cases are built. The lambdas capture by reference, so they
    // read expectedC and folder when they run.
    fs::copy_file(folder / "pic.png", folder / "pic.png.png");
    fs::copy_file(folder / "pic.png", folder / "pic3.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = Shell(folder.path(), c.command);
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        c.check(run);
        // After every case, no name starting with a dot remains, so no temporary file is left
        // behind.
        for (const std::string& name : FolderNames(folder.path()))
            EXPECT_FALSE(name.starts_with(".")) << name;
        // Removing files that were never made is harmless, so every case can be cleaned up the
        // same way.
        fs::remove(folder / "app.log");
        fs::remove_all(folder / "out");
    }
}

TEST_F(Hostile, BadInputsFailInOneLineAndTheBatchGoesOn) {
    // Opening a FIFO to read blocks until something opens it to write. The expected line shows it
    // is turned away by its type, like /dev/zero, before any read.
    ASSERT_EQ(mkfifo(folder.File("fifo.png").c_str(), 0600), 0);
    WriteFile(folder / "empty.png", "");
    const std::string png = ReadFile(folder / "pic.png");
    // Half of a valid PNG gives "the file ends early" rather than a generic decoder error.
    WriteFile(folder / "cut.png", png.substr(0, png.size() / 2));
    // A file larger than any picture lumaqc takes, its bytes never read.
    std::ofstream(folder / "huge.png").close();
    // 65 MiB of zeros. The expected message shows it is refused by its size.
    fs::resize_file(folder / "huge.png", 65u * 1024 * 1024);
    WriteFile(folder / "short-table.bmp", BitmapWithShortColourTable());
    // No file has this name. The expected line shows its control bytes printed as \x escapes, so
    // the error stays on one line and sends nothing raw to the terminal.
    const std::string escape = "\x1b]0;owned\x07.png";
    const RunResult run =
        gbakit::test::RunProgram(LUMAQC_PATH,
                                 {"-f", "bin", "-o", "out/", "fifo.png", "/dev/zero", "empty.png",
                                  "cut.png", "huge.png", escape, "short-table.bmp", "pic.png"},
                                 folder.path());
    // Exit 1 because some inputs fail. The single expected string also fixes the messages to the
    // order of the arguments.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "lumaqc: fifo.png: not a regular file\n"
                       "lumaqc: /dev/zero: not a regular file\n"
                       "lumaqc: empty.png: empty file\n"
                       "lumaqc: cut.png: the file ends early\n"
                       "lumaqc: huge.png: the file is larger than any picture the kit reads\n"
                       "lumaqc: \\x1b]0;owned\\x07.png: No such file or directory\n"
                       "lumaqc: short-table.bmp: warning: 3840 pixels lie outside the colour "
                       "table and are black\n");
    // A warning does not fail its input: short-table.bmp is converted, and so is pic.png after all
    // the failures.
    EXPECT_EQ(FolderNames(folder / "out"), (std::set<std::string>{"short-table.bin", "pic.bin"}));
}

TEST_F(Hostile, NamesAreBytesAndNeverLeaveTheirComment) {
    // A lone byte 0xE9 is not valid UTF-8.
    const std::string latin1 = "lat1\xe9";
    // 240 bytes, plus ".png" or ".asm", stays within the 255-byte name limit of common Linux file
    // systems.
    const std::string longName(240, 'n');
    const std::string injected = "evil\nint injected = 42;\n#define x";
    for (const std::string& base : {latin1, longName, injected})
        fs::copy_file(folder / "pic.png", folder / (base + ".png"));
    // window-c is chosen by a flag of its own, and its output ends in ".c".
    for (const char* format : {"c", "s", "asm", "window-c"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> choice = std::string(format) == "window-c"
                                                    ? std::vector<std::string>{"--window-c"}
                                                    : std::vector<std::string>{"-f", format};
        for (const std::string& base : {latin1, longName, injected}) {
            // Without -o, the output is named after the input with a new extension, which is the
            // path read below.
            std::vector<std::string> arguments = choice;
            arguments.push_back(base + ".png");
            const RunResult run = gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
            EXPECT_EQ(run.exitCode, 0) << run.err;
            const std::string extension =
                std::string(".") + (std::string(format) == "window-c" ? "c" : format);
            const std::string text = ReadFile(folder / (base + extension));
            EXPECT_FALSE(text.empty());
            // No line of the output is the injected code.
            EXPECT_EQ(text.find("\nint injected = 42;"), std::string::npos);
            EXPECT_EQ(text.find("\r\nint injected = 42;"), std::string::npos);
            fs::remove(folder / (base + extension));
        }
    }
    // The output name with a non-UTF-8 byte must be created exactly as given.
    const RunResult named = gbakit::test::RunProgram(
        LUMAQC_PATH, {"-f", "bin", "-o", "caf\xe9.bin", "pic.png"}, folder.path());
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_TRUE(fs::exists(folder / "caf\xe9.bin"));
}

TEST_F(Hostile, AReplacedTargetKeepsItsPermissions) {
    WriteFile(folder / "private.c", "old");
    // 0600, so a run that replaces the file must carry these bits over.
    fs::permissions(folder / "private.c", fs::perms::owner_read | fs::perms::owner_write);
    // No -f, yet the result must equal expectedC, so the default format here is the one produced
    // by "-f c".
    const RunResult run =
        gbakit::test::RunProgram(LUMAQC_PATH, {"-o", "private.c", "pic.png"}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadFile(folder / "private.c") == expectedC);
    // Masked with perms::all to compare only the permission bits.
    EXPECT_EQ(fs::status(folder / "private.c").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Hostile, AFileWhereAFolderIsMeantIsNamedPlainly) {
    WriteFile(folder / "file.bin", "x");
    // The trailing slash asks for a folder. An existing regular file there is an error, and the
    // file keeps its content.
    const RunResult run = gbakit::test::RunProgram(
        LUMAQC_PATH, {"-f", "bin", "-o", "file.bin/", "pic.png"}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "lumaqc: file.bin/ is not a folder\n");
    EXPECT_EQ(ReadFile(folder / "file.bin"), "x");
}

TEST_F(Hostile, AHeaderNameThatCannotBeIncludedFailsItsInputAlone) {
    fs::copy_file(folder / "pic.png", folder / "g1.png");
    fs::copy_file(folder / "pic.png", folder / "g3.png");
    for (const std::string bad :
         {"q\"q", "back\\slash", "tab\t", "cr\r", "lf\n", "del\x7f", "a\?\?=b"}) {
        SCOPED_TRACE(bad);
        fs::copy_file(folder / "pic.png", folder / (bad + ".png"));
        const RunResult run = gbakit::test::RunProgram(
            LUMAQC_PATH, {"-f", "c", "-H", "-o", "out/", "g1.png", bad + ".png", "g3.png"},
            folder.path());
        EXPECT_EQ(run.exitCode, 1);
        // One line, naming the input: the reason is the writer's own.
        EXPECT_TRUE(run.err.starts_with("lumaqc: ")) << run.err;
        EXPECT_NE(run.err.find("cannot be written in an #include line"), std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The bad input fails alone: g1 and g3 on either side still get both their .c and .h.
        EXPECT_EQ(FolderNames(folder / "out"),
                  (std::set<std::string>{"g1.c", "g1.h", "g3.c", "g3.h"}));
        fs::remove_all(folder / "out");
        fs::remove(folder / (bad + ".png"));
    }
    const RunResult named =
        gbakit::test::RunProgram(LUMAQC_PATH, {"-H", "-o", "a\"b.c", "pic.png"}, folder.path());
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_FALSE(fs::exists(folder / "a\"b.c"));
    EXPECT_FALSE(fs::exists(folder / "a\"b.h"));
}

TEST_F(Hostile, RunsWhoseNamesWouldClashAreUsageErrors) {
    for (const char* name :
         {"a-b.png", "a_b.png", "x.png", "xMap.png", "lat\xe9.png", "lat\xe8.png"})
        fs::copy_file(folder / "pic.png", folder / name);
    // Each case is a usage error: exit 2, nothing on standard output, the help hint, and nothing
    // written. That includes no out folder and no file beside /dev/null or /dev/stdout.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"-t", "8", "-f", "bin", "-o", "/dev/null", "pic.png"},
         "tiles as bin are two or three files: give --output a file name"},
        {{"-f", "c", "-H", "-o", "/dev/stdout", "pic.png"},
         "--header needs a file to write beside: give --output a file name"},
        {{"-m", "4", "--split-bin", "-f", "bin", "-o", "-", "pic.png"},
         "--split-bin names its files after the output: give --output a file name"},
        {{"-f", "c", "-H", "-o", "out/", "a-b.png", "a_b.png"},
         "a-b.png and a_b.png would define names that clash (a_b..., a_b...): give them "
         "different names"},
        {{"-f", "s", "-o", "out/", "lat\xe9.png", "lat\xe8.png"},
         "lat\xe9.png and lat\xe8.png would define names that clash (lat_..., lat_...): give "
         "them different names"},
        {{"-t", "4", "-f", "c", "-H", "-o", "out/", "xMap.png", "x.png"},
         "x.png and xMap.png would define names that clash (x..., xMap...): give them "
         "different names"},
        {{"-f", "bin", "-o", "out/", "-"},
         "- (standard input) has no name of its own: give --name, or --output a file name"},
        {{"-f", "c", "-o", "-", "--preview", "-", "pic.png"},
         "--output and --preview would both write -"},
    };
    // "a-b" and "a_b" both give a_b, and the two Latin-1 names both give lat_, as the expected
    // messages show. The message names the two clashing prefixes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult run = gbakit::test::RunProgram(LUMAQC_PATH, c.arguments, folder.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "lumaqc: " + c.err + "\nTry 'lumaqc --help' for more information.\n");
        EXPECT_FALSE(fs::exists(folder / "out"));
        // Absolute paths: these are the files a derived name beside the device would have made.
        EXPECT_FALSE(fs::exists("/dev/null.img.bin"));
        EXPECT_FALSE(fs::exists("/dev/stdout.h"));
    }
    // The same names with nothing to link are no clash.
    EXPECT_EQ(gbakit::test::RunProgram(
                  LUMAQC_PATH, {"-f", "bin", "-o", "out/", "a-b.png", "a_b.png"}, folder.path())
                  .exitCode,
              0);
}

TEST_F(Hostile, HeadersOfOneRunCanBeIncludedTogether) {
    // Names that differ in case only, or that C keeps for itself once a capital follows.
    for (const char* name : {"A.png", "a.png", "_Title.png", ".png"})
        fs::copy_file(folder / "pic.png", folder / name);
    const RunResult run = gbakit::test::RunProgram(
        LUMAQC_PATH, {"-f", "c", "-H", "-o", "out/", "A.png", "a.png", "_Title.png"},
        folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const RunResult dot = gbakit::test::RunProgram(
        LUMAQC_PATH, {"-f", "c", "-H", "-o", "out/dot.c", ".png"}, folder.path());
    ASSERT_EQ(dot.exitCode, 0) << dot.err;
    // Each BitmapLen must be 76800 = 240 * 160 * 2, so main returns 0 only if the four sum to 4 *
    // 76800. Including the four headers together checks their guards and names do not collide.
    WriteFile(folder / "out" / "all.c",
              "#include \"A.h\"\n#include \"a.h\"\n#include \"_Title.h\"\n#include \"dot.h\"\n"
              "int main(void) { return ABitmapLen + aBitmapLen + n_TitleBitmapLen + "
              "imageBitmapLen == 4 * 76800 ? 0 : 1; }\n");
    // -Wreserved-identifier with -Werror fails the build if any generated name is reserved in C,
    // such as one starting with "_T".
    const RunResult build =
        Shell(folder / "out", "clang -std=c11 -Wall -Wextra -Wreserved-identifier -Werror -o all "
                              "all.c A.c a.c _Title.c dot.c && ./all");
    EXPECT_EQ(build.exitCode, 0) << build.out << build.err;
}

TEST_F(Hostile, EveryTargetOfAnInputIsCheckedBeforeOneIsReplaced) {
    // With -t 4 and bin, t.bin stands for t.img.bin, t.pal.bin and t.map.bin. One target is made a
    // folder, and the others must keep "old", so no target is replaced until all have passed.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> kept; ///< files that exist before and must stay as they were
        std::string folder;            ///< the target that is a folder
    } cases[] = {
        {{"-t", "4", "-f", "bin", "-o", "t.bin", "pic.png"},
         {"t.img.bin", "t.pal.bin"},
         "t.map.bin"},
        {{"-t", "4", "-f", "bin", "-o", "t.bin", "pic.png"},
         {"t.img.bin", "t.map.bin"},
         "t.pal.bin"},
        {{"-f", "c", "-H", "-o", "t.c", "pic.png"}, {"t.c"}, "t.h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        for (const std::string& name : c.kept)
            WriteFile(folder / name, "old");
        fs::create_directory(folder / c.folder);
        const RunResult run = gbakit::test::RunProgram(LUMAQC_PATH, c.arguments, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        // "Is a directory" is the system's text for EISDIR.
        EXPECT_EQ(run.err, "lumaqc: pic.png: cannot write " + c.folder + ": Is a directory\n");
        for (const std::string& name : c.kept) {
            EXPECT_TRUE(ReadFile(folder / name) == "old") << name;
            fs::remove(folder / name);
        }
        fs::remove(folder / c.folder);
    }
}

TEST_F(Hostile, ALinkIsWrittenThroughWhetherItsFileExistsOrNot) {
    fs::create_directory(folder / "data");
    WriteFile(folder / "data" / "old.c", "old");
    fs::create_symlink("data/old.c", folder / "to-old.c");
    fs::create_symlink("data/new.c", folder / "to-new.c");
    // A chain of links, the last one leading nowhere yet.
    fs::create_symlink("to-new2.c", folder / "to-to-new2.c");
    fs::create_symlink("data/new2.c", folder / "to-new2.c");
    for (const char* link : {"to-old.c", "to-new.c", "to-to-new2.c"}) {
        SCOPED_TRACE(link);
        const RunResult run = gbakit::test::RunProgram(
            LUMAQC_PATH, {"-f", "c", "-o", link, "pic.png"}, folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Each link must survive, and reading through it must give the C text.
        EXPECT_TRUE(fs::is_symlink(folder / link));
        EXPECT_TRUE(ReadFile(folder / link) == expectedC);
    }
    // The data folder then holds the files the links pointed to, which shows the writes went
    // through them.
    EXPECT_EQ(FolderNames(folder / "data"), (std::set<std::string>{"old.c", "new.c", "new2.c"}));
}

TEST_F(Hostile, WithoutProcTheOutputsAreWrittenThroughNamedFiles) {
    fs::copy_file(folder / "pic.png", folder / "pic.png.png");
    // /proc hidden under an empty file system, in a mount namespace of the run's own; the second
    // run replaces what the first wrote.
#ifdef GBAKIT_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime needs the /proc that this test hides";
#endif
    const RunResult run =
        Shell(folder.path(),
              "export LUMAQC; unshare -m sh -c 'mount -t tmpfs none /proc' 2>/dev/null || exit 77; "
              "unshare -m sh -c 'mount -t tmpfs none /proc && "
              "\"$LUMAQC\" -f c -o out/ pic.png pic.png.png && "
              "\"$LUMAQC\" -f c -o out/ pic.png pic.png.png'");
    if (run.exitCode == 77)
        GTEST_SKIP() << "no mount namespace of our own here";
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FolderNames(folder / "out"), (std::set<std::string>{"pic.c", "pic.png.c"}));
    EXPECT_TRUE(ReadFile(folder / "out" / "pic.c") == expectedC);
}

TEST_F(Hostile, TooLittleMemoryIsOneLine) {
#ifdef GBAKIT_SANITIZED
    GTEST_SKIP() << "the sanitizers need more address space than the limits tried here";
#else
    fs::copy_file(folder / "pic.png", folder / "pic2.png");
    for (const int kilobytes : {10000, 20000, 30000, 40000}) {
        SCOPED_TRACE(kilobytes);
        // ulimit -v counts KiB, so the limits run from about 10 to 40 MB.
        const RunResult run =
            Shell(folder.path(), "ulimit -v " + std::to_string(kilobytes) +
                                     " && \"$LUMAQC\" -f c -o out/ pic.png pic2.png");
        // Either it fits, or it says so in one line; never an abort.
        if (run.exitCode == 0) {
            EXPECT_TRUE(ReadFile(folder / "out" / "pic.c") == expectedC);
        } else {
            // Failing must mean exit 1 and exactly one line ending in "out of memory", not a
            // crash.
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.ends_with("out of memory\n")) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        fs::remove_all(folder / "out");
    }
    // One picture takes no padding of address space beyond what it needs.
    const RunResult one =
        Shell(folder.path(), "ulimit -v 30000 && \"$LUMAQC\" -f c -o one.c pic.png");
    EXPECT_EQ(one.exitCode, 0) << one.err;
#endif
}

// A palette alone as bin goes into a stream or device as it is, never beside it under a made-up
// name; and a bitmap mode without a palette has none to write.
TEST_F(Hostile, APaletteAloneGoesIntoTheStreamItIsGiven) {
    // Red takes x / 8 * 32 (8 levels) and green y / 8 * 64 (4 levels), so the picture has 32
    // colours.
    QImage few(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            few.setPixel(x, y, qRgb(x / 8 * 32, y / 8 * 64, 0));
    ASSERT_TRUE(few.save(QString::fromStdString(folder.File("few.png"))));
    const RunResult named = gbakit::test::RunProgram(
        LUMAQC_PATH, {"--palette-only", "-f", "bin", "-o", "p.bin", "few.png"}, folder.path());
    ASSERT_EQ(named.exitCode, 0) << named.err;
    // The palette-only bin output for p.bin is named p.pal.bin. These bytes are the reference for
    // the stream runs below.
    const std::string palette = ReadFile(folder / "p.pal.bin");
    ASSERT_FALSE(palette.empty());
    const std::set<std::string> before = FolderNames(folder.path());

    RunResult run = Shell(folder.path(), "\"$LUMAQC\" --palette-only -f bin -o - few.png");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // With "-" the same palette bytes go to standard output, with no name derived from it.
    EXPECT_TRUE(run.out == palette);
    run = Shell(folder.path(), "\"$LUMAQC\" --palette-only -f bin -o /dev/null few.png");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists("/dev/null.pal.bin"));
    for (const char* mode : {"3", "5"}) {
        run = Shell(folder.path(), std::string("\"$LUMAQC\" --palette-only -m ") + mode +
                                       " -f bin -o q.bin few.png");
        // Modes 3 and 5 are bitmaps without a palette, so --palette-only is a usage error there.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.starts_with("lumaqc: --palette-only: a Mode " + std::string(mode) +
                                        " bitmap has no palette"))
            << run.err;
    }
    // The folder's listing is unchanged since the named run, so no q.bin and no file named after
    // "-" was made.
    EXPECT_EQ(FolderNames(folder.path()), before);
}

// When no thread can start (here each would need a stack larger than the address space), the
// pictures convert on the program's own thread, one after another.
TEST_F(Hostile, WithoutThreadsThePicturesConvertOneByOne) {
#ifdef GBAKIT_SANITIZED
    GTEST_SKIP() << "the sanitizers start threads and map memory of their own";
#else
    fs::copy_file(folder / "pic.png", folder / "pic2.png");
    // ulimit -s counts KiB, so each thread would ask for a 4 TiB stack. The run must still succeed
    // with nothing on standard error.
    const RunResult run = Shell(folder.path(), "ulimit -s 4294967296 && \"$LUMAQC\" -f c -o "
                                               "out/ pic.png pic2.png");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadFile(folder / "out" / "pic.c") == expectedC);
    // The second picture's names come from its own input, as pic2Bitmap.
    EXPECT_NE(ReadFile(folder / "out" / "pic2.c").find("pic2Bitmap"), std::string::npos);
#endif
}

// A run that fails leaves no folder it made for its outputs, and a huge value of the user's is
// quoted in a few words, never echoed whole.
TEST_F(Hostile, AFailedRunTakesBackItsFoldersAndQuotesBriefly) {
    fs::create_directory(folder / "kept");
    // Two new levels of folders, one new folder inside an existing one, and a new parent of a
    // file. All must be removed after the missing input fails.
    for (const char* output : {"new/deeper/", "kept/sub/", "made/file.c"}) {
        SCOPED_TRACE(output);
        const RunResult run = gbakit::test::RunProgram(
            LUMAQC_PATH, {"-f", "c", "-o", output, "missing.png"}, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "lumaqc: missing.png: No such file or directory\n");
    }
    // Only kept and pic.png remain, and kept is empty again.
    EXPECT_EQ(FolderNames(folder.path()), (std::set<std::string>{"kept", "pic.png"}));
    EXPECT_TRUE(fs::is_empty(folder / "kept"));

    const std::string huge(100000, '7'); // within the 128 KiB an argument may have
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--area", huge, "pic.png"},
          {"--colors", huge, "pic.png"},
          {"--" + huge, "pic.png"}}) {
        const RunResult run = gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
        EXPECT_EQ(run.exitCode, 2);
        // Only the first line of standard error is checked.
        const std::string line = run.err.substr(0, run.err.find('\n'));
        EXPECT_LT(line.size(), 300u) << run.err.substr(0, 400);
        // The value must be cut and end in "..." before its closing quote, with at most 80 of its
        // 100000 sevens shown.
        EXPECT_NE(line.find("7...'"), std::string::npos) << line;
        EXPECT_LE(std::count(line.begin(), line.end(), '7'), 80) << line;
    }
}

} // namespace
