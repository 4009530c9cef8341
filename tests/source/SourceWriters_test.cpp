// The GNU assembler, C and header sources, proven the way they are used: through the real cross
// assembler, C and C++ compilers, linker and readelf.
#include "engine/source/SourceWriters.h"

#include "engine/Exception.h"
#include "engine/compress/BiosCompression.h"
#include "tests/compress/TestPictures.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace lumaq {
namespace {

using Bytes = std::vector<std::uint8_t>;
using gbakit::test::RunProgram;
using gbakit::test::TempFolder;

// A name that tries to leave the first comment line and declare something.
const std::string EvilOrigin = "evil\nint injected = 42;\n#define x.png";

struct Data {
    Bytes palette = test::PhotoPicture(GbaMode::Mode4).palette;
    Bytes bitmap = CompressLz77(test::PhotoPicture(GbaMode::Mode4).bitmap);
    Bytes notes = {'o', 'd', 'd', ' ', 'b', 'y', 't', 'e', 's', '*', '/', '\n', 0};

    // Three arrays of the three element sizes; the 13 bytes end in a partial line.
    SourceFile File() const {
        return {EvilOrigin,
                "title.h",
                {{"titlePalette", palette, 2, "Mode 4 palette, 256 colours"},
                 {"titleBitmap", bitmap, 4, "Mode 4 bitmap, LZ77 */ unpacks to 38400 bytes\n"},
                 {"titleNotes", notes, 1, ""}},
                {{"titleMode", 4},
                 {"titleWidth", 240},
                 {"titleHeight", 160},
                 {"titleBig", -5000000000}},
                {{"titleOldPalette", "titlePalette"}}};
    }
    std::map<std::string, Bytes> Arrays() const {
        return {{"titlePalette", palette}, {"titleBitmap", bitmap}, {"titleNotes", notes}};
    }
};

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a cross tool in `folder`; a failure shows its messages.
std::string RunTool(const std::string& tool, const std::vector<std::string>& arguments,
                    const TempFolder& folder) {
    const gbakit::test::RunResult result = RunProgram(tool, arguments, folder.path());
    EXPECT_EQ(result.exitCode, 0) << tool << " failed:\n" << result.out << result.err;
    EXPECT_EQ(result.err, "") << tool;
    return result.out;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

struct Symbol {
    std::string type, bind, section;
    std::size_t size = 0;
    bool sectionWritable = true;
    unsigned sectionAlignment = 0;
};

// The global and undefined symbols of an object or program, with their sections, from readelf.
std::map<std::string, Symbol> Symbols(const std::string& object, const TempFolder& folder) {
    struct Section {
        std::string name, flags;
        unsigned alignment;
    };
    std::map<std::string, Section> sections; // by index
    std::istringstream sectionLines(RunTool(ARM_READELF, {"-SW", object}, folder));
    for (std::string line; std::getline(sectionLines, line);) {
        const std::size_t open = line.find('['), close = line.find(']');
        if (open == std::string::npos || close == std::string::npos ||
            line.find("Nr]") != std::string::npos) {
            continue;
        }
        const std::vector<std::string> w = Words(line.substr(close + 1));
        if (w.size() >= 9) {
            sections[Words(line.substr(open + 1, close - open - 1))[0]] = {
                w[0], w.size() == 10 ? w[6] : "", static_cast<unsigned>(std::stoul(w.back()))};
        }
    }
    std::map<std::string, Symbol> symbols;
    std::istringstream symbolLines(RunTool(ARM_READELF, {"-sW", object}, folder));
    for (std::string line; std::getline(symbolLines, line);) {
        const std::vector<std::string> w = Words(line);
        if (w.size() == 8 && (w[4] == "GLOBAL" || w[6] == "UND")) {
            const auto section = sections.find(w[6]);
            Symbol s{w[3], w[4], w[6] == "UND" ? "UND" : "?", std::stoul(w[2])};
            if (section != sections.end()) {
                s.section = section->second.name;
                s.sectionWritable = section->second.flags.find('W') != std::string::npos;
                s.sectionAlignment = section->second.alignment;
            }
            symbols[w[7]] = s;
        }
    }
    return symbols;
}

// Every array is a global object of its size, alone in a read-only, 4-aligned .rodata.<symbol>
// that holds exactly its bytes; nothing else is global.
void ExpectArrays(const std::string& object, const Data& data, const TempFolder& folder) {
    const std::map<std::string, Symbol> symbols = Symbols(object, folder);
    EXPECT_EQ(symbols.size(), data.Arrays().size()) << object << ": other globals";
    for (const auto& [name, bytes] : data.Arrays()) {
        SCOPED_TRACE(object + ": " + name);
        const auto found = symbols.find(name);
        ASSERT_NE(found, symbols.end());
        const Symbol& s = found->second;
        EXPECT_EQ(s.type, "OBJECT");
        EXPECT_EQ(s.bind, "GLOBAL");
        EXPECT_EQ(s.size, bytes.size());
        EXPECT_EQ(s.section, ".rodata." + name);
        EXPECT_FALSE(s.sectionWritable);
        EXPECT_GE(s.sectionAlignment, 4u);
        RunTool(ARM_OBJCOPY, {"-O", "binary", "--only-section=" + s.section, object, name + ".bin"},
                folder);
        EXPECT_EQ(ReadBytes(folder / (name + ".bin")), bytes);
    }
}

const std::vector<std::string> Warnings = {"-Wall", "-Wextra", "-Werror", "-pedantic"};

std::vector<std::string> Args(std::vector<std::string> first,
                              const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

TEST(SourceWriters, AssemblerSourceAssemblesToTheArrays) {
    const Data data;
    TempFolder folder;
    const std::string text = GnuAssemblerText(data.File());
    WriteText(folder / "title.s", text);
    RunTool(ARM_AS, {"--fatal-warnings", "-o", "title.o", "title.s"}, folder);
    ExpectArrays("title.o", data, folder);
    EXPECT_NE(text.find("    .section .rodata.titleBitmap,\"a\",%progbits\n"), std::string::npos);
    EXPECT_NE(text.find("\n    .word 0x"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(SourceWriters, CSourceCompilesAsCAndCxxToTheArrays) {
    const Data data;
    TempFolder folder;
    WriteText(folder / "title.c", CSourceText(data.File()));
    WriteText(folder / "title.h", CHeaderText(data.File()));
    SourceFile alone = data.File();
    alone.headerName.clear();
    WriteText(folder / "alone.c", CSourceText(alone));
    const struct {
        std::string compiler;
        std::vector<std::string> language;
    } compilers[] = {{ARM_GCC, {"-std=c11"}}, {ARM_GXX, {"-x", "c++", "-std=c++17"}}};
    for (const auto& c : compilers) {
        for (const std::string source : {"title.c", "alone.c"}) {
            SCOPED_TRACE(c.language.back() + " " + source);
            RunTool(c.compiler,
                    Args(c.language,
                         Args(Warnings, {"-O2", "-fdata-sections", "-c", source, "-o", "out.o"})),
                    folder);
            ExpectArrays("out.o", data, folder);
        }
    }
}

// The header alone, twice, in C and C++: its declarations, sizes and constants agree with the
// data, and a program that uses one picture links against the assembled source in C and C++,
// with the pictures it does not use dropped by --gc-sections.
TEST(SourceWriters, HeaderDeclaresTheArraysForCAndCxx) {
    const Data data;
    TempFolder folder;
    const std::string header = CHeaderText(data.File());
    WriteText(folder / "title.h", header);
    WriteText(folder / "title.s", GnuAssemblerText(data.File()));
    WriteText(folder / "use.c",
              "#include \"title.h\"\n"
              "#include \"title.h\"\n"
              "#ifdef __cplusplus\n#define CHECK(x) static_assert(x, #x)\n"
              "#else\n#define CHECK(x) _Static_assert(x, #x)\n#endif\n"
              "CHECK(sizeof titlePalette == titlePaletteLen && titlePaletteLen == 512);\n"
              "CHECK(sizeof titleBitmap == titleBitmapLen && titleBitmapLen == " +
                  std::to_string(data.bitmap.size()) +
                  ");\n"
                  "CHECK(sizeof titleNotes == titleNotesLen && titleNotesLen == 13);\n"
                  "CHECK(sizeof titleBitmap[0] == 4 && sizeof titlePalette[0] == 2);\n"
                  "CHECK(titleMode == 4 && titleWidth == 240 && titleHeight == 160);\n"
                  "CHECK(titleBig == -5000000000LL);\n"
                  "CHECK(sizeof titleOldPalette == titleOldPaletteLen);\n"
                  "#ifdef __cplusplus\nextern \"C\"\n#endif\n"
                  "unsigned useBitmap(unsigned i);\n"
                  // Code written for grit keeps unsigned int pointers to its words.
                  "unsigned useBitmap(unsigned i) {\n"
                  "    const unsigned int* words = titleBitmap;\n"
                  "    return words[i];\n"
                  "}\n");
    RunTool(ARM_AS, {"--fatal-warnings", "-o", "title.o", "title.s"}, folder);
    const struct {
        std::string compiler;
        std::vector<std::string> language;
    } compilers[] = {{ARM_GCC, {"-x", "c", "-std=c11"}}, {ARM_GXX, {"-x", "c++", "-std=c++17"}}};
    for (const auto& c : compilers) {
        SCOPED_TRACE(c.language[1]);
        RunTool(c.compiler, Args(c.language, Args(Warnings, {"-fsyntax-only", "title.h"})), folder);
        RunTool(c.compiler, Args(c.language, Args(Warnings, {"-O2", "-c", "use.c", "-o", "use.o"})),
                folder);
        RunTool(ARM_GCC,
                {"-nostdlib", "-Wl,-e,useBitmap", "-Wl,--gc-sections", "-o", "use.elf", "use.o",
                 "title.o"},
                folder);
        const std::map<std::string, Symbol> linked = Symbols("use.elf", folder);
        EXPECT_EQ(linked.count("titleBitmap"), 1u);
        EXPECT_EQ(linked.count("titlePalette"), 0u);
        EXPECT_EQ(linked.count("titleNotes"), 0u);
    }
    EXPECT_EQ(header.find('\r'), std::string::npos);
    EXPECT_NE(header.find("#ifndef title_h\n#define title_h\n"), std::string::npos);
}

// However the picture is named, each writer's text has the lines it has for a plain name.
TEST(SourceWriters, AnOriginNameNeverAddsALine) {
    const Data data;
    SourceFile evil = data.File();
    SourceFile plain = data.File();
    plain.origin = "title.png";
    plain.arrays[1].comment = "Mode 4 bitmap";
    using Writer = std::string (*)(const SourceFile&);
    for (const Writer write : {&GnuAssemblerText, &CSourceText, &CHeaderText}) {
        const std::string a = write(evil), b = write(plain);
        EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), std::count(b.begin(), b.end(), '\n'));
        EXPECT_EQ(a.find("injected"), a.find("evil?int injected = 42;?#define x.png") + 9);
    }
}

TEST(SourceWriters, InputThatCannotBeWrittenIsRefused) {
    const Bytes four = {1, 2, 3, 4};
    const Bytes three = {1, 2, 3};
    const struct {
        std::string name;
        SourceFile file;
    } cases[] = {
        {"symbol with a space", {"a.png", "", {{"my picBitmap", four, 2, ""}}, {}, {}}},
        {"symbol starting with a digit", {"a.png", "", {{"9Bitmap", four, 2, ""}}, {}, {}}},
        {"empty symbol", {"a.png", "", {{"", four, 2, ""}}, {}, {}}},
        {"element of 3 bytes", {"a.png", "", {{"aBitmap", three, 3, ""}}, {}, {}}},
        {"bytes not a multiple of the element", {"a.png", "", {{"aBitmap", three, 2, ""}}, {}, {}}},
        {"no bytes", {"a.png", "", {{"aBitmap", {}, 1, ""}}, {}, {}}},
        {"constant with a dash", {"a.png", "", {{"aBitmap", four, 2, ""}}, {{"a-Mode", 3}}, {}}},
        {"header name with a quote", {"a.png", "a\".h", {{"aBitmap", four, 2, ""}}, {}, {}}},
        {"header name with a trigraph", {"a.png", "a??=b.h", {{"aBitmap", four, 2, ""}}, {}, {}}},
        {"alias with a dash",
         {"a.png", "", {{"aBitmap", four, 2, ""}}, {}, {{"a-Old", "aBitmap"}}}},
    };
    using Writer = std::string (*)(const SourceFile&);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Writer write : {&GnuAssemblerText, &CSourceText, &CHeaderText}) {
            EXPECT_THROW(write(c.file), Exception);
        }
    }
}

} // namespace
} // namespace lumaq
