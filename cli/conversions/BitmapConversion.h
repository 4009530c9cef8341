// One picture converted into a GBA bitmap mode and written in the chosen form.
#pragma once

#include "cli/Batch.h"
#include "cli/grit/GritSummary.h"
#include "cli/options/Options.h"
#include "engine/ConversionWorkspace.h"
#include "engine/RandomSource.h"
#include "engine/quantize/ShownColor.h"
#include "engine/source/SourceWriters.h"
#include "picture/Picture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumaqc {

class Console;
class OutputWriter;
struct SharedPalette;

/// Holds one workspace for a whole batch; converts and writes one job at a time.
class BitmapConversion {
public:
    /// With `shared`, every picture is indexed into that palette and writes none of its own.
    BitmapConversion(const Options& options, const SharedPalette* shared, Console& console);

    /// Converts `picture` and writes `job`'s files through `out`; reports its own failures and
    /// answers whether it succeeded.
    bool Run(const Job& job, const lumaq::Picture& picture, OutputWriter& out);

private:
    /// A picture of one of the screen sizes, through the window's conversion.
    bool RunScreenSize(const Job& job, const lumaq::Picture& picture, lumaq::GbaMode mode);
    /// The captured picture as the window places it in the mode's frame, each colour rounded.
    std::vector<std::uint16_t> RoundedFrameColors(const lumaq::ModeGeometry& geometry) const;
    /// The window's conversion's bitmap and, in Mode 4, its palette, as the data to write;
    /// outside the window's forms the palette is then indexed as `IndexMode4` does. False when
    /// that fails.
    bool TakeConvertedBitmap(const Job& job, const lumaq::Picture& picture, lumaq::GbaMode mode);
    /// The window's conversion's preview, row by row.
    std::vector<std::uint32_t> ConvertedPreview() const;
    /// A picture of any size, as large as the bitmap it gives.
    bool RunAnySize(const Job& job, const lumaq::Picture& picture, lumaq::GbaMode mode);
    /// Only the palette that the picture's Mode 4 bitmap would take.
    bool RunPaletteOnly(const Job& job, const lumaq::Picture& picture);
    std::vector<std::uint16_t> GbaColorsOf(const lumaq::Picture& picture, lumaq::GbaMode mode);
    void WarnOfTranslucentPixels(const Job& job, const lumaq::Picture& picture);
    /// Mode 4's pixel data and palette for `colors` (`width` x `height`, row by row): the file's
    /// palette where the options let it and it fits, else the colours in ascending order (with
    /// `wholeBlock`, zeros fill the 256 entries unless only the used ones are asked for). False
    /// when the file's palette was required and does not fit.
    bool IndexMode4(const Job& job, const lumaq::Picture& picture,
                    std::span<const std::uint16_t> colors, int width, int height, bool wholeBlock);
    /// Writes the data and the preview, then tells the verbose lines.
    bool WriteFilesAndReport(const Job& job, lumaq::GbaMode mode, int width, int height,
                             int colorCount, std::span<const std::uint32_t> preview);
    bool WriteData(const Job& job, lumaq::GbaMode mode, int width, int height);
    /// The binary forms: the window's (the palette block, then the pixels) or split in two files.
    bool WriteBinaryData(const Job& job, lumaq::GbaMode mode,
                         std::span<const std::uint8_t> paletteBlock, OutputWriter& out);
    /// The C or GNU assembler source, and its header when asked for.
    bool WriteSourceData(const Job& job, lumaq::GbaMode mode, int width, int height,
                         OutputWriter& out);
    /// The source and its header, each opened by grit's summary when there is one.
    bool WriteSources(const Job& job, const lumaq::SourceFile& file,
                      const std::optional<GritSummary>& summary, OutputWriter& out) const;
    /// A bitmap of `colors` (`width` x `height`, row by row); `reductionSource` gives the picture
    /// that --quantize reduces when the colours do not fit Mode 4.
    bool RunColors(const Job& job, const lumaq::Picture& picture, lumaq::GbaMode mode,
                   const std::vector<std::uint16_t>& colors, int width, int height,
                   const std::function<lumaq::RgbPicture()>& reductionSource);
    /// Mode 4 from `source` with its colours reduced to the palette (--quantize).
    bool RunReduced(const Job& job, const lumaq::RgbPicture& source, lumaq::GbaMode mode);
    /// The 240x160 picture that a reduced Mode 4 conversion starts from.
    lumaq::RgbPicture Mode4Source();

    const Options& options_;
    const SharedPalette* shared_;
    Console& console_;
    std::unique_ptr<lumaq::ConversionWorkspace> workspace_;
    lumaq::LinearCongruentialRandom random_;
    std::vector<std::uint8_t> bitmap_;   ///< the pixel data to write
    std::vector<std::uint16_t> palette_; ///< Mode 4's palette to write; empty otherwise
    std::optional<double> reducedPsnr_;  ///< set while a reduced picture is written
};

/// "Mode 3", "Mode 4" or "Mode 5".
std::string ModeName(lumaq::GbaMode mode);

/// The window's message for a picture of too many colours for Mode 4, with their count.
std::string Mode4Overflow(int colorCount);

/// "240x160".
std::string SizeText(int width, int height);

} // namespace lumaqc
