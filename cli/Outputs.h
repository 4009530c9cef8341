// Writing one job's files: each through a safe sink, each failure reported in one line.
#pragma once

#include "Batch.h"
#include "BiosCompression.h"
#include "FileSink.h"
#include "Options.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumaqc {

class Console;

/// Data in the form `choice` asks for, and which form that was.
struct PackedData {
    lumaq::Compression kind = lumaq::Compression::None;
    std::vector<std::uint8_t> bytes;
};

/// `data` compressed as `choice` says; `Auto` keeps the smallest form, none included.
PackedData Pack(std::span<const std::uint8_t> data, CompressionChoice choice);

/// `palette` followed by black entries up to the 2^`indexBits` entries an indexed file's stored
/// depth addresses (grit's palette: 256 entries for any 8-bit file); as it is when `indexBits` is
/// 0 or it is already as long.
std::vector<std::uint16_t> PaletteOfFileDepth(std::span<const std::uint16_t> palette,
                                              int indexBits);

/// `palette` as the bytes of its array: the entries of `range` (those past the palette 0) or
/// all, with one zero entry after an odd count, so that the array is whole 32-bit words (games
/// copy palettes a word at a time).
std::vector<std::uint8_t> PaletteArray(std::span<const std::uint16_t> palette,
                                       const std::optional<PaletteRange>& range);

/// "N bytes", or "LZ77 stream of N bytes that unpacks to M" for a compressed array's comment.
std::string DataSizeText(const PackedData& packed, std::size_t unpacked);

/// Writes one job's files; every failure is reported as the job's and answered with false.
class OutputWriter {
public:
    OutputWriter(const Job& job, Console& console) : job_(job), console_(console) {}

    /// Lets `write` fill a sink for `path` (answering whether every write succeeded), and puts
    /// the file in place only then.
    bool WriteWith(const std::string& path, const std::function<bool(lumaq::FileSink&)>& write);
    /// Writes `bytes` to `path`, replacing it only when all was written.
    bool WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes);
    bool WriteText(const std::string& path, const std::string& text);
    /// The preview PNG of `width` x `height` GBA colours (or source colours), row by row.
    bool WritePreview(int width, int height, std::span<const std::uint32_t> sourceColors);

    bool Fail(const std::string& message);

private:
    const Job& job_;
    Console& console_;
};

} // namespace lumaqc
