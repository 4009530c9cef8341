// What lumaqc asks of the operating system: standard error as a file of the process (whether it
// is a terminal, and taking what libraries print there on their own) and the heap's habits.
#pragma once

#include <cstdio>
#include <string>

namespace lumaqc {

/// True when standard error is a terminal; asked once, at start.
bool StandardErrorIsTerminal();

/// Asks the C library to keep freed memory for the next picture instead of giving it back: each
/// picture allocates the same few buffers of some 100 KiB, and fresh pages from the system cost
/// more than the conversion itself. Does nothing where the library has no such setting.
void KeepFreedMemory();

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
