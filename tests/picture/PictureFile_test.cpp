// Tests of reading picture files by content: formats, limits and refusals.
#include "engine/Exception.h"
#include "picture/PictureFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using gbakit::test::TempFolder;

std::string WriteFile(const TempFolder& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder.File(name);
}

} // namespace

TEST(PictureFile, ReadsOnlyRegularFilesOfAReasonableSize) {
    TempFolder folder;
    const std::string pixel = "P3 1 1 255 10 20 30";
    struct Case {
        const char* name;
        std::function<std::string()> make; ///< the path to read
        std::string message;               ///< empty: the 1 x 1 picture is read
    };
    const Case cases[] = {
        {"a picture", [&] { return WriteFile(folder, "pixel.ppm", pixel); }, ""},
        // Byte 0xE9 alone is no UTF-8: the name must reach the system as it is.
        {"a name that is no UTF-8", [&] { return WriteFile(folder, "caf\xE9.ppm", pixel); }, ""},
        {"a missing file", [&] { return folder.File("missing.png"); }, "No such file or directory"},
        {"a folder", [&] { return folder.path().string(); }, "not a regular file"},
        // Opening a FIFO for reading waits for a writer unless the reader is careful.
        {"a FIFO",
         [&] {
             const std::string path = folder.File("fifo.png");
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         "not a regular file"},
        {"an empty file", [&] { return WriteFile(folder, "empty.png", ""); }, "empty file"},
        {"a file larger than any picture",
         [&] {
             const std::string path = WriteFile(folder, "huge.ppm", pixel);
             std::filesystem::resize_file(path, lumaq::LargestPictureFile + 1); // sparse
             return path;
         },
         "the file is larger than any picture the kit reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        try {
            const lumaq::Picture picture = lumaq::ReadPictureFile(path, {240, 160});
            EXPECT_EQ(c.message, "");
            EXPECT_EQ(picture.rgba, (std::vector<std::uint8_t>{10, 20, 30, 255}));
        } catch (const lumaq::Exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}
