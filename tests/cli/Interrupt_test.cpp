// lumaqc interrupted in the middle of a batch by each signal a user or a build tool sends, on the
// test's own file system and on one without unnamed files, and writing into a reader that left.
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::TempFolder;

constexpr int Frames = 40;

/// Many colours, so that each output is some 200 KB of C source.
QImage Photo() {
    QImage image(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            image.setPixel(x, y, qRgb(x, (y * 3 + x) & 255, (x * y) & 255));
    return image;
}

/// Starts lumaqc in `folder` with `arguments` (the program name first).
pid_t Start(const fs::path& folder, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) == 0)
            execv(LUMAQC_PATH, argv.data());
        _exit(127);
    }
    return child;
}

/// Waits until `count` outputs with names of their own (no temporary ones) appeared in `folder`,
/// through the events the watch gives; false when the child ended before. No deadline: a busy
/// machine or a sanitizer build takes its time, and CTest's timeout ends a hang.
bool AwaitOutputs(int watch, pid_t child, int count) {
    const int ended = int(syscall(SYS_pidfd_open, child, 0));
    int appeared = 0;
    alignas(inotify_event) char events[4096];
    pollfd ready[2] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
    while (appeared < count) {
        if (poll(ready, ended >= 0 ? 2 : 1, -1) < 1 || (ready[1].revents & POLLIN) != 0)
            break;
        const ssize_t got = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            appeared += event->len > 0 && event->name[0] != '.';
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (ended >= 0)
        close(ended);
    return appeared >= count;
}

/// The text an output holds before a run that replaces it.
constexpr const char* OldOutput = "old output\n";

/// A batch of `Frames` pictures into `out`, interrupted by `signal` once three outputs are in
/// place; with `replacing`, every output exists before. Its last output is a FIFO that nobody
/// reads, so that the batch cannot end before the signal comes, however the machine schedules it.
void Interrupt(const fs::path& folder, const fs::path& out, int signal, bool replacing) {
    fs::create_directories(out);
    for (int i = 0; replacing && i < Frames - 1; ++i)
        gbakit::test::WriteFile(out / ("frame" + std::to_string(i) + ".c"), OldOutput);
    std::vector<std::string> arguments = {"lumaqc", "-f", "c", "-o", out.string() + "/"};
    for (int i = 0; i < Frames; ++i)
        arguments.push_back("frame" + std::to_string(i) + ".png");
    ASSERT_EQ(mkfifo((out / ("frame" + std::to_string(Frames - 1) + ".c")).c_str(), 0600), 0);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, out.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    const pid_t child = Start(folder, arguments);
    const bool started = AwaitOutputs(watch, child, 3);
    kill(child, signal);
    close(watch);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
}

/// A FUSE file system of the test's own that shows `source` at `mountPoint`, served by a process
/// of its own while this object lives; `failure` says why it could not be mounted.
class FuseMount {
public:
    FuseMount(const fs::path& source, const fs::path& mountPoint) {
#ifdef PASSTHROUGH_FS_PATH
        fs::create_directories(source);
        fs::create_directories(mountPoint);
        int ready[2];
        if (pipe(ready) != 0) {
            failure = "no pipe";
            return;
        }
        const fs::path errors = source.parent_path() / "fuse-errors.txt";
        server_ = fork();
        if (server_ == 0) {
            dup2(ready[1], STDOUT_FILENO);
            const int log = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, STDERR_FILENO);
            execl(PASSTHROUGH_FS_PATH, "passthrough_fs", source.c_str(), mountPoint.c_str(),
                  nullptr);
            _exit(127);
        }
        close(ready[1]);
        // The server says "ready" once the mount is in place, or ends without a word.
        char word[6] = {};
        const bool mounted = read(ready[0], word, 5) == 5 && std::string(word) == "ready";
        close(ready[0]);
        if (!mounted) {
            int status = 0;
            waitpid(server_, &status, 0);
            server_ = -1;
            failure = "FUSE cannot be mounted here: " + ReadFile(errors);
        }
#else
        (void)source;
        (void)mountPoint;
        failure = "the tests were built without libfuse3";
#endif
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;
    ~FuseMount() {
        if (server_ <= 0)
            return;
        // The server unmounts on SIGTERM.
        kill(server_, SIGTERM);
        int status = 0;
        waitpid(server_, &status, 0);
    }

    std::string failure;

private:
    pid_t server_ = -1;
};

class Interrupted : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Photo().save(QString::fromStdString(folder.File("frame0.png"))));
        for (int i = 1; i < Frames; ++i)
            fs::create_hard_link(folder / "frame0.png",
                                 folder / ("frame" + std::to_string(i) + ".png"));
        std::vector<std::string> arguments = {"-f", "c", "-o", "whole/"};
        for (int i = 0; i < Frames; ++i)
            arguments.push_back("frame" + std::to_string(i) + ".png");
        const gbakit::test::RunResult whole =
            gbakit::test::RunProgram(LUMAQC_PATH, arguments, folder.path());
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
    }

    /// Every file in `out` is whole, as a run that nothing interrupts writes it, or untouched; the
    /// FIFO aside. No temporary file is left.
    void ExpectOnlyWholeOutputs(const fs::path& out) {
        for (const std::string& name : FolderNames(out)) {
            EXPECT_FALSE(name.starts_with(".")) << name;
            if (fs::is_fifo(out / name))
                continue;
            const std::string bytes = ReadFile(out / name);
            EXPECT_TRUE(bytes == OldOutput || bytes == ReadFile(folder / "whole" / name)) << name;
        }
    }

    TempFolder folder;
};

