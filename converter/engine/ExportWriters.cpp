// The three export forms of a conversion: raw binary, assembler source and C source.
#include "engine/ExportWriters.h"

#include "engine/Exception.h"
#include "engine/FileSink.h"
#include "engine/GbaFormats.h"
#include "engine/HexDigits.h"
#include "engine/source/CommentSafe.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace lumaq {
namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::size_t BytesPerLine = 16;

// What tells the two text forms apart; everything else they share.
struct TextForm {
    std::string_view comment;      // opens the comment lines, followed by one space
    std::string_view labelPrefix;  // before the base name
    std::string_view paletteLabel; // after the base name
    std::string_view bitmapLabel;
    std::string_view dataPrefix; // opens every data line
    bool cArrays;                // a comma after every value but an array's last, and "    };"
};

constexpr TextForm AssemblerForm{";", "", "Palette:", "Bitmap:", "    DCW ", false};
constexpr TextForm CForm{"//", "unsigned short int ", "Palette[] = {", "Bitmap[] = {", "    ",
                         true};

std::string_view BitmapSizeComment(GbaMode mode) {
    switch (mode) {
    case GbaMode::Mode5:
        return " Mode 5 Bitmap Data (0xa000 bytes)";
    case GbaMode::Mode4:
        return " Mode 4 Bitmap Data (0x9600 bytes)";
    case GbaMode::Mode3:
        break;
    }
    return " Mode 3 Bitmap Data (0x12c00 bytes)";
}

class TextBuilder {
public:
    explicit TextBuilder(std::size_t expectedSize) { text_.reserve(expectedSize); }

    void Line(std::string_view a = {}, std::string_view b = {}, std::string_view c = {}) {
        text_ += a;
        text_ += b;
        text_ += c;
        text_ += LineEnd;
    }

    // One data line per 16 bytes, each pair of bytes one value, high byte's digits first.
    void DataBlock(std::span<const std::uint8_t> block, const TextForm& form) {
        const std::size_t lines = block.size() / BytesPerLine;
        for (std::size_t line = 0; line < lines; ++line) {
            text_ += form.dataPrefix;
            const std::uint8_t* bytes = block.data() + line * BytesPerLine;
            for (std::size_t pair = 0; pair < BytesPerLine / 2; ++pair) {
                char value[] = {'0', 'x', 0, 0, 0, 0};
                WriteHexByte(WriteHexByte(value + 2, bytes[2 * pair + 1]), bytes[2 * pair]);
                text_.append(value, sizeof value);
                const bool lastOfLine = pair + 1 == BytesPerLine / 2;
                const bool lastOfBlock = lastOfLine && line + 1 == lines;
                if (!lastOfLine || (form.cArrays && !lastOfBlock)) {
                    text_ += ',';
                }
            }
            text_ += LineEnd;
        }
        if (form.cArrays) {
            Line("    };");
        }
    }

    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

std::string ExportText(const ExportData& data, const ImageNames& names, const TextForm& form) {
    // 54 characters of values and a prefix of at most 8 per data line, CR LF included.
    const std::size_t dataLines = (data.bitmap.size() + data.palette.size()) / BytesPerLine;
    TextBuilder text(dataLines * 66 + 512 + 4 * names.fileName.size());

    text.Line(form.comment, " Bitmap data exported from Lumaq V1.21");
    text.Line(form.comment, " Original image: ", CommentSafe(names.fileName));
    text.Line();
    if (data.mode == GbaMode::Mode4) {
        text.Line(form.comment, " Mode 4 Palette (0x200 bytes)");
        text.Line();
        text.Line(form.labelPrefix, names.baseName, form.paletteLabel);
        text.DataBlock(data.palette, form);
        text.Line();
    }
    text.Line(form.comment, BitmapSizeComment(data.mode));
    text.Line();
    text.Line(form.labelPrefix, names.baseName, form.bitmapLabel);
    text.DataBlock(data.bitmap, form);
    return text.Take();
}

} // namespace

BinaryWriteOutcome WriteBinaryExport(FileSink& sink, const std::string& targetPath,
                                     const ExportData& data) {
    if (!sink.Create(targetPath)) {
        return BinaryWriteOutcome::CannotCreate;
    }
    bool complete = true;
    if (data.mode == GbaMode::Mode4) {
        complete = sink.Write(data.palette.data(), data.palette.size()) ==
                   static_cast<std::int64_t>(data.palette.size());
    }
    if (complete) {
        complete = sink.Write(data.bitmap.data(), data.bitmap.size()) ==
                   static_cast<std::int64_t>(data.bitmap.size());
    }
    sink.Close();
    return complete ? BinaryWriteOutcome::Complete : BinaryWriteOutcome::ShortWrite;
}

BinaryWriteOutcome WriteBinaryExport(const std::string& targetPath, const ExportData& data) {
    StdFileSink sink;
    return WriteBinaryExport(sink, targetPath, data);
}

std::string AssemblerExportText(const ExportData& data, const ImageNames& names) {
    return ExportText(data, names, AssemblerForm);
}

std::string CExportText(const ExportData& data, const ImageNames& names) {
    return ExportText(data, names, CForm);
}

void SaveExportText(FileSink& sink, const std::string& targetPath, const std::string& text) {
    if (!sink.Create(targetPath)) {
        throw EFCreateError("Cannot create file " + targetPath);
    }
    const std::int64_t written = sink.Write(text.data(), text.size());
    sink.Close();
    if (written != static_cast<std::int64_t>(text.size())) {
        throw EWriteError("Stream write error");
    }
}

void WriteAssemblerExport(const std::string& targetPath, const ExportData& data,
                          const ImageNames& names) {
    StdFileSink sink;
    SaveExportText(sink, targetPath, AssemblerExportText(data, names));
}

void WriteCExport(const std::string& targetPath, const ExportData& data, const ImageNames& names) {
    StdFileSink sink;
    SaveExportText(sink, targetPath, CExportText(data, names));
}

} // namespace lumaq
