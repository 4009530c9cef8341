// The safe sink on its own: what a target holds, and what its folder holds, after each way out.
#include "cli/outputs/SafeFileSink.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using gbakit::test::FolderNames;
using gbakit::test::ReadFile;
using gbakit::test::TempFolder;
using gbakit::test::WriteFile;
using lumaqc::SafeFileSink;

const std::string Old = "the old target";
const std::string New = "the new data, longer than the old";

// Files may grow to `bytes` only while it lives; a write past that fails (EFBIG) instead of
// stopping the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

struct Ending {
    const char* what;
    bool targetExists;
    bool writeFails;
    bool commit;
    bool committed;          ///< what Commit answers
    std::string targetAfter; ///< empty: no target
};

TEST(SafeFileSink, TheTargetChangesOnlyThroughACommitOfCompleteData) {
    const std::vector<Ending> endings = {
        {"a new target committed", false, false, true, true, New},
        {"an old target replaced", true, false, true, true, New},
        {"a failed write, then a commit, leaves the old target", true, true, true, false, Old},
        {"a failed write, then a commit, makes no new target", false, true, true, false, ""},
        {"no commit leaves the old target", true, false, false, false, Old},
        {"no commit makes no new target", false, false, false, false, ""},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        const TempFolder folder;
        const std::string target = folder.File("out.bin");
        if (ending.targetExists)
            WriteFile(target, Old);
        {
            SafeFileSink sink;
            ASSERT_TRUE(sink.Create(target)) << sink.Failure();
            if (ending.writeFails) {
                const FileSizeLimit limit(4);
                EXPECT_NE(sink.Write(New.data(), New.size()), std::int64_t(New.size()));
                EXPECT_EQ(sink.Failure(), "File too large");
            } else {
                EXPECT_EQ(sink.Write(New.data(), New.size()), std::int64_t(New.size()));
            }
            if (ending.commit)
                EXPECT_EQ(sink.Commit(), ending.committed);
        }
        // Whatever the ending, nothing but the target is left in its folder.
        EXPECT_EQ(FolderNames(folder.path()), ending.targetAfter.empty()
                                                  ? std::set<std::string>{}
                                                  : std::set<std::string>{"out.bin"});
        if (!ending.targetAfter.empty())
            EXPECT_EQ(ReadFile(target), ending.targetAfter);
    }
}

TEST(SafeFileSink, AReplacedTargetKeepsItsPermissionsAndALinkToItStays) {
    const TempFolder folder;
    fs::create_directory(folder / "data");
    const std::string real = folder.File("data/real.bin");
    WriteFile(real, Old);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("data/real.bin", folder / "link.bin");

    SafeFileSink sink;
    ASSERT_TRUE(sink.Create(folder.File("link.bin"))) << sink.Failure();
    ASSERT_EQ(sink.Write(New.data(), New.size()), std::int64_t(New.size()));
    ASSERT_TRUE(sink.Commit()) << sink.Failure();

    EXPECT_TRUE(fs::is_symlink(folder / "link.bin"));
    EXPECT_EQ(ReadFile(real), New);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderNames(folder.path()),
              (std::set<std::string>{"data", "data/real.bin", "link.bin"}));
}

TEST(SafeFileSink, AFolderThatIsMissingIsNamedInTheFailure) {
    const TempFolder folder;
    SafeFileSink sink;
    EXPECT_FALSE(sink.Create(folder.File("missing/out.bin")));
    EXPECT_EQ(sink.Failure(), "No such file or directory");
    EXPECT_EQ(sink.Write(New.data(), New.size()), -1);
    EXPECT_FALSE(sink.Commit());
    EXPECT_TRUE(FolderNames(folder.path()).empty());
}

} // namespace
