// Outputs whose bytes did not change keep their file, inode and time stamps, for every kind of
// output lumaqc writes; outputs with new bytes are replaced.
#include "cli/outputs/SafeFileSink.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gbakit::test::ReadFile;
using gbakit::test::TempFolder;
using gbakit::test::WriteFile;

// A moment long past, set on every output before the second run: a replaced file gets the time of
// its writing, so an unchanged stamp proves the file was left alone, whatever the clock's grain.
constexpr time_t LongAgo = 1000000000;

struct Stamp {
    ino_t inode = 0;
    time_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return {status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

void SetLongAgo(const fs::path& path) {
    const timespec times[2] = {{LongAgo, 0}, {LongAgo, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Every file in `folder`, each set long ago and then stamped.
std::map<std::string, Stamp> AgeAndStamp(const fs::path& folder) {
    std::map<std::string, Stamp> stamps;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SetLongAgo(entry.path());
        stamps[entry.path().filename().string()] = StampOf(entry.path());
    }
    return stamps;
}

// Under 256 colours, with a stripe whose colour `shade` chooses: the same size and colour count
// for every shade.
QImage Picture(int width, int height, int shade = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x / 16) * 16, (y / 16) * 16, 64));
    for (int y = 0; y < 8; ++y)
        image.setPixel(shade % width, y, qRgb(255, 255, 255));
    return image;
}

gbakit::test::RunResult RunLumaqc(const TempFolder& folder, const std::vector<std::string>& args) {
    return gbakit::test::RunProgram(LUMAQC_PATH, args, folder.path());
}

struct OutputKind {
    const char* what;
    std::vector<std::string> arguments; ///< the outputs go into out/
    std::vector<std::string> files;     ///< what out/ then holds
};

TEST(UnchangedOutputs, ASecondRunWithTheSameBytesLeavesEveryOutputAlone) {
    const std::vector<OutputKind> kinds = {
        {"GNU assembler and header",
         {"-m", "3", "-f", "s", "-H", "-o", "out/a.s", "a.png"},
         {"a.s", "a.h"}},
        {"C", {"-m", "4", "-f", "c", "-o", "out/a.c", "a.png"}, {"a.c"}},
        {"binary", {"-m", "3", "-f", "bin", "-o", "out/a.bin", "a.png"}, {"a.bin"}},
        {"binary split as grit splits it",
         {"-m", "4", "-f", "bin", "--split-bin", "-o", "out/a.bin", "a.png"},
         {"a.img.bin", "a.pal.bin"}},
        {"the window's assembler",
         {"--window", "-m", "3", "-f", "asm", "-o", "out/a.asm", "a.png"},
         {"a.asm"}},
        {"the window's C", {"--window-c", "-m", "3", "-o", "out/a.c", "a.png"}, {"a.c"}},
        {"tiles as binary: tiles, map, palette",
         {"-t", "4", "-f", "bin", "-o", "out/t.bin", "t.png"},
         {"t.img.bin", "t.map.bin", "t.pal.bin"}},
        {"a sprite sheet and its header",
         {"-t", "4", "--sprite", "16x16", "-f", "s", "-H", "-o", "out/t.s", "t.png"},
         {"t.s", "t.h"}},
        {"the preview",
         {"-m", "3", "-f", "bin", "-o", "out/a.bin", "--preview", "out/", "a.png"},
         {"a.bin", "a.png"}},
        {"a shared palette and the pictures indexed into it",
         {"-m", "4", "--shared-palette", "-n", "both", "-f", "s", "-H", "-o", "out/", "a.png",
          "t.png"},
         {"a.s", "a.h", "t.s", "t.h", "both.s", "both.h"}},
    };
    for (const OutputKind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const TempFolder folder;
        ASSERT_TRUE(Picture(240, 160).save(QString::fromStdString(folder.File("a.png"))));
        ASSERT_TRUE(Picture(64, 32).save(QString::fromStdString(folder.File("t.png"))));
        fs::create_directory(folder / "out");
        const auto first = RunLumaqc(folder, kind.arguments);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(folder / "out"))
            written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        std::vector<std::string> expected = kind.files;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(written, expected);
        const std::map<std::string, Stamp> before = AgeAndStamp(folder / "out");

        std::vector<std::string> verbose = kind.arguments;
        verbose.insert(verbose.begin(), "-v");
        const auto second = RunLumaqc(folder, verbose);
        ASSERT_EQ(second.exitCode, 0) << second.err;
        for (const std::string& file : kind.files) {
            EXPECT_EQ(StampOf(folder / "out" / file), before.at(file)) << file;
            EXPECT_NE(second.out.find("out/" + file + " unchanged\n"), std::string::npos)
                << file << " in:\n"
                << second.out;
        }
    }
}

TEST(UnchangedOutputs, NewPixelsReplaceTheDataAndLeaveAHeaderOfTheSameSizesAlone) {
    const TempFolder folder;
    ASSERT_TRUE(Picture(240, 160).save(QString::fromStdString(folder.File("a.png"))));
    fs::create_directory(folder / "out");
    const std::vector<std::string> arguments = {"-m", "3",  "-f",      "s",
                                                "-H", "-o", "out/a.s", "a.png"};
    ASSERT_EQ(RunLumaqc(folder, arguments).exitCode, 0);
    const std::map<std::string, Stamp> before = AgeAndStamp(folder / "out");
    // The white stripe moves: the same size and colours, other pixels.
    ASSERT_TRUE(Picture(240, 160, 100).save(QString::fromStdString(folder.File("a.png"))));
    const auto second = RunLumaqc(folder, arguments);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(StampOf(folder / "out/a.s"), before.at("a.s"));
    EXPECT_EQ(StampOf(folder / "out/a.h"), before.at("a.h"));
}

TEST(UnchangedOutputs, TheSinkComparesEveryByteNotJustTheSize) {
    struct Case {
        const char* what;
        std::string old;
        std::string now;
        bool unchanged;
    };
    const std::string large(200000, 'x'); // more than one chunk of the comparison
    const std::vector<Case> cases = {
        {"the same bytes", "abcdef", "abcdef", true},
        {"the same size, the last byte differs", "abcdef", "abcdeg", false},
        {"the same size, a byte past the first chunk differs", large, large.substr(1) + "y", false},
        {"the same long bytes", large, large, true},
        {"shorter", "abcdef", "abcde", false},
        {"an empty file, empty data", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        const std::string target = folder.File("out.bin");
        WriteFile(target, c.old);
        SetLongAgo(target);
        const Stamp before = StampOf(target);
        lumaqc::SafeFileSink sink;
        ASSERT_TRUE(sink.Create(target)) << sink.Failure();
        ASSERT_EQ(sink.Write(c.now.data(), c.now.size()), std::int64_t(c.now.size()));
        ASSERT_TRUE(sink.Commit()) << sink.Failure();
        EXPECT_EQ(sink.Unchanged(), c.unchanged);
        EXPECT_EQ(StampOf(target) == before, c.unchanged);
        EXPECT_EQ(ReadFile(target), c.now);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
                  1);
    }
}

} // namespace
