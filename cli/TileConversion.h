// One picture converted into tiles, a map and a palette, and written in the chosen form.
#pragma once

#include "Batch.h"
#include "Options.h"
#include "RandomSource.h"

namespace lumaqc {

class Console;
struct SharedPalette;
struct ReadPicture;

class TileConversion {
public:
    /// With `shared`, every picture is indexed into that palette and writes none of its own.
    TileConversion(const Options& options, const SharedPalette* shared, Console& console)
        : options_(options), shared_(shared), console_(console) {}

    /// Converts `read` and writes `job`'s files; reports its own failures and answers whether it
    /// succeeded.
    bool Run(const Job& job, const ReadPicture& read);

private:
    const Options& options_;
    const SharedPalette* shared_;
    Console& console_;
    lumaq::LinearCongruentialRandom random_;
};

} // namespace lumaqc
