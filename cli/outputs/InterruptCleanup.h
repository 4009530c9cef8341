// The temporary names that an interruption removes before the process ends, the stretches of work
// that create or rename them, which an interruption waits for, and the thread that takes it.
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

/// Hands the interruptions (Ctrl-C, a build tool stopping its job, a closed terminal) to one thread
/// of their own, which removes every temporary file and then ends the process as interrupted; an
/// interruption the process was started to ignore stays ignored. A reader that went away (a pipe
/// into `head`) makes writes fail instead of ending the process. Call in `main` before any other
/// thread starts. The thread itself starts with `WatchInterruptions`.
void HandleInterruptions();

/// Blocks the handled interruptions in the calling thread and starts the thread that takes them,
/// once. The first `TemporaryNaming` calls it; a run that starts threads of its own calls it
/// before, since threads inherit the blocked signals. Until then no temporary name exists, and an
/// interruption ends the process as it ends any program: a run that replaces no file (its outputs
/// unchanged, or its input refused) starts no thread at all.
void WatchInterruptions();

} // namespace lumaqc
