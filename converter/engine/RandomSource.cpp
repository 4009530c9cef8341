// The clock seed of the program's noise generator.
#include "RandomSource.h"

#include <ctime>

namespace lumaq {

std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::time(nullptr));
}

} // namespace lumaq
