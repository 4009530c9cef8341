// examples/cmake built as its user builds it: the kit installed into a prefix of its own, then
// CMake alone with the installed toolchain file, under Ninja and Unix Makefiles. A scripted series
// of edits must run exactly the commands that depend on what changed; the ROM must show the
// pictures as lumaqc's previews show them.
#include "engine/GbaFormats.h"
#include "picture/PictureFile.h"
#include "picture/PngWriter.h"
#include "tests/support/FileContents.h"
#include "tests/support/GbaEmulator.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gbakit::test::ReadFile;
using gbakit::test::RunProgram;
using gbakit::test::TempFolder;
using gbakit::test::WriteFile;

// Far enough back that an edit written now is newer than anything before it, on any clock grain.
constexpr time_t Shift = 100;

// Every file under `folder` set `Shift` seconds further back, their order kept: the next edit is
// then newer than every output of the last build without waiting for the clock.
void ShiftBack(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink() || (!entry.is_regular_file() && !entry.is_directory()))
            continue;
        struct stat status {};
        ASSERT_EQ(stat(entry.path().c_str(), &status), 0);
        timespec times[2] = {status.st_atim, status.st_mtim};
        times[0].tv_sec -= Shift;
        times[1].tv_sec -= Shift;
        ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0) << entry.path();
    }
}

// What a build ran, counted from the descriptions both generators print.
struct Ran {
    int conversions = 0;
    int compiles = 0;
    int assembles = 0;
    int links = 0;
    int roms = 0;
    bool operator==(const Ran&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ran& ran) {
    return out << ran.conversions << " conversions, " << ran.compiles << " C compiles, "
               << ran.assembles << " assembles, " << ran.links << " links, " << ran.roms << " ROMs";
}

// `output`'s lines, without their line ends.
std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What make ran, counted from the commands it prints.
Ran CountMade(const std::string& output) {
    Ran ran;
    for (const std::string& line : Lines(output)) {
        const bool compiler = line.starts_with("arm-none-eabi-gcc ");
        ran.conversions += line.find(" -MQ ") != std::string::npos;
        ran.compiles += compiler && line.find(".c -o ") != std::string::npos;
        ran.assembles += compiler && line.find(".s -o ") != std::string::npos;
        ran.links += compiler && line.find(" -o game.elf") != std::string::npos;
        ran.roms += line.starts_with("arm-none-eabi-objcopy ");
    }
    return ran;
}

Ran Count(const std::string& output) {
    Ran ran;
    for (const std::string& line : Lines(output)) {
        ran.conversions += line.find("] Converting ") != std::string::npos;
        ran.compiles += line.find("] Building C object") != std::string::npos;
        ran.assembles += line.find("] Building ASM object") != std::string::npos;
        ran.links += line.find("] Linking C executable") != std::string::npos;
        ran.roms += line.find("] Making the cartridge image") != std::string::npos;
    }
    return ran;
}

// The kit installed once for the whole suite, as a user installs it.
const fs::path& InstalledPrefix() {
    static TempFolder prefix;
    static const bool installed = [] {
        const auto run = RunProgram(
            CMAKE_PATH, {"--install", PROJECT_BINARY_FOLDER, "--prefix", prefix.path().string()},
            prefix.path());
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return run.exitCode == 0;
    }();
    EXPECT_TRUE(installed);
    return prefix.path();
}

// The example copied alone, as a developer starts from it, and its build folder.
struct Project {
    TempFolder folder;
    fs::path source = folder / "game";
    fs::path build = folder / "build";

    /// `make`: the example built with its Makefile and the kit's make include instead of CMake.
    explicit Project(bool make = false) : make_(make) {
        fs::create_directories(source);
        for (const auto& entry : fs::directory_iterator(fs::path(EXAMPLES_FOLDER) / "cmake"))
            fs::copy_file(entry.path(), source / entry.path().filename());
        // The make include where the example looks first, as in the source tree.
        fs::copy_file(fs::path(EXAMPLES_FOLDER) / "gba.mk", folder / "gba.mk");
    }

