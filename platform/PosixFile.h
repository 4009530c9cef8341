// POSIX files as the kit reads and writes them: a descriptor that closes itself, regular files
// only, whole writes, and a file written beside its target that replaces it only when complete.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace gbakit {

/// Owns a file descriptor and closes it when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    /// Closes now; false when the close reported an error (such as a write that failed late).
    bool Close();

private:
    int fd_;
};

/// Opens `path` with `flags` (O_RDONLY or O_RDWR, close-on-exec added) only when it is a regular
/// file: a folder, a named pipe or a device is refused without blocking. On failure the result
/// holds no descriptor, `reason` a short text, and errno is ENOENT when nothing has that name.
FileDescriptor OpenRegularFile(const std::string& path, int flags, std::string& reason);

/// Writes all `size` bytes of `data`, going on after interruptions and partial writes. False,
/// with errno set, when a write fails.
bool WriteAll(int fd, const void* data, std::size_t size);

/// A new file beside `target`, under a hidden name of its own in the target's folder, that takes
/// the target's place only through `Commit`; until then the target stays as it was, and the file
/// is removed when this object goes.
class FileBeside {
public:
    /// Creates the file; on failure it holds no descriptor and errno says why.
    explicit FileBeside(const std::string& target);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    int Get() const { return fd_.Get(); }
    explicit operator bool() const { return static_cast<bool>(fd_); }
    /// The file's own name while it is pending.
    const std::string& Name() const { return name_; }

    /// Gives the file `mode` (permission bits), closes it and renames it over the target. False,
    /// with errno set and the file still pending, when a step fails.
    bool Commit(mode_t mode);

    /// The permissions a newly created file gets: 0666 narrowed by the umask. It reads the umask by
    /// setting it, so call it where no other thread creates files.
    static mode_t NewFileMode();

private:
    std::string target_;
    std::string name_;
    FileDescriptor fd_;
    bool pending_ = false;
};

} // namespace gbakit
