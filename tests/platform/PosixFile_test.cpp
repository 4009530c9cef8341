// Tests of the POSIX file helpers: regular files only, and a file beside that replaces its target
// only when committed.
#include "PosixFile.h"

#include "FileContents.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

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
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
    struct Case {
        std::string name;
        bool opens;
        std::string reason;
    };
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
            EXPECT_EQ(FolderNames(folder.path()).size(), 2u);
            if (commit) {
                ASSERT_TRUE(beside.Commit(0640));
            }
        }
        EXPECT_EQ(ReadFile(target), commit ? "new data" : "old");
        EXPECT_EQ(FolderNames(folder.path()), std::set<std::string>{"out.bin"});
        if (commit) {
            struct stat status {};
            ASSERT_EQ(::stat(target.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0640u);
        }
    }
}

TEST(PosixFile, FileBesideInAMissingFolderFailsWithTheReason) {
    TempFolder folder;
    FileBeside beside(folder.File("none/out.bin"));
    EXPECT_FALSE(beside);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
} // namespace gbakit
