// The three export forms of a conversion: raw binary, assembler source and C source.
#pragma once

#include "engine/GbaFormats.h"

#include <cstdint>
#include <span>
#include <string>

namespace lumaq {

class FileSink;

/// What a binary export answers; text exports raise instead.
enum class BinaryWriteOutcome {
    CannotCreate, ///< the target could not be created; nothing written
    Complete,     ///< every write was complete
    ShortWrite,   ///< a write fell short; the file holds what was written
};

/// Inputs every writer takes. `bitmap` is the first `BitmapDataSize` bytes of `BitmapData`.
struct ExportData {
    ExportData(GbaMode mode, std::span<const std::uint8_t> bitmap,
               std::span<const std::uint8_t, PaletteBytes> palette)
        : mode(mode), bitmap(bitmap), palette(palette) {}

    GbaMode mode;
    std::span<const std::uint8_t> bitmap;                ///< a multiple of 16 bytes
    std::span<const std::uint8_t, PaletteBytes> palette; ///< written in Mode 4 only
};

/// Names of the text forms, taken unchanged from the source image path.
struct ImageNames {
    std::string fileName; ///< without folder, extension kept: "title.bmp"
    std::string baseName; ///< without extension and folder: "title"; names labels and arrays
};

/// Writes the palette (Mode 4 only) then the bitmap; a short palette write skips the bitmap.
BinaryWriteOutcome WriteBinaryExport(const std::string& targetPath, const ExportData& data);
/// The same through `sink`, which it closes on every path once created.
BinaryWriteOutcome WriteBinaryExport(FileSink& sink, const std::string& targetPath,
                                     const ExportData& data);

/// The whole assembler text, every line ended by CR LF.
std::string AssemblerExportText(const ExportData& data, const ImageNames& names);
/// The whole C text, every line ended by CR LF.
std::string CExportText(const ExportData& data, const ImageNames& names);

/// Creates `targetPath` through `sink`, writes `text` with one write and closes it on every path.
/// Throws `EFCreateError` or `EWriteError` as the two writers below.
void SaveExportText(FileSink& sink, const std::string& targetPath, const std::string& text);

/// Saves the text form with one write. Throws `EFCreateError` ("Cannot create file <targetPath>")
/// or `EWriteError` ("Stream write error"); the file is closed on every path, never removed.
void WriteAssemblerExport(const std::string& targetPath, const ExportData& data,
                          const ImageNames& names);
void WriteCExport(const std::string& targetPath, const ExportData& data, const ImageNames& names);

} // namespace lumaq
