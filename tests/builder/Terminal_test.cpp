// kilnorgba under a pseudo-terminal: the title, colours and clearing around each stage, and the
// key wait that takes one key.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace {

using kiln::test::TempFolder;
using kiln::test::WriteFile;

std::string color(const char* codes) {
    return std::string("\033[0;") + codes + "m";
}

const std::string Title = "\033]0;KilnorGBA Zorblat Game Boy Advance Edition\007";
const std::string Clear = "\033[H\033[2J\033[3J";
const std::string Prompt = "Press any key to continue . . . ";

/// kilnorgba started in `folder` on the slave side of a new pseudo-terminal.
class TerminalRun {
public:
    explicit TerminalRun(const TempFolder& folder) {
        child_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (child_ == 0) {
            // A terminal that GCC would colour its diagnostics on, unless told not to.
            setenv("TERM", "xterm-256color", 1);
            unsetenv("GCC_COLORS");
            if (chdir(folder.path().c_str()) == 0)
                execl(kiln::test::KilnorgbaPath().c_str(), "kilnorgba",
                      static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~TerminalRun() {
        if (child_ > 0 && !exited_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }
    bool Started() const { return child_ > 0; }

    // No deadlines: a busy machine or a sanitizer build takes its time, and CTest's timeout
    // ends a run that hangs.
    /// Reads until `text` has arrived; false when the child closed the terminal before it.
    bool ReadUntil(const std::string& text) {
        while (output.find(text) == std::string::npos)
            if (!ReadSome())
                return output.find(text) != std::string::npos;
        return true;
    }
    /// Reads everything until the child closes the terminal.
    void ReadToEnd() {
        while (ReadSome()) {
        }
    }
    bool StillRunning() { return !exited_ && waitpid(child_, nullptr, WNOHANG) == 0; }
    /// Waits until the child is blocked reading its terminal; false if it ends first, or if the
    /// system does not tell what a process waits in.
    bool AwaitsInput() {
        const std::string syscall = "/proc/" + std::to_string(child_) + "/syscall";
        const std::string readingTerminal = std::to_string(SYS_read) + " 0x0 ";
        while (StillRunning()) {
            std::ifstream current(syscall);
            std::string line;
            if (!std::getline(current, line) || line.empty())
                return false;
            if (line.starts_with(readingTerminal))
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    void Type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int ExitCode() {
        int status = 0;
        exited_ = waitpid(child_, &status, 0) == child_;
        return exited_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output;

private:
    // False once the terminal is closed (the child has ended).
    bool ReadSome() {
        char buffer[4096];
        ssize_t count;
        do
            count = read(master_, buffer, sizeof buffer);
        while (count < 0 && errno == EINTR);
        if (count <= 0)
            return false;
        output.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    int master_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
};

// The terminal turns each "\n" into "\r\n"; undo that to compare with the driver's texts.
std::string WithoutReturns(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

TEST(KilnorgbaTerminal, SuccessfulBuildShowsEachStageInItsColours) {
    TempFolder folder;
    WriteFile(folder / "main.c", kiln::test::ExampleMainC());
    WriteFile(folder / "ee.dat", std::string(16, '\0'));
    TerminalRun run(folder);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.ReadUntil(Prompt)) << run.output;
    run.Type("k");
    run.ReadToEnd();
    EXPECT_EQ(run.ExitCode(), 0);

    const std::string expected =
        Title + Clear + color("93;43") +
        "KilnorGBA: the ROM build driver of the GBA bitmap kit, after Zorblat's original.\n"
        "For this tool to work properly, your GBA Projects must all be organized in folders.\n"
        "The source file MUST be named 'main.c.'\n\n\n\n\n" +
        color("94;40") + "Compiling source and data...\n" + color("91;40") + color("92;40") +
        "No errors were found. In the process, object files were created.\n\n" + color("94;40") +
        "Making an .elf file from the .o file...\n" + color("91;40") + color("92;40") +
        std::string("ELF Built! \x02\n\n", 14) + color("94;40") +
        "Making GBA ROM file from the .elf file...\n" + color("91;40") + color("92;40") +
        std::string("ROM Built! \x02\n\n", 14) + color("95;45") + Prompt + "\n" + Clear;
    EXPECT_EQ(WithoutReturns(run.output), expected);
}

TEST(KilnorgbaTerminal, FailureShowsToolOutputInRedThenTheMessageAndWaitsForOneKey) {
    TempFolder folder;
    WriteFile(folder / "main.c", "int main(void) { return undeclared; }\n");
    TerminalRun run(folder);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.ReadUntil(Prompt)) << run.output;

    const std::string output = WithoutReturns(run.output);
    const std::string inOrder[] = {
        color("94;40") + "Compiling source and data...\n", color("91;40"), "undeclared",
        color("96;40") + "Compilation failed. Either there is an error in the coding of one of the "
                         "stuff, or a file doesn't exist.\n",
        color("95;40") + Prompt};
    std::size_t at = 0;
    for (const std::string& part : inOrder) {
        SCOPED_TRACE(part);
        at = output.find(part, at);
        ASSERT_NE(at, std::string::npos) << output;
    }
    // All that the compiler writes stays in the driver's red: no colour of its own, no reset,
    // up to the failure message's colour.
    const std::size_t red = output.find(color("91;40")) + color("91;40").size();
    const std::string diagnostics = output.substr(red, output.find(color("96;40"), red) - red);
    EXPECT_NE(diagnostics.find("error"), std::string::npos) << diagnostics;
    EXPECT_EQ(diagnostics.find('\033'), std::string::npos) << diagnostics;

    // The key wait holds until a key comes, and one key is enough.
    ASSERT_TRUE(run.AwaitsInput());
    run.Type("k");
    run.ReadToEnd();
    EXPECT_EQ(run.ExitCode(), 0);
    // Nothing but the line end follows the prompt: the key is not echoed.
    EXPECT_EQ(run.output.substr(run.output.rfind(Prompt) + Prompt.size()), "\r\n");
}

} // namespace