    /// With the installed kit's toolchain file, or `toolchain`.
    gbakit::test::RunResult Configure(const std::string& generator, fs::path toolchain = {}) const {
        if (toolchain.empty())
            toolchain = InstalledPrefix() / "lib/cmake/lumaqc/gba.toolchain.cmake";
        return RunProgram(CMAKE_PATH,
                          {"-S", source.string(), "-B", build.string(), "-G", generator,
                           "-DCMAKE_TOOLCHAIN_FILE=" + toolchain.string()},
                          folder.path());
    }

    gbakit::test::RunResult Build() const {
        if (make_)
            return RunProgram(
                MAKE_PATH,
                {"-C", source.string(),
                 "KIT=" + (InstalledPrefix() / "lib/gba-bitmap-kit/devkitadv").string(),
                 "LUMAQC=" + (InstalledPrefix() / "bin/lumaqc").string()},
                source);
        return RunProgram(CMAKE_PATH, {"--build", build.string()}, folder.path());
    }

    /// What the build's output says it ran.
    Ran Counted(const std::string& output) const {
        return make_ ? CountMade(output) : Count(output);
    }

private:
    bool make_ = false;
};

// The title's pixels rearranged: two pixels of different colours trade places, so the picture
// keeps its size and colours and only the bitmap's bytes change.
void SwapTwoTitlePixels(const fs::path& path) {
    const lumaq::Picture title = lumaq::ReadPictureFile(path.string(), {240, 160});
    ASSERT_EQ(title.width, 240);
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < title.rgba.size(); i += 4)
        rgb.insert(rgb.end(), {title.rgba[i], title.rgba[i + 1], title.rgba[i + 2]});
    // Far apart in some channel, so that the console's colours differ too.
    const auto apart = [&rgb](std::size_t other) {
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(rgb[c]) - int(rgb[other + c])) >= 16)
                return true;
        return false;
    };
    std::size_t other = 3;
    while (other < rgb.size() && !apart(other))
        other += 3;
    ASSERT_LT(other, rgb.size());
    for (int c = 0; c < 3; ++c)
        std::swap(rgb[std::size_t(c)], rgb[other + std::size_t(c)]);
    const std::vector<std::uint8_t> png = lumaq::EncodePng(title.width, title.height, rgb);
    WriteFile(path, std::string(png.begin(), png.end()));
}

struct Step {
    const char* what;
    std::function<void(const Project&)> edit;
    Ran expected;
};

