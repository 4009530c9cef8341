// Tests of the POSIX file helpers: regular files only, and a file beside that replaces its target
// only when committed.
#include "platform/PosixFile.h"

#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace gbakit {
namespace {

using test::FolderNames;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(PosixFile, OpenRegularFileRefusesAllButRegularFiles) {
    TempFolder folder;
    WriteFile(folder / "rom.gba", "ROM");
    std::filesystem::create_directory(folder / "sub");
    // A named pipe is neither a regular file nor a folder, so it checks the helper's second kind
    // of refusal.
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
    struct Case {
        std::string name;
        bool opens;
        std::string reason;
    };
    // Each row gives whether the open succeeds and the exact reason expected; the opened file
    // leaves the reason empty, and a missing file reports the system's text for ENOENT.
    const Case cases[] = {
        {"rom.gba", true, ""},
        {"sub", false, "it is a folder"},
        {"pipe", false, "it is not a regular file"}, // no writer: it must not block
        {"missing", false, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        const FileDescriptor fd = OpenRegularFile(folder.File(c.name), O_RDONLY, reason);
        EXPECT_EQ(static_cast<bool>(fd), c.opens);
        EXPECT_EQ(reason, c.reason);
    }
}

// The same steps run once dropping the side file and once committing it, each in a fresh folder.
TEST(PosixFile, FileBesideReplacesTheTargetOnlyWhenCommitted) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "dropped");
        TempFolder folder;
        const std::string target = folder.File("out.bin");
        WriteFile(target, "old");
        {
            FileBeside beside(target);
            ASSERT_TRUE(beside);
            ASSERT_TRUE(WriteAll(beside.Get(), "new data", 8));
            EXPECT_EQ(ReadFile(target), "old");
            // Two names, the target and the side file, show that written data stays apart from the
            // target until a commit.
            EXPECT_EQ(FolderNames(folder.path()).size(), 2u);
            if (commit) {
                ASSERT_TRUE(beside.Commit(0640));
            }
        }
        // The FileBeside has been destroyed here, so the dropped case also checks that its side
        // file is gone.
        EXPECT_EQ(ReadFile(target), commit ? "new data" : "old");
        EXPECT_EQ(FolderNames(folder.path()), std::set<std::string>{"out.bin"});
        if (commit) {
            struct stat status {};
            ASSERT_EQ(::stat(target.c_str(), &status), 0);
            // The 07777 mask keeps only the permission bits, which must match the mode passed to
            // Commit.
            EXPECT_EQ(status.st_mode & 07777, 0640u);
        }
    }
}

// The handler counts here because a lambda used as a signal handler cannot capture anything.
std::atomic<int> g_interruptions{0};

TEST(PosixFile, WriteAllGoesOnAfterAWriteASignalCutShort) {
    // A handler without SA_RESTART: the signal ends the blocked write with what it had written.
    struct sigaction action {};
    action.sa_handler = [](int) { ++g_interruptions; };
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    // Bytes that never repeat within the pipe's capacity, so that any misplaced byte shows.
    std::vector<unsigned char> data(std::size_t(capacity) * 8);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 251);
    bool written = false;
    std::thread writer([&] { written = WriteAll(ends[1], data.data(), data.size()); });
    // Once the pipe is full the writer is inside its first write, which has written part.
    for (int queued = 0; queued < capacity;) {
        ASSERT_EQ(ioctl(ends[0], FIONREAD, &queued), 0);
        std::this_thread::yield();
    }
    // The signal goes to the writer thread, so it is that thread's blocked write that is
    // interrupted.
    ASSERT_EQ(pthread_kill(writer.native_handle(), SIGUSR1), 0);
    std::vector<unsigned char> received;
    unsigned char buffer[4096];
    // The loop stops on end of file or error, and the comparison below then fails.
    while (received.size() < data.size()) {
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        received.insert(received.end(), buffer, buffer + got);
    }
    // The writer is joined before closing, so it never writes to a closed descriptor.
    writer.join();
    close(ends[0]);
    close(ends[1]);
    // This restores the earlier SIGUSR1 handling for the tests that follow.
    sigaction(SIGUSR1, &before, nullptr);
    EXPECT_EQ(g_interruptions, 1);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == data) << "the bytes differ";
}

TEST(PosixFile, FileBesideInAMissingFolderFailsWithTheReason) {
    TempFolder folder;
    // The folder "none" does not exist, so the side file cannot be created.
    FileBeside beside(folder.File("none/out.bin"));
    EXPECT_FALSE(beside);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
} // namespace gbakit
