// The temporary names that an interruption removes before the process ends, and the stretches of
// work that create or rename them, which an interruption waits for.
#pragma once

#include <string>

namespace lumaqc {

/// Held while the calling thread creates, links or renames a temporary file, so that an
/// interruption never sweeps between the moment a name appears and the moment it is registered
/// (or between a rename and the forgetting of the old name). Once an interruption began, a new
/// one waits until the process ends: no file appears after the sweep.
class TemporaryNaming {
public:
    TemporaryNaming();
    ~TemporaryNaming();
    TemporaryNaming(const TemporaryNaming&) = delete;
    TemporaryNaming& operator=(const TemporaryNaming&) = delete;
};

/// Adds `path` to the names an interruption removes; call while holding a `TemporaryNaming`.
void RemoveOnInterrupt(const std::string& path);
/// Takes `path` off that list again, once it is renamed or removed.
void ForgetOnInterrupt(const std::string& path);

/// For the thread that takes an interruption: waits for every `TemporaryNaming` to end, lets no new
/// one begin, and removes every registered name. The process must end right after.
void RemoveTemporariesForGood();

} // namespace lumaqc
