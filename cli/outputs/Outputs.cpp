// Writing one job's files: each through a safe sink, each failure reported in one line.
#include "cli/outputs/Outputs.h"

#include "cli/Console.h"
#include "cli/outputs/SafeFileSink.h"
#include "engine/Exception.h"
#include "engine/GbaFormats.h"
#include "engine/LittleEndian.h"
#include "engine/quantize/ShownColor.h"
#include "picture/PngWriter.h"

#include <algorithm>

#include <algorithm>

namespace lumaqc {

PackedData Pack(std::span<const std::uint8_t> data, CompressionChoice choice) {
    switch (choice) {
    case CompressionChoice::Lz77:
        return {lumaq::Compression::Lz77, lumaq::CompressLz77(data)};
    case CompressionChoice::Rl:
        return {lumaq::Compression::Rl, lumaq::CompressRl(data)};
    // The stream's own header says whether the 4-bit or 8-bit variant was kept, so the kind is
    // read back from the bytes.
    case CompressionChoice::Huffman: {
        std::vector<std::uint8_t> bytes = lumaq::CompressHuffman(data);
        return {lumaq::HuffmanKind(bytes), std::move(bytes)};
    }
    case CompressionChoice::Auto: {
        auto [kind, bytes] = lumaq::CompressSmallest(data);
        return {kind, std::move(bytes)};
    }
    case CompressionChoice::None:
        break;
    }
    // With no compression the data is copied unchanged.
    return {lumaq::Compression::None, {data.begin(), data.end()}};
}

std::vector<std::uint16_t> PaletteOfFileDepth(std::span<const std::uint16_t> palette,
                                              int indexBits) {
    std::vector<std::uint16_t> entries(palette.begin(), palette.end());
    // A depth outside 1..8 is left unpadded. A palette already as long as the depth allows is
    // never shortened.
    if (indexBits <= 0 || indexBits > 8)
        return entries;
    const std::size_t whole = std::size_t(1) << indexBits;
    const bool ramp = whole == std::size_t(lumaq::PaletteEntries);
    for (std::size_t i = entries.size(); i < whole; ++i) {
        // Padding is a grey ramp only when the depth addresses exactly `lumaq::PaletteEntries`
        // entries; otherwise it is black. For example, entry 200 gives level 200 >> 3 = 25, so
        // each channel is 25 and the value is 25 | 800 | 25600 = 26425.
        const auto level = std::uint16_t(ramp ? i >> 3 : 0);
        entries.push_back(std::uint16_t(level | level << 5 | level << 10));
    }
    return entries;
}

std::optional<PaletteRange> RangeOfCount(const std::optional<PaletteRange>& range,
                                         std::size_t entries) {
    // The start is kept and only the length is cut to `entries`. For example, 0..255 with 16
    // entries becomes 0..15. An unset range or zero entries passes through.
    if (!range || entries == 0 || std::size_t(range->last - range->first + 1) <= entries)
        return range;
    return PaletteRange{range->first, range->first + int(entries) - 1};
}

int GritIndexBits(const lumaq::Picture& picture) {
    const bool translucent = std::any_of(picture.palette.begin(), picture.palette.end(),
                                         [](std::uint32_t entry) { return (entry >> 24) != 0xFF; });
    // Any palette entry whose top byte is not 0xFF counts as translucent. A picture with 1 to 7
    // index bits and such an entry is then treated as 8-bit.
    return picture.indexBits > 0 && picture.indexBits < 8 && translucent ? 8 : picture.indexBits;
}

std::vector<std::uint8_t> PaletteArray(std::span<const std::uint16_t> palette,
                                       const std::optional<PaletteRange>& range) {
    std::vector<std::uint16_t> entries(palette.begin(), palette.end());
    if (range) {
        // Entries past the end of the palette stay 0. For example, range 14..17 of a 16-entry
        // palette gives p[14], p[15], 0, 0.
        entries.assign(std::size_t(range->last - range->first + 1), 0);
        for (int entry = range->first; entry <= range->last; ++entry)
            if (std::size_t(entry) < palette.size())
                entries[std::size_t(entry - range->first)] = palette[std::size_t(entry)];
    }
    // An odd count gets one zero entry, so the array always holds whole pairs of halfwords.
    if (entries.size() % 2 != 0)
        entries.push_back(0);
    return lumaq::HalfwordBytes(entries);
}

std::string DataSizeText(const PackedData& packed, std::size_t unpacked) {
    // An uncompressed stream reports only its size, e.g. "512 bytes". A packed one also names its
    // kind and its unpacked size.
    if (packed.kind == lumaq::Compression::None)
        return std::to_string(packed.bytes.size()) + " bytes";
    return std::string(lumaq::CompressionName(packed.kind)) + " stream of " +
           std::to_string(packed.bytes.size()) + " bytes that unpacks to " +
           std::to_string(unpacked);
}

bool OutputWriter::Fail(const std::string& message) {
    console_.Error(job_.input, message);
    // It always answers false, so callers can write `return Fail(...)`.
    return false;
}

bool OutputWriter::WriteWith(const std::string& path,
                             const std::function<bool(lumaq::FileSink&)>& write) {
    SafeFileSink sink;
    bool written = false;
    std::string thrown;
    try {
        written = write(sink);
    } catch (const lumaq::Exception& error) {
        // The sink's reason, when it has one, names the file more plainly than the writer's.
        thrown = error.Message();
    }
    // Nothing is committed unless the writer succeeded. A sink that reports its content unchanged
    // still counts as written, with only a verbose note.
    if (written && sink.Commit()) {
        if (sink.Unchanged())
            console_.Verbose(path + " unchanged");
        return true;
    }
    // The reason is chosen in this order: the sink's failure first, then the writer's exception,
    // then a generic message.
    const std::string reason = !sink.Failure().empty() ? sink.Failure()
                               : !thrown.empty()       ? thrown
                                                       : "write error";
    return Fail("cannot write " + path + ": " + reason);
}

bool OutputWriter::WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    return WriteWith(path, [&](lumaq::FileSink& sink) {
        // A short write fails the whole file, just as a failed `Create` does.
        return sink.Create(path) &&
               sink.Write(bytes.data(), bytes.size()) == std::int64_t(bytes.size());
    });
}

