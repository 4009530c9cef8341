// lumaqc's own process as POSIX gives it: its standard streams and the heap's habits.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumaqc {

/// Fills a closed standard descriptor (0, 1 or 2) with a placeholder that takes no writes, so that
/// no file the program opens lands on it, and remembers which were closed. Call first in `main`.
void GuardStandardStreams();

/// True when descriptor `fd` (1 or 2) was closed when the program started.
bool StandardStreamWasClosed(int fd);

/// True when standard error is a terminal; asked once, at start.
bool StandardErrorIsTerminal();

/// The descriptor that `path` names when it is a stream of this process rather than a file: "-"
/// for standard output, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a link that
/// leads to one of these. Writing there must go into the open stream, never replace what it is.
std::optional<int> StreamDescriptor(const std::string& path);

/// Reads all of standard input, at most `limit` bytes; false with `failure` set when it fails or
/// holds more.
bool ReadStandardInput(std::vector<unsigned char>& bytes, unsigned long long limit,
                       std::string& failure);

/// Asks the C library to keep freed memory for the next picture instead of giving it back: each
/// picture allocates the same few buffers of some 100 KiB, and fresh pages from the system cost
/// more than the conversion itself. Does nothing where the library has no such setting.
void KeepFreedMemory();

} // namespace lumaqc