// `generator` is CMake's, or empty for the example's Makefile.
void RunEditSeries(const std::string& generator) {
    const Project project(generator.empty());
    if (!generator.empty()) {
        const auto configured = project.Configure(generator);
        ASSERT_EQ(configured.exitCode, 0) << configured.out << configured.err;
    }
    const auto first = project.Build();
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    ASSERT_EQ(project.Counted(first.out), (Ran{3, 1, 3, 1, 1})) << first.out;

    const std::vector<Step> steps = {
        {"a second build, no edit", [](const Project&) {}, {}},
        {"a picture rewritten with the same bytes",
         [](const Project& p) {
             WriteFile(p.source / "hero.png", ReadFile(p.source / "hero.png"));
         },
         {1, 0, 0, 0, 0}},
        {"one picture's pixels changed, same size and colours",
         [](const Project& p) { SwapTwoTitlePixels(p.source / "title.png"); },
         {1, 0, 1, 1, 1}},
        {"an options file edited",
         [](const Project& p) {
             WriteFile(p.source / "title.grit",
                       ReadFile(p.source / "title.grit") + "# shown first, for 90 frames\n");
         },
         {1, 0, 0, 0, 0}},
        {"a picture added to the list",
         [](const Project& p) {
             fs::copy_file(p.source / "hero.png", p.source / "coin.png");
             for (const auto& [file, list, longer] :
                  {std::tuple{"CMakeLists.txt", "set(SPRITES hero.png)",
                              "set(SPRITES hero.png coin.png)"},
                   std::tuple{"Makefile", "SPRITES := hero\n", "SPRITES := hero coin\n"}}) {
                 std::string text = ReadFile(p.source / file);
                 const std::string from = list;
                 ASSERT_NE(text.find(from), std::string::npos) << file;
                 text.replace(text.find(from), from.size(), longer);
                 WriteFile(p.source / file, text);
             }
         },
         {1, 0, 1, 1, 1}},
        {"and a second build after it, no edit", [](const Project&) {}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ShiftBack(project.folder.path());
        ShiftBack(InstalledPrefix());
        step.edit(project);
        const auto built = project.Build();
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
        EXPECT_EQ(project.Counted(built.out), step.expected) << built.out;
    }
}

TEST(CMakeExample, EditSeriesRunsOnlyWhatChangedUnderNinja) {
    RunEditSeries("Ninja");
}

TEST(CMakeExample, EditSeriesRunsOnlyWhatChangedUnderUnixMakefiles) {
    RunEditSeries("Unix Makefiles");
}

TEST(CMakeExample, EditSeriesRunsOnlyWhatChangedWithTheMakeInclude) {
    RunEditSeries("");
}

// A preview PNG's pixel as a GBA colour.
std::uint16_t PreviewColor(const lumaq::Picture& preview, unsigned x, unsigned y) {
    const std::uint8_t* p = &preview.rgba[4 * (y * std::size_t(preview.width) + x)];
    return lumaq::GbaColor(p[0], p[1], p[2]);
}

// Built from the build folder's own package, which names the programs where the build puts them.
TEST(CMakeExample, TheRomShowsTheTitleThenTheBackgroundWithItsSprite) {
    Project project;
    const auto configured = project.Configure("Ninja", fs::path(PROJECT_BINARY_FOLDER) /
                                                           "cmake/lumaqc/gba.toolchain.cmake");
    ASSERT_EQ(configured.exitCode, 0) << configured.out << configured.err;
    const auto built = project.Build();
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    const std::string rom = (project.build / "game.gba").string();

    // The title's bitmap as lumaqc writes it with the same grit options, raw.
    const auto raw = RunProgram(LUMAQC_PATH,
                                {"--grit", "title.png", "-gb", "-gB16", "-ftb", "-o",
                                 (project.folder / "title.bin").string()},
                                project.source);
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    // grit's -gb -ftb splits the bitmap from its palette: title.img.bin.
    const std::string title = ReadFile(project.folder / "title.img.bin");
    ASSERT_GE(title.size(), std::size_t(240 * 160 * 2));
    gbakit::test::ExpectScreenShows(
        gbakit::test::RunRomFileAndCaptureScreen(rom, 30), 240, 160, [&](unsigned x, unsigned y) {
            const std::size_t at = 2 * (y * 240 + x);
            return std::uint16_t(std::uint8_t(title[at]) | std::uint8_t(title[at + 1]) << 8);
        });

    // Past the title: the background's preview, and the sprite's over it where not see-through.
    const fs::path generated = project.build / "lumaqc/game";
    const lumaq::Picture bg =
        lumaq::ReadPictureFile((generated / "bg-preview.png").string(), {256, 256});
    const lumaq::Picture hero =
        lumaq::ReadPictureFile((generated / "hero-preview.png").string(), {32, 32});
    ASSERT_EQ(bg.width, 256);
    ASSERT_EQ(hero.width, 32);
    constexpr unsigned SpriteX = 104, SpriteY = 64;
    gbakit::test::ExpectScreenShows(
        gbakit::test::RunRomFileAndCaptureScreen(rom, 150), 240, 160, [&](unsigned x, unsigned y) {
            if (x >= SpriteX && x < SpriteX + 32 && y >= SpriteY && y < SpriteY + 32) {
                const std::uint16_t sprite = PreviewColor(hero, x - SpriteX, y - SpriteY);
                if (sprite != 0) // black is the sheet's see-through colour
                    return sprite;
            }
            return PreviewColor(bg, x, y);
        });
}

} // namespace
