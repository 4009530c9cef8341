// The POSIX command interpreter: del, copy /b, >nul, cls, pause, exit and toolchain programs.
#include "TestSupport.h"
#include "builder/Commands-posix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kiln::test::CurrentFolder;
using kiln::test::FolderNames;
using kiln::test::ReadFile;
using kiln::test::TempFolder;
using kiln::test::WriteFile;
using Names = std::set<std::string>;

/// Sends one file descriptor into a file while it lives; `Text()` reads what arrived.
class Capture {
public:
    // dup keeps a copy of the descriptor so that Restore can put it back, and the flush comes
    // first so that output stdio has already buffered goes to its old target instead of the
    // capture file.
    explicit Capture(int fd) : fd_(fd), saved_(dup(fd)) {
        std::fflush(nullptr);
        const int file = open((folder_ / "captured").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After dup2, fd_ writes into the capture file, so the separate descriptor from open is no
        // longer needed and is closed.
        dup2(file, fd_);
        close(file);
    }
    ~Capture() { Restore(); }
    // Restores before reading, so pending stdio output is flushed into the file and the descriptor
    // points back to its old target; anything written after this call is no longer captured.
    std::string Text() {
        Restore();
        return ReadFile(folder_ / "captured");
    }

private:
    void Restore() {
        // A saved_ of -1 marks the descriptor as already restored, so the destructor after Text(),
        // or a second Text(), does nothing.
        if (saved_ < 0)
            return;
        std::fflush(nullptr);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    TempFolder folder_;
    int fd_;
    int saved_;
};

// Members are built in declaration order, so the temporary folder exists before CurrentFolder gets
// its path; the runner's toolchain root is the devkitadv folder inside it, and the tests map paths
// such as C:\devkitadv\bin\echo onto that folder.
class PosixCommands : public ::testing::Test {
protected:
    TempFolder folder;
    CurrentFolder inFolder{folder.path()};
    kiln::PosixCommandRunner runner{folder / "devkitadv"};
};

// Matching ignores case and skips folders: *.gba removes a.gba and QTX.GBA, data*.o removes
// data1.o, and *.o then removes main.o but leaves the folder folder.o; deleting main.elf, which
// does not exist, still returns 0 and leaves b.elf.
TEST_F(PosixCommands, DelRemovesMatchingRegularFilesOfAnyCase) {
    for (const char* name : {"a.gba", "QTX.GBA", "main.o", "data1.o", "keep.c", "x.sav", "b.elf"})
        WriteFile(folder / name, "x");
    fs::create_directory(folder / "folder.o");
    EXPECT_EQ(runner.Run("del *.gba>nul"), 0);
    EXPECT_EQ(runner.Run("del data*.o>nul"), 0);
    EXPECT_EQ(runner.Run("del *.o>nul"), 0);
    EXPECT_EQ(FolderNames(folder.path()), (Names{"b.elf", "folder.o", "keep.c", "x.sav"}));
    EXPECT_EQ(runner.Run("del main.elf"), 0);
    EXPECT_EQ(runner.Run("del *.sav"), 0);
    EXPECT_EQ(FolderNames(folder.path()), (Names{"b.elf", "folder.o", "keep.c"}));
}

TEST_F(PosixCommands, DelRefusesNamesOutsideTheCurrentFolder) {
    fs::create_directory(folder / "sub");
    WriteFile(folder / "sub" / "a.o", "x");
    WriteFile(folder / "a.o", "x");
    // Each name reaches past the current folder through '/', '\\' or a drive prefix, and each is
    // refused with status 1 and the exact one-line message before anything is removed, so both a.o
    // files stay.
    for (const std::string name : {"sub/a.o", "sub/*.o", "sub\\a.o", "C:a.o"}) {
        SCOPED_TRACE(name);
        Capture err(STDERR_FILENO);
        EXPECT_EQ(runner.Run("del " + name), 1);
        EXPECT_EQ(err.Text(),
                  "del: only names in the current folder are supported: " + name + "\n");
    }
    EXPECT_EQ(FolderNames(folder.path()), (Names{"a.o", "sub", "sub/a.o"}));
}

TEST_F(PosixCommands, DelWithNoMatchSucceedsSilently) {
    // With both streams captured at once, the test checks that neither a pattern nor a plain name
    // with no match writes anything to either stream.
    Capture err(STDERR_FILENO);
    Capture out(STDOUT_FILENO);
    EXPECT_EQ(runner.Run("del *.gba>nul"), 0);
    EXPECT_EQ(runner.Run("del main.o"), 0);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

TEST_F(PosixCommands, CopyJoinsByteForByte) {
    // The parts hold a zero byte, a CR LF pair and 0x1A, any of which a text-mode copy could cut
    // short or change; the longer old target checks that the result is truncated, not written over
    // in place.
    const std::string first("\x00\x01\x02\r\n", 5);
    const std::string second("\x1a\xff tail", 7);
    WriteFile(folder / "main.gba", first);
    WriteFile(folder / "ee.dat", second);
    WriteFile(folder / "qtx.gba", "old contents that are longer");
    // The joined file has the mode a new file gets, the umask applied.
    const mode_t umaskBefore = umask(027);
    EXPECT_EQ(runner.Run("copy /b main.gba+ee.dat qtx.gba>nul"), 0);
    umask(umaskBefore);
    EXPECT_EQ(ReadFile(folder / "qtx.gba"), first + second);
    EXPECT_EQ(FolderNames(folder.path()), (Names{"ee.dat", "main.gba", "qtx.gba"}));
    // With umask 027, a new file's 0666 becomes 0640: owner read and write, group read, others
    // nothing.
    EXPECT_EQ(fs::status(folder / "qtx.gba").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PosixCommands, CopyWithAMissingPartFailsAndWritesNoTarget) {
    WriteFile(folder / "main.gba", "image");
    Capture err(STDERR_FILENO);
    EXPECT_NE(runner.Run("copy /b main.gba+ee.dat qtx.gba>nul"), 0);
    EXPECT_NE(err.Text().find("ee.dat"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "qtx.gba"));
}

// A part that is missing, a folder or a named pipe with no writer: one line, no hang, and the
// target, here an older read-only one, stays as it was with no temporary file left beside it.
TEST_F(PosixCommands, AFailedCopyLeavesTheTargetAsItWas) {
    WriteFile(folder / "main.gba", std::string(100000, 'i'));
    fs::create_directory(folder / "folder.dat");
    ASSERT_EQ(mkfifo((folder / "pipe.dat").c_str(), 0644), 0);
    const struct {
        const char* part;
        const char* inError;
    } cases[] = {
        {"missing.dat", "cannot find the file specified: missing.dat"},
        {"folder.dat", "folder.dat"},
        {"pipe.dat", "pipe.dat"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.part);
        // The target is written afresh in each round and made read-only, and the failed run must
        // leave both its bytes and these permissions untouched.
        WriteFile(folder / "qtx.gba", "the old ROM");
        fs::permissions(folder / "qtx.gba", fs::perms::owner_read | fs::perms::group_read);
        const Names before = FolderNames(folder.path());
        Capture err(STDERR_FILENO);
        EXPECT_NE(runner.Run("copy /b main.gba+" + std::string(test.part) + " qtx.gba>nul"), 0);
        const std::string text = err.Text();
        EXPECT_NE(text.find(test.inError), std::string::npos) << text;
        // The first newline is the last character, so the error is exactly one line.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
        EXPECT_EQ(ReadFile(folder / "qtx.gba"), "the old ROM");
        EXPECT_EQ(fs::status(folder / "qtx.gba").permissions(),
                  fs::perms::owner_read | fs::perms::group_read);
        EXPECT_EQ(FolderNames(folder.path()), before);
        // Removing the read-only target lets the next round's WriteFile create it again.
        fs::remove(folder / "qtx.gba");
    }
}

TEST_F(PosixCommands, NulRedirectionSilencesOnlyStandardOutput) {
    WriteFile(folder / "a", "1");
    WriteFile(folder / "b", "2");
    {
        // The inner block ends this capture before the second capture starts on the same
        // descriptor.
        Capture out(STDOUT_FILENO);
        EXPECT_EQ(runner.Run("copy /b a+b c>nul"), 0);
        EXPECT_EQ(out.Text(), "");
    }
    Capture out(STDOUT_FILENO);
    EXPECT_EQ(runner.Run("copy /b a+b c"), 0);
    // Without >nul, the copy reports its count on standard output.
    EXPECT_EQ(out.Text(), "        1 file(s) copied.\n");
}

TEST_F(PosixCommands, ClsExitAndPauseOffATerminal) {
    // cls and exit write nothing here, so only the two pause prompts reach standard output.
    Capture out(STDOUT_FILENO);
    EXPECT_EQ(runner.Run("cls"), 0);
    EXPECT_EQ(runner.Run("CLS"), 0);
    EXPECT_EQ(runner.Run("exit"), 0);
    const int savedIn = dup(STDIN_FILENO);
    // Standard input comes from /dev/null so that pause cannot wait on a terminal; the saved
    // descriptor brings the old input back afterwards.
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
    EXPECT_EQ(runner.Run("pause"), 0);
    EXPECT_EQ(runner.Run("PAUSE"), 0);
    dup2(savedIn, STDIN_FILENO);
    close(savedIn);
    EXPECT_EQ(out.Text(), "Press any key to continue . . . \nPress any key to continue . . . \n");
}

TEST_F(PosixCommands, UnknownCommandsAndRedirectionsAreRefused) {
    Capture err(STDERR_FILENO);
    // An unqualified program name, a redirection to anything but nul, and copy without /b are all
    // refused, and the refused redirection creates no out.txt.
    EXPECT_NE(runner.Run("gcc -c main.c"), 0);
    EXPECT_NE(runner.Run("del *.o>out.txt"), 0);
    EXPECT_NE(runner.Run("copy main.gba qtx.gba"), 0);
    const std::string text = err.Text();
    EXPECT_NE(text.find("'gcc' is not recognized"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "out.txt"));
}

TEST_F(PosixCommands, AToolThatCannotStartFailsWithOneLine) {
    Capture err(STDERR_FILENO);
    // The fixture's devkitadv folder holds no bin/gcc, so the run ends with 9009 and one line that
    // names the program as written.
    EXPECT_EQ(runner.Run("C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork main.c"), 9009);
    const std::string text = err.Text();
    EXPECT_NE(text.find("C:\\devkitadv\\bin\\gcc"), std::string::npos);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST_F(PosixCommands, ToolsGetExpandedArgumentsWithoutAShellAndReturnTheirStatus) {
    fs::create_directories(folder / "devkitadv" / "bin");
    fs::create_symlink("/bin/echo", folder / "devkitadv" / "bin" / "echo");
    fs::create_symlink("/bin/false", folder / "devkitadv" / "bin" / "false");
    // A name that starts with '-' reaches the tool as a name, never as one of its options.
    for (const char* name : {"b.o", "a.o", "$(touch pwned).o", "-x.o", "c.c"})
        WriteFile(folder / name, "");
    {
        Capture out(STDOUT_FILENO);
        EXPECT_EQ(runner.Run("C:\\devkitadv\\bin\\echo -o main.elf *.o *.none"), 0);
        // Patterns expand in sorted name order, and a name starting with '-' gets a ./ prefix; the
        // $(...) name is passed as plain text, and *.none, which matches nothing, reaches the tool
        // unchanged.
        EXPECT_EQ(out.Text(), "-o main.elf $(touch pwned).o ./-x.o a.o b.o *.none\n");
    }
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    // The tool's own exit status comes back from Run.
    EXPECT_EQ(runner.Run("C:\\devkitadv\\bin\\false"), 1);
    Capture out(STDOUT_FILENO);
    EXPECT_EQ(runner.Run("C:\\devkitadv\\bin\\echo hidden>nul"), 0);
    EXPECT_EQ(out.Text(), "");
}

// A doubled separator or ".." must not reach a program of the host; a path that only wanders
// inside the tree still runs.
TEST_F(PosixCommands, ProgramsOutsideTheToolchainTreeAreRefused) {
    fs::create_directories(folder / "devkitadv" / "bin");
    fs::create_symlink("/bin/echo", folder / "devkitadv" / "bin" / "echo");
    fs::create_symlink("/usr/bin/touch", folder / "touch");
    // The first line doubles the separator right after the tree root, the next two climb out with
    // .., and the last names the root folder itself; none of them may start anything.
    const char* outside[] = {
        "C:\\devkitadv\\\\usr\\bin\\touch pwned",
        "C:\\devkitadv\\..\\..\\..\\..\\..\\..\\..\\..\\usr\\bin\\touch pwned",
        "C:\\devkitadv\\..\\touch pwned",
        "C:\\devkitadv\\ pwned",
    };
    for (const char* line : outside) {
        SCOPED_TRACE(line);
        Capture err(STDERR_FILENO);
        EXPECT_EQ(runner.Run(line), 9009);
        const std::string text = err.Text();
        EXPECT_NE(text.find("cannot be started"), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
        EXPECT_FALSE(fs::exists(folder / "pwned"));
    }
    Capture out(STDOUT_FILENO);
    // A doubled separator, or a .. that stays below bin, still resolves inside the tree, so both
    // echo runs go ahead.
    EXPECT_EQ(runner.Run("C:\\devkitadv\\bin\\\\echo doubled"), 0);
    EXPECT_EQ(runner.Run("C:\\devkitadv\\bin\\..\\bin\\echo wandered"), 0);
    EXPECT_EQ(out.Text(), "doubled\nwandered\n");
}

TEST(SplitWords, SplitsOnRunsOfBlanks) {
    // Spaces and tabs split alike, and leading or trailing blanks yield no empty words; a line of
    // only blanks gives no words at all.
    EXPECT_EQ(kiln::SplitWords("  gcc\t-c  main.c "),
              (std::vector<std::string>{"gcc", "-c", "main.c"}));
    EXPECT_TRUE(kiln::SplitWords("   ").empty());
}

} // namespace
