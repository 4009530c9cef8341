// Standard error as a file of the process: whether it is a terminal, and taking what libraries
// print there on their own.
#pragma once

#include <cstdio>
#include <string>

namespace lumaqc {

/// True when standard error is a terminal; asked once, at start.
bool StandardErrorIsTerminal();

/// Takes what the process writes to standard error, through any stream, between `Begin` and `End`:
/// some image libraries print their errors there themselves. One temporary file serves every
/// capture of the run.
class StandardErrorCapture {
public:
    StandardErrorCapture() = default;
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    ~StandardErrorCapture();

    void Begin();
    /// Gives standard error back and answers what was written to it since `Begin`.
    std::string End();

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

} // namespace lumaqc
