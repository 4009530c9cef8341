// Tests of extension replacement and folder removal, with "/" as the only separator.
#include "engine/PathNames.h"

#include <gtest/gtest.h>

namespace lumaq {
namespace {

// Only a dot in the last name starts an extension. A dot in a folder is ignored, a trailing dot is
// replaced, and an empty extension removes the old one. A leading dot, as in ".hidden", counts as
// an extension too, so the whole name becomes ".bin".
TEST(PathNames, ChangeFileExt) {
    struct Case {
        std::string path, ext, expected;
    };
    const Case cases[] = {
        {"gfx/title.bmp", ".bin", "gfx/title.bin"},
        {"title.", ".bin", "title.bin"},
        {"title", ".c", "title.c"},
        {"a.b.bmp", "", "a.b"},
        {"my.gfx/title", "", "my.gfx/title"}, // the last dot lies in a folder name
        {"my.gfx/title", ".asm", "my.gfx/title.asm"},
        {".hidden", ".bin", ".bin"},
        {"C:\\gfx\\title.bmp", ".bin", "C:\\gfx\\title.bin"},
        {"", ".bin", ".bin"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected) << c.path << " + " << c.ext;
    }
}

// The extension comes back without its dot and in its own case; a trailing dot gives an empty
// extension.
TEST(PathNames, FileExtension) {
    struct Case {
        std::string path, extension;
    };
    const Case cases[] = {
        {"gfx/title.bmp", "bmp"}, {"a.b.BMP", "BMP"},    {"title.", ""}, {"title", ""},
        {"my.gfx/title", ""},     {".hidden", "hidden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtension(c.path), c.extension) << c.path;
    }
}

// "gfx/" ends in a separator, so both names are empty. The base name drops only the last
// extension, so "a.b.bmp" gives "a.b".
TEST(PathNames, FileAndBaseNames) {
    struct Case {
        std::string path, fileName, baseName;
    };
    const Case cases[] = {
        {"gfx/title.bmp", "title.bmp", "title"},
        {"title.bmp", "title.bmp", "title"},
        {"pics/a.b.bmp", "a.b.bmp", "a.b"},
        {"my pics/my pic.bmp", "my pic.bmp", "my pic"},
        {"my.gfx/title", "title", "title"},
        {"gfx/", "", ""},
        // Backslash and colon are ordinary characters here.
        {"C:\\gfx\\title.bmp", "C:\\gfx\\title.bmp", "C:\\gfx\\title"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(ImageBaseName(c.path), c.baseName) << c.path;
    }
}

} // namespace
} // namespace lumaq
