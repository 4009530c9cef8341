// Tests of the binary, assembler and C export writers, through real files where they can be.
#include "engine/ExportWriters.h"

#include "EngineTestSupport.h"
#include "engine/Exception.h"
#include "engine/FileSink.h"
#include "engine/GbaFormats.h"
#include "engine/PathNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace lumaq {
namespace {

using test::ReadFile;
using test::TempFolder;

// The three modes the binary and full-disk tests loop over, so each export path runs for Mode 3,
// for Mode 4 with its palette, and for Mode 5.
constexpr GbaMode AllModes[] = {GbaMode::Mode3, GbaMode::Mode4, GbaMode::Mode5};

// One export's inputs, held by value. The palette is value-initialised, so a test that sets only a
// few palette bytes gets zeros everywhere else, and the expected 0x0000 lines depend on that.
// Data() packs the three fields into the ExportData the writers take.
struct Exported {
    GbaMode mode;
    std::vector<std::uint8_t> bitmap;
    std::array<std::uint8_t, PaletteBytes> palette{};
    ExportData Data() const { return {mode, bitmap, palette}; }
};

// Bitmap and palette bytes that differ from one position to the next, so order shows.
Exported Counting(GbaMode mode) {
    // The bitmap takes its length from the mode's data size, so each file has its full length:
    // 76800 bytes in Mode 3, 38400 in Mode 4 and 40960 in Mode 5, as the binary test checks.
    Exported e{mode,
               std::vector<std::uint8_t>(static_cast<std::size_t>(GeometryOf(mode).dataSize))};
    for (std::size_t i = 0; i < e.bitmap.size(); ++i) {
        // i * 7 alone repeats every 256 bytes, and adding i / 256 shifts each later run. Byte 0 is
        // 0x00, but byte 256 is 1792 + 1 = 1793, whose low byte is 0x01, so a block moved by 256
        // bytes no longer matches.
        e.bitmap[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    for (std::size_t i = 0; i < e.palette.size(); ++i) {
        // Counts down from 0xFF at byte 0 to 0x00 at byte 255, then wraps to 0xFF at byte 256.
        e.palette[i] = static_cast<std::uint8_t>(255 - i);
    }
    return e;
}

// Splits text into lines that each end in CR LF. Empty text gives no lines. Any trailing text
// without a CR LF is dropped and fails the expectation below, so a bare LF or a missing last
// terminator shows.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start moves two past each match, so the CR LF itself lands in neither line.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// The file name shown in the header comment, and the base name that labels and array names are
// built from.
const ImageNames Title{"title.bmp", "title"};

// 76800 bytes are 38400 little-endian halfwords at eight per DCW line, so there are 4800 lines:
// the first holds the four coloured pixels and 4799 hold zeros. Byte pairs FF 7F, 1F 00, E0 03 and
// 00 7C read as 0x7FFF, 0x001F, 0x03E0 and 0x7C00. Mode 3 has no palette block, and the file ends
// right after its last data line.
TEST(ExportWriters, AssemblerExampleByteForByte) {
    Exported e{GbaMode::Mode3, std::vector<std::uint8_t>(76800)};
    const std::uint8_t first[] = {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C};
    std::copy(std::begin(first), std::end(first), e.bitmap.begin());
    TempFolder folder;
    const std::string path = folder.File("title.asm");

    WriteAssemblerExport(path, e.Data(), Title);

    const std::string zeros = "    DCW 0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000\r\n";
    std::string expected = "; Bitmap data exported from Lumaq V1.21\r\n"
                           "; Original image: title.bmp\r\n"
                           "\r\n"
                           "; Mode 3 Bitmap Data (0x12c00 bytes)\r\n"
                           "\r\n"
                           "titleBitmap:\r\n"
                           "    DCW 0x7FFF,0x001F,0x03E0,0x7C00,0x0000,0x0000,0x0000,0x0000\r\n";
    for (int i = 0; i < 4799; ++i) {
        expected += zeros;
    }
    EXPECT_EQ(ReadFile(path), expected);
}

// In Mode 4 the palette comes first: 512 bytes as 256 values give 32 lines, the first holding
// 0x7FFF (FF 7F) and 0x001F (1F 00). Setting bitmap[1] and bitmap[2] to 1 shows the byte order:
// bytes 00 01 give 0x0100 and bytes 01 00 give 0x0001.
TEST(ExportWriters, CExampleByteForByte) {
    Exported e{GbaMode::Mode4, std::vector<std::uint8_t>(38400)};
    e.palette[0] = 0xFF;
    e.palette[1] = 0x7F;
    e.palette[2] = 0x1F;
    e.bitmap[1] = 1;
    e.bitmap[2] = 1;
    TempFolder folder;
    const std::string path = folder.File("title.c");

    WriteCExport(path, e.Data(), Title);

    const std::string zeros = "    0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000";
    std::string expected = "// Bitmap data exported from Lumaq V1.21\r\n"
                           "// Original image: title.bmp\r\n"
                           "\r\n"
                           "// Mode 4 Palette (0x200 bytes)\r\n"
                           "\r\n"
                           "unsigned short int titlePalette[] = {\r\n"
                           "    0x7FFF,0x001F,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,\r\n";
    // 30 middle palette lines follow the first; the 32nd, below, has no comma because it ends the
    // array.
    for (int i = 0; i < 30; ++i) {
        expected += zeros + ",\r\n";
    }
    expected += zeros + "\r\n"
                        "    };\r\n"
                        "\r\n"
                        "// Mode 4 Bitmap Data (0x9600 bytes)\r\n"
                        "\r\n"
                        "unsigned short int titleBitmap[] = {\r\n"
                        "    0x0100,0x0001,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,\r\n";
    // 38400 bitmap bytes make 2400 lines: the first, these 2398, and a last one without a comma.
    for (int i = 0; i < 2398; ++i) {
        expected += zeros + ",\r\n";
    }
    expected += zeros + "\r\n    };\r\n";
    EXPECT_EQ(ReadFile(path), expected);
}

// Line counts, CR LF after every line, the comma rules and the data of every value, in all six
// files; the values come from bytes that differ everywhere, so a swapped pair or block shows.
TEST(ExportWriters, TextFilesInEveryModeAndForm) {
    struct Case {
        GbaMode mode;
        bool c;
        std::size_t lines;
    };
    // An assembler file has 6 lines before its data, so Mode 3 has 6 + 4800 = 4806 lines, and C
    // adds the closing brace line for 4807. Mode 4 adds 32 palette lines and four more header
    // lines before the bitmap label, plus its own brace in C, giving 2442 and 2444. Mode 5 has
    // 40960 / 16 = 2560 data lines, giving 2566 and 2567.
    const Case cases[] = {
        {GbaMode::Mode3, false, 4806}, {GbaMode::Mode4, false, 2442}, {GbaMode::Mode5, false, 2566},
        {GbaMode::Mode3, true, 4807},  {GbaMode::Mode4, true, 2444},  {GbaMode::Mode5, true, 2567},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Mode " << ModeNumber(c.mode) << (c.c ? " C" : " assembler"));
        const Exported e = Counting(c.mode);
        const std::string path = folder.File(c.c ? "out.c" : "out.asm");
        if (c.c) {
            WriteCExport(path, e.Data(), Title);
        } else {
            WriteAssemblerExport(path, e.Data(), Title);
        }
        const std::string text = ReadFile(path);
        // The file must equal the in-memory text exactly, so the line checks below cover both the
        // writer and the text builder.
        ASSERT_EQ(text, c.c ? CExportText(e.Data(), Title) : AssemblerExportText(e.Data(), Title));
        const std::vector<std::string> lines = SplitCrLf(text);
        ASSERT_EQ(lines.size(), c.lines);

        // Each data line, in file order, against the blocks it comes from.
        std::vector<std::uint8_t> blocks;
        std::vector<std::size_t> arrayEnds; // block offsets at which an array ends
        // Mode 4 data lines begin with the palette, so its 512 bytes go first and offset 512 is an
        // array end.
        if (c.mode == GbaMode::Mode4) {
            blocks.assign(e.palette.begin(), e.palette.end());
            arrayEnds.push_back(blocks.size());
        }
        blocks.insert(blocks.end(), e.bitmap.begin(), e.bitmap.end());
        arrayEnds.push_back(blocks.size());

        const std::string prefix = c.c ? "    0x" : "    DCW 0x";
        std::size_t offset = 0;
        for (const std::string& line : lines) {
            // Any line without the data prefix is a comment, label, blank or brace line, and must
            // hold no comma.
            if (line.rfind(prefix, 0) != 0) {
                ASSERT_EQ(line.find(','), std::string::npos) << line;
                continue;
            }
            std::string expected = c.c ? "    " : "    DCW ";
            // offset walks two bytes per value across the palette-then-bitmap sequence; for
            // example, Counting's first bitmap bytes 0x00 and 0x07 give 0x0700.
            for (int k = 0; k < 8; ++k, offset += 2) {
                char value[8];
                std::snprintf(value, sizeof value, "0x%04X",
                              blocks[offset] | blocks[offset + 1] << 8);
                expected += (k == 0 ? "" : ",") + std::string(value);
            }
            // In C every data line ends in a comma except the one that closes an array; assembler
            // data lines never end in one.
            const bool endsArray =
                std::find(arrayEnds.begin(), arrayEnds.end(), offset) != arrayEnds.end();
            if (c.c && !endsArray) {
                expected += ',';
            }
            ASSERT_EQ(line, expected) << "data ending at byte " << offset;
        }
        // offset reaching the end shows that no data line was missing or extra.
        EXPECT_EQ(offset, blocks.size());
    }
}

// Spaces and inner dots in a name pass into labels and array names unchanged, and the folder is
// dropped. Mode 4 is used so palette labels appear too; indices 5, 41 and 42 follow the Mode 4
// layout counted above.
TEST(ExportWriters, NamesAreUsedUnchanged) {
    struct Case {
        std::string source, line2, asmBitmapLabel, cBitmapArray;
    };
    const Case cases[] = {
        {"gfx/my pic.bmp", "; Original image: my pic.bmp",
         "my picBitmap:", "unsigned short int my picBitmap[] = {"},
        {"a.b.bmp", "; Original image: a.b.bmp",
         "a.bBitmap:", "unsigned short int a.bBitmap[] = {"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const ImageNames names{ExtractFileName(c.source), ImageBaseName(c.source)};
        const Exported e = Counting(GbaMode::Mode4);
        const std::vector<std::string> asmLines = SplitCrLf(AssemblerExportText(e.Data(), names));
        const std::vector<std::string> cLines = SplitCrLf(CExportText(e.Data(), names));
        EXPECT_EQ(asmLines[1], c.line2);
        EXPECT_EQ(asmLines[5], names.baseName + "Palette:");
        EXPECT_EQ(asmLines[41], c.asmBitmapLabel);
        EXPECT_EQ(cLines[5], "unsigned short int " + names.baseName + "Palette[] = {");
        EXPECT_EQ(cLines[42], c.cBitmapArray);
    }
}

// A name can never leave the comment line it is shown in, nor end a line comment with a
// backslash that would join the next line to it.
TEST(ExportWriters, TheOriginalNameStaysInsideItsCommentLine) {
    // Each CR or LF in the name, and a final backslash, is shown as '?'. The unchanged Mode 5 line
    // counts, 2566 and 2567, show that no extra line was made.
    const struct {
        std::string fileName, shown;
    } cases[] = {
        {"evil\nint injected = 42;\n#define x.png", "evil?int injected = 42;?#define x.png"},
        {"cr\r\n.png", "cr??.png"},
        {"ends in a backslash\\", "ends in a backslash?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const ImageNames names{c.fileName, "title"};
        const Exported e = Counting(GbaMode::Mode5);
        const std::vector<std::string> asmLines = SplitCrLf(AssemblerExportText(e.Data(), names));
        const std::vector<std::string> cLines = SplitCrLf(CExportText(e.Data(), names));
        EXPECT_EQ(asmLines.size(), 2566u);
        EXPECT_EQ(cLines.size(), 2567u);
        EXPECT_EQ(asmLines[1], "; Original image: " + c.shown);
        EXPECT_EQ(cLines[1], "// Original image: " + c.shown);
    }
}

// The 100000-byte file is longer than the largest export (Mode 3, 76800 bytes), and each mode
// rewrites the same path, so any leftover tail would show. Mode 4's 38912 bytes are 512 of palette
// followed by 38400 of bitmap.
TEST(ExportWriters, BinaryFilesHoldThePaletteInMode4ThenTheBitmap) {
    TempFolder folder;
    const std::string path = folder.File("out.bin");
    {
        std::ofstream existing(path, std::ios::binary);
        existing << std::string(100000, 'x'); // longer than any export: must be truncated
    }
    for (const GbaMode mode : AllModes) {
        SCOPED_TRACE(testing::Message() << "Mode " << ModeNumber(mode));
        const Exported e = Counting(mode);
        ASSERT_EQ(WriteBinaryExport(path, e.Data()), BinaryWriteOutcome::Complete);
        std::string expected;
        if (mode == GbaMode::Mode4) {
            expected.assign(e.palette.begin(), e.palette.end());
        }
        expected.append(e.bitmap.begin(), e.bitmap.end());
        const std::size_t size = mode == GbaMode::Mode3   ? 76800
                                 : mode == GbaMode::Mode4 ? 38912
                                                          : 40960;
        ASSERT_EQ(expected.size(), size);
        EXPECT_EQ(ReadFile(path), expected);
    }
}

// A million-byte file is far longer than the Mode 5 assembler text, so without truncation its tail
// would remain after the text.
TEST(ExportWriters, TextExportTruncatesAnExistingFile) {
    TempFolder folder;
    const std::string path = folder.File("out.asm");
    {
        std::ofstream existing(path, std::ios::binary);
        existing << std::string(1000000, 'x');
    }
    const Exported e = Counting(GbaMode::Mode5);
    WriteAssemblerExport(path, e.Data(), Title);
    EXPECT_EQ(ReadFile(path), AssemblerExportText(e.Data(), Title));
}

// The binary writer reports CannotCreate as a return value, while both text writers throw
// EFCreateError. The message is read through the Exception base, and none of them may create the
// missing folder.
TEST(ExportWriters, ATargetInAMissingFolderIsNeverCreated) {
    TempFolder folder;
    const std::string path = folder.File("missing/out.bin");
    const Exported e = Counting(GbaMode::Mode4);

    EXPECT_EQ(WriteBinaryExport(path, e.Data()), BinaryWriteOutcome::CannotCreate);
    using Writer = void (*)(const std::string&, const ExportData&, const ImageNames&);
    for (const Writer write : {Writer{&WriteAssemblerExport}, Writer{&WriteCExport}}) {
        try {
            write(path, e.Data(), Title);
            // Reached only if the writer returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& error) {
            const Exception& base = error;
            EXPECT_EQ(base.Message(), "Cannot create file " + path);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
}

// On Linux every write to /dev/full fails for want of space.
TEST(ExportWriters, AFullDiskIsAShortWrite) {
    const std::string full = "/dev/full";
    if (!std::filesystem::exists(full)) {
        GTEST_SKIP() << "no " << full << " here";
    }
    for (const GbaMode mode : AllModes) {
        SCOPED_TRACE(testing::Message() << "Mode " << ModeNumber(mode));
        const Exported e = Counting(mode);
        // Every write to /dev/full fails, so the binary writer must report ShortWrite and both
        // text writers must throw EWriteError. The inner catch checks the message and rethrows, so
        // EXPECT_THROW still sees the exception.
        EXPECT_EQ(WriteBinaryExport(full, e.Data()), BinaryWriteOutcome::ShortWrite);
        EXPECT_THROW(
            {
                try {
                    WriteCExport(full, e.Data(), Title);
                } catch (const EWriteError& error) {
                    EXPECT_EQ(error.Message(), "Stream write error");
                    throw;
                }
            },
            EWriteError);
        EXPECT_THROW(WriteAssemblerExport(full, e.Data(), Title), EWriteError);
    }
}

// Answers each write with the next scripted count and records what it was asked.
class ScriptedSink final : public FileSink {
public:
    // Each write gets the next scripted answer; once the answers run out, a write reports its full
    // size, so an empty script means every write succeeds. Create always succeeds.
    explicit ScriptedSink(std::vector<std::int64_t> answers) : answers_(std::move(answers)) {}
    bool Create(const std::string&) override {
        open = true;
        return true;
    }
    std::int64_t Write(const void*, std::size_t size) override {
        // Writes and closes are accepted only while the sink is open, and closes counts every
        // Close, so a double close shows.
        EXPECT_TRUE(open);
        sizes.push_back(size);
        return sizes.size() <= answers_.size() ? answers_[sizes.size() - 1]
                                               : static_cast<std::int64_t>(size);
    }
    void Close() override {
        EXPECT_TRUE(open);
        open = false;
        ++closes;
    }
    bool open = false;
    int closes = 0;
    std::vector<std::size_t> sizes;

private:
    std::vector<std::int64_t> answers_;
};

// Mode 4 writes the palette (512 bytes) and then the bitmap (38400) as two writes. A short first
// answer of 511 or -1 stops before the second write, and a short second answer of 100 still fails.
// Modes 3 and 5 write once, and every case must close exactly once.
TEST(ExportWriters, BinaryWritesStopAtTheFirstShortOneAndAlwaysClose) {
    struct Case {
        GbaMode mode;
        std::vector<std::int64_t> answers;
        BinaryWriteOutcome outcome;
        std::vector<std::size_t> writes;
    };
    const Case cases[] = {
        {GbaMode::Mode4, {511}, BinaryWriteOutcome::ShortWrite, {512}},
        {GbaMode::Mode4, {-1}, BinaryWriteOutcome::ShortWrite, {512}},
        {GbaMode::Mode4, {512, 100}, BinaryWriteOutcome::ShortWrite, {512, 38400}},
        {GbaMode::Mode4, {}, BinaryWriteOutcome::Complete, {512, 38400}},
        {GbaMode::Mode3, {-1}, BinaryWriteOutcome::ShortWrite, {76800}},
        {GbaMode::Mode5, {}, BinaryWriteOutcome::Complete, {40960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Mode " << ModeNumber(c.mode) << ", first answer "
                                        << (c.answers.empty() ? 0 : c.answers[0]));
        ScriptedSink sink(c.answers);
        EXPECT_EQ(WriteBinaryExport(sink, "out.bin", Counting(c.mode).Data()), c.outcome);
        EXPECT_EQ(sink.sizes, c.writes);
        EXPECT_EQ(sink.closes, 1);
    }
}

// The whole text goes out in one write of 11 bytes. Answers of -1 and 10 fall short and throw
// EWriteError, 11 succeeds, and the sink is closed once either way.
TEST(ExportWriters, TextSaveIsOneWriteAndClosesAlsoWhenItFallsShort) {
    for (const std::int64_t answer : {std::int64_t{-1}, std::int64_t{10}, std::int64_t{11}}) {
        SCOPED_TRACE(answer);
        ScriptedSink sink({answer});
        const std::string text(11, 't');
        if (answer == 11) {
            SaveExportText(sink, "out.c", text);
        } else {
            EXPECT_THROW(SaveExportText(sink, "out.c", text), EWriteError);
        }
        EXPECT_EQ(sink.sizes, std::vector<std::size_t>{11});
        EXPECT_EQ(sink.closes, 1);
    }
}

} // namespace
} // namespace lumaq