TEST_F(Interrupted, EverySignalLeavesOnlyWholeOutputs) {
    for (const bool replacing : {false, true})
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (replacing ? ", replacing" : ", new"));
            const fs::path out =
                folder / ("out-" + std::to_string(signal) + (replacing ? "-old" : "-new"));
            Interrupt(folder.path(), out, signal, replacing);
            ExpectOnlyWholeOutputs(out);
        }
}

TEST_F(Interrupted, AFileSystemWithoutUnnamedFilesKeepsNoTemporaryFile) {
    // Here every output is a named temporary file for the whole time it is written.
    const FuseMount mount(folder / "backing", folder / "mounted");
    if (!mount.failure.empty())
        GTEST_SKIP() << mount.failure;
    const int unnamed = open((folder / "mounted").c_str(), O_TMPFILE | O_WRONLY, 0600);
    ASSERT_LT(unnamed, 0) << "the FUSE file system takes unnamed files";
    for (const bool replacing : {false, true})
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (replacing ? ", replacing" : ", new"));
            const fs::path out = folder / "mounted" /
                                 ("out-" + std::to_string(signal) + (replacing ? "-old" : "-new"));
            Interrupt(folder.path(), out, signal, replacing);
            ExpectOnlyWholeOutputs(out);
        }
}

TEST_F(Interrupted, ANewOutputNeverHasATemporaryName) {
    // A kill can come at any moment; a target that did not exist gets its name in one step.
    fs::create_directory(folder / "out");
    const int unnamed = open((folder / "out").c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed < 0)
        GTEST_SKIP() << "the test's file system has no unnamed files";
    close(unnamed);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(inotify_add_watch(watch, (folder / "out").c_str(), IN_CREATE | IN_MOVED_TO), 0);
    const gbakit::test::RunResult run = gbakit::test::RunProgram(
        LUMAQC_PATH, {"-f", "c", "-H", "-o", "out/", "frame0.png", "frame1.png"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> named;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0)
                named.insert(event->name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    close(watch);
    EXPECT_EQ(named, (std::set<std::string>{"frame0.c", "frame0.h", "frame1.c", "frame1.h"}));
}

TEST_F(Interrupted, ASignalTheRunWasToldToIgnoreDoesNotEndIt) {
    // nohup's promise: the closed terminal does not stop the build.
    const gbakit::test::RunResult run = gbakit::test::RunProgram(
        "/bin/sh",
        {"-c", "trap '' HUP; '" LUMAQC_PATH "' -f c -o out/ frame0.png frame1.png & "
               "kill -HUP $!; wait $!"},
        folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectOnlyWholeOutputs(folder / "out");
    EXPECT_EQ(FolderNames(folder / "out"), (std::set<std::string>{"frame0.c", "frame1.c"}));
}

TEST_F(Interrupted, AHangupTheRunWasToldToIgnoreIsIgnoredOnceItRuns) {
    // lumaqc started as nohup starts it, reading its picture from a pipe the test holds open.
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        dup2(input[0], STDIN_FILENO);
        if (chdir(folder.path().c_str()) == 0)
            execl(LUMAQC_PATH, "lumaqc", "-f", "c", "-o", "out.c", "-", nullptr);
        _exit(127);
    }
    close(input[0]);
    // A write of a byte more than the pipe holds returns once lumaqc has read: it runs, its
    // handlers are in place, and it waits for the rest of its input.
    const auto pipeSignal = std::signal(SIGPIPE, SIG_IGN);
    const std::string bytes(std::size_t(fcntl(input[1], F_GETPIPE_SZ)) + 1, 'x');
    const bool read = write(input[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
    std::signal(SIGPIPE, pipeSignal);
    // A process takes its lowest pending signal first: had the hangup been taken, it would end
    // the run before the TERM that follows it.
    kill(child, SIGHUP);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(input[1]);
    EXPECT_TRUE(read);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(fs::exists(folder / "out.c"));
}

TEST_F(Interrupted, AReaderThatLeftFailsTheRunButNoOutput) {
    // `lumaqc -v ... | head -1`: the verbose lines go nowhere, the files are still written.
    int lines[2];
    ASSERT_EQ(pipe(lines), 0);
    close(lines[0]);
    const gbakit::test::RunResult run = gbakit::test::RunProgram(
        "/bin/sh",
        {"-c", "'" LUMAQC_PATH "' -v -f c -o out/ frame0.png frame1.png frame2.png >&" +
                   std::to_string(lines[1])},
        folder.path());
    close(lines[1]);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "lumaqc: cannot write standard output\n");
    EXPECT_EQ(FolderNames(folder / "out"),
              (std::set<std::string>{"frame0.c", "frame1.c", "frame2.c"}));
    ExpectOnlyWholeOutputs(folder / "out");
}

} // namespace
