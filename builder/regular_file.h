// Opening files that must be regular files, and a descriptor that closes itself.
#pragma once

#include <string>

namespace kiln {

/// Opens `path` with `flags` (O_RDONLY or O_RDWR, close-on-exec added) only when it is a regular
/// file: a folder, a named pipe or a device is refused without blocking. Returns the descriptor,
/// or -1 with `reason` set to a short text and errno left at ENOENT when nothing has that name.
int openRegularFile(const std::string& path, int flags, std::string& reason);

/// Owns a file descriptor and closes it when it goes.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    /// Closes now; false when the close reported an error (such as a write that failed late).
    bool close();

private:
    int fd_;
};

} // namespace kiln
