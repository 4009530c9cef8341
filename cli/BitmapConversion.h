// One picture converted into a GBA bitmap mode and written in the chosen form.
#pragma once

#include "Batch.h"
#include "ConversionWorkspace.h"
#include "Options.h"
#include "Picture.h"
#include "RandomSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumaqc {

class Console;
struct ReadPicture;

/// Holds one workspace for a whole batch; converts and writes one job at a time.
class BitmapConversion {
public:
    BitmapConversion(const Options& options, Console& console);

    /// Converts `read` and writes `job`'s files; reports its own failures and answers whether it
    /// succeeded.
    bool Run(const Job& job, const ReadPicture& read);

private:
    /// The pixel data and (Mode 4) palette to write, from the workspace's conversion; false when
    /// the file's palette was required and does not fit.
    bool ChoosePalette(const Job& job, const lumaq::Picture& picture, int mode);
    bool WriteData(const Job& job, int mode);

    const Options& options_;
    Console& console_;
    std::unique_ptr<lumaq::ConversionWorkspace> workspace_;
    lumaq::LinearCongruentialRandom random_;
    std::vector<std::uint8_t> bitmap_;   ///< the pixel data to write
    std::vector<std::uint16_t> palette_; ///< Mode 4's palette to write; empty otherwise
};

/// "Mode 3", "Mode 4" or "Mode 5".
const char* ModeName(int mode);

/// "240x160".
std::string SizeText(int width, int height);

} // namespace lumaqc
