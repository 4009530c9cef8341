// Writing one job's files: each through a safe sink, each failure reported in one line.
#pragma once

#include "cli/Batch.h"
#include "cli/options/Options.h"
#include "engine/FileSink.h"
#include "engine/compress/BiosCompression.h"
#include "picture/Picture.h"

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

/// `palette` followed by entries up to the 2^`indexBits` entries an indexed file's depth
/// addresses, as grit's image library fills them: at 256 entries its grey ramp (entry i is
/// i,i,i, each channel's top five bits kept), at fewer black; as it is when `indexBits` is 0 or
/// it is already as long.
std::vector<std::uint16_t> PaletteOfFileDepth(std::span<const std::uint16_t> palette,
                                              int indexBits);

/// `range` with no more entries than a palette of `entries` holds, as grit counts them: START
/// kept, the count cut; unset stays unset.
std::optional<PaletteRange> RangeOfCount(const std::optional<PaletteRange>& range,
                                         std::size_t entries);

/// The bits of each index of an indexed `picture` as grit's image library loads it: the file's,
/// but 8 for a palette of fewer bits with transparency (a PNG's tRNS), which it loads as 8 bits a
/// pixel; 0 when the file does not say.
int GritIndexBits(const lumaq::Picture& picture);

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
    /// The preview PNG of `width` x `height` GBA colours, row by row, each channel widened as the
    /// console lights it, so that the preview equals a screenshot; the pixels `clear` marks (when
    /// given) transparent.
    bool WritePreview(int width, int height, std::span<const std::uint16_t> colors,
                      std::span<const std::uint8_t> clear = {});
    /// The same from the window's preview colours (`lumaq::PreviewColor`).
    bool WritePreview(int width, int height, std::span<const std::uint32_t> previewColors);

    bool Fail(const std::string& message);

private:
    const Job& job_;
    Console& console_;
};

} // namespace lumaqc
