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

/// Names the one temporary file that an interruption (Ctrl-C, a build tool stopping its job) must
/// remove before the process ends as interrupted; null when there is none. The path is copied.
void RemoveOnInterrupt(const char* path);

/// Deletes a file with only what a signal handler may call.
void RemoveFileInSignalHandler(const char* path);

/// While it lives, standard error (file descriptor 2, where some image libraries print on their
/// own) goes into a temporary file, and the program's own messages go to `Real`, the standard
/// error it had before. When the file cannot be made, nothing is redirected.
class StandardErrorCapture {
public:
    StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    /// Gives standard error back.
    ~StandardErrorCapture();

    /// The standard error the process had, unbuffered.
    std::FILE* Real() const { return real_; }
    /// How much has been captured so far.
    long long Mark() const;
    /// What was captured after `mark`.
    std::string Since(long long mark) const;

private:
    std::FILE* file_ = nullptr;
    std::FILE* real_ = stderr;
    int saved_ = -1;
};

} // namespace lumaqc
