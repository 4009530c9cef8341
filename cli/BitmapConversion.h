// One picture converted into a GBA bitmap mode and written in the chosen form.
#pragma once

#include "Batch.h"
#include "ConversionWorkspace.h"
#include "Options.h"
#include "RandomSource.h"
#include "ShownColor.h"

#include <memory>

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
    bool WriteData(const Job& job, int mode);
    /// The 240x160 picture that a reduced Mode 4 conversion starts from.
    lumaq::RgbPicture Mode4Source();

    const Options& options_;
    Console& console_;
    std::unique_ptr<lumaq::ConversionWorkspace> workspace_;
    lumaq::LinearCongruentialRandom random_;
};

/// "Mode 3", "Mode 4" or "Mode 5".
const char* ModeName(int mode);

/// "240x160".
std::string SizeText(int width, int height);

} // namespace lumaqc