bool OutputWriter::WriteText(const std::string& path, const std::string& text) {
    // The text's bytes are written exactly as they are, with no line-ending conversion.
    return WriteBytes(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool OutputWriter::WritePreview(int width, int height,
                                std::span<const std::uint32_t> previewColors) {
    // The window's preview shows each 5-bit level c as c * 8 + 4: the level is its top five bits.
    std::vector<std::uint16_t> colors(previewColors.size());
    std::transform(previewColors.begin(), previewColors.end(), colors.begin(),
                   [](std::uint32_t color) {
                       const lumaq::Rgb rgb = lumaq::RgbOfBgrWord(color);
                       return lumaq::GbaColor(rgb.r, rgb.g, rgb.b);
                   });
    // The converted 15-bit colours go to the overload below, with no transparency mask.
    return WritePreview(width, height, colors);
}

bool OutputWriter::WritePreview(int width, int height, std::span<const std::uint16_t> colors,
                                std::span<const std::uint8_t> clear) {
    // With a mask, the PNG holds 4 bytes per pixel (RGBA); without one, 3 bytes (RGB).
    const bool alpha = !clear.empty();
    std::vector<std::uint8_t> rgb;
    rgb.reserve(colors.size() * (alpha ? 4 : 3));
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const lumaq::Rgb shown = lumaq::ShownColor(colors[i]);
        rgb.push_back(std::uint8_t(shown.r));
        rgb.push_back(std::uint8_t(shown.g));
        rgb.push_back(std::uint8_t(shown.b));
        if (alpha)
            rgb.push_back(i < clear.size() && clear[i] != 0 ? 0 : 255);
    }
    try {
        return WriteBytes(job_.preview, lumaq::EncodePng(width, height, rgb));
    } catch (const lumaq::Exception& error) {
        return Fail("cannot write " + job_.preview + ": " + error.Message());
    }
}

} // namespace lumaqc
