// POSIX files as the kit reads and writes them: open regular files, whole writes, files beside.
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace gbakit {

FileDescriptor::~FileDescriptor() {
    Close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileDescriptor::Close() {
    if (fd_ < 0) {
        return true;
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

FileDescriptor OpenRegularFile(const std::string& path, int flags, std::string& reason) {
    // Non-blocking, so that opening a named pipe with no writer returns at once.
    FileDescriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        reason = errno == EISDIR ? "it is a folder" : std::strerror(errno);
        return fd;
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file";
        fd.Close();
        errno = EINVAL;
        return fd;
    }
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

namespace {

// ".<name>.XXXXXX" in the target's folder: hidden, and on the same file system, so the rename
// that replaces the target is atomic.
std::string TemplateBeside(const std::string& target) {
    const std::filesystem::path path(target);
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return (folder / ("." + path.filename().string() + ".XXXXXX")).string();
}

} // namespace

FileBeside::FileBeside(const std::string& target)
    : target_(target), name_(TemplateBeside(target)), fd_(::mkostemp(name_.data(), O_CLOEXEC)),
      pending_(static_cast<bool>(fd_)) {}

FileBeside::~FileBeside() {
    if (pending_) {
        fd_.Close();
        ::unlink(name_.c_str());
    }
}

bool FileBeside::Commit(mode_t mode) {
    if (!pending_ || ::fchmod(fd_.Get(), mode) != 0 || !fd_.Close() ||
        std::rename(name_.c_str(), target_.c_str()) != 0) {
        return false;
    }
    pending_ = false;
    return true;
}

mode_t FileBeside::NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace gbakit
