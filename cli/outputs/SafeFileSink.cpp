// A file sink that writes an unnamed file beside its target and renames it over the target.
#include "cli/outputs/SafeFileSink.h"

#include "cli/PosixProcess.h"
#include "cli/outputs/InterruptCleanup.h"
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

namespace lumaqc {
namespace {

constexpr mode_t NewFileMode = 0666; // narrowed by the umask, as for any new file

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A short name, so that it fits wherever the target's own name fits; the leading dot keeps it out
// of listings and globs for the moment it exists.
std::string TemporaryName(const std::string& folder) {
    // One generator per thread: several threads name files at once.
    thread_local std::mt19937_64 names(std::random_device{}());
    char name[16];
    std::snprintf(name, sizeof name, ".lq%08llx",
                  static_cast<unsigned long long>(names() & 0xFFFFFFFFu));
    return folder + "/" + name;
}

// The file a chain of symbolic links leads to, whether or not it exists yet: the data goes there
// and every link stays.
std::string WhereLinksLead(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = path;
    std::error_code error;
    for (int step = 0; step < 40 && fs::is_symlink(fs::symlink_status(current, error)); ++step) {
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

// Exactly `size` bytes of `fd` from `offset`.
bool ReadAt(int fd, char* into, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = pread(fd, into, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        size -= std::size_t(got);
        offset += got;
    }
    return true;
}

} // namespace

SafeFileSink::~SafeFileSink() {
    Discard();
}

bool SafeFileSink::Create(const std::string& path) {
    Discard();
    failure_.clear();
    unchanged_ = false;
    target_ = path;
    if (const std::optional<int> stream = StreamDescriptor(path)) {
        if (StandardStreamWasClosed(*stream)) {
            failure_ = *stream == 1 ? "standard output is closed" : "standard error is closed";
            return false;
        }
        fd_ = gbakit::FileDescriptor(fcntl(*stream, F_DUPFD_CLOEXEC, 3));
        direct_ = complete_ = static_cast<bool>(fd_);
        return complete_ || Fail();
    }
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        fd_ = gbakit::FileDescriptor(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        direct_ = complete_ = static_cast<bool>(fd_);
        return complete_ || Fail();
    }
    target_ = WhereLinksLead(path);
    const std::string folder = FolderOf(target_);
    complete_ = CreateUnnamed(folder) || CreateNamed(folder);
    return complete_;
}

bool SafeFileSink::CreateUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    // The unnamed file gets its name through /proc; without /proc it could never get one.
    static const bool processFiles = access("/proc/self/fd", F_OK) == 0;
    if (!processFiles)
        return false;
    fd_ = gbakit::FileDescriptor(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, NewFileMode));
    if (fd_)
        return true;
    // Only a file system without unnamed files is worth the second way; any other reason stands.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return Fail();
#endif
    (void)folder;
    return false;
}

bool SafeFileSink::CreateNamed(const std::string& folder) {
    if (!failure_.empty())
        return false;
    constexpr int Attempts = 16;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const TemporaryNaming naming;
        temporary_ = TemporaryName(folder);
        // O_EXCL: created new or not at all, never an existing file or a link planted there.
        fd_ = gbakit::FileDescriptor(
            open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode));
        if (fd_) {
            RemoveOnInterrupt(temporary_);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    Fail();
    temporary_.clear();
    return false;
}

std::int64_t SafeFileSink::Write(const void* data, std::size_t size) {
    if (!fd_)
        return -1;
    if (gbakit::WriteAll(fd_.Get(), data, size))
        return static_cast<std::int64_t>(size);
    Fail();
    complete_ = false;
    return -1;
}

bool SafeFileSink::Commit() {
    const bool written = complete_ && fd_ && (direct_ || Publish());
    Discard();
    return written;
}

bool SafeFileSink::Publish() {
    struct stat old {};
    if (stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The same bytes stay where they are: a build tool that compares time stamps then sees
        // nothing new, and rebuilds nothing that depends on this file.
        if (HoldsTheSameBytes(old)) {
            unchanged_ = true;
            return true;
        }
        // The replacement is the same file to its users: same permissions, and the same owner
        // where the system lets this process give it.
        fchmod(fd_.Get(), old.st_mode & 07777);
        if (fchown(fd_.Get(), old.st_uid, old.st_gid) != 0)
            fchown(fd_.Get(), static_cast<uid_t>(-1), old.st_gid);
    }
    const TemporaryNaming naming;
    if (temporary_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
        // A target that does not exist yet is the unnamed file's first name: no moment leaves a
        // temporary name, and a target made meanwhile by someone else is never replaced.
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return CloseWritten();
        if (errno != EEXIST)
            return Fail();
        // Otherwise it is named beside the target for the moment of the rename only.
        constexpr int Attempts = 16;
        for (int attempt = 0; attempt < Attempts && temporary_.empty(); ++attempt) {
            const std::string name = TemporaryName(FolderOf(target_));
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = name;
                RemoveOnInterrupt(temporary_);
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (temporary_.empty())
            return Fail();
    }
    if (!CloseWritten())
        return false;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail();
    ForgetOnInterrupt(temporary_);
    temporary_.clear();
    return true;
}

bool SafeFileSink::HoldsTheSameBytes(const struct stat& old) {
    struct stat written {};
    if (fstat(fd_.Get(), &written) != 0 || written.st_size != old.st_size)
        return false;
    const gbakit::FileDescriptor current(open(target_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!current)
        return false;
    constexpr std::size_t Chunk = 64 * 1024;
    std::vector<char> ours(Chunk);
    std::vector<char> theirs(Chunk);
    for (off_t offset = 0; offset < old.st_size;) {
        const std::size_t want = std::size_t(std::min<off_t>(old.st_size - offset, off_t(Chunk)));
        if (!ReadAt(fd_.Get(), ours.data(), want, offset) ||
            !ReadAt(current.Get(), theirs.data(), want, offset) ||
            std::memcmp(ours.data(), theirs.data(), want) != 0)
            return false;
        offset += off_t(want);
    }
    // A file that grew while it was compared is no longer the same.
    char past = 0;
    return pread(current.Get(), &past, 1, old.st_size) == 0;
}

bool SafeFileSink::CloseWritten() {
    return fd_.Close() || Fail();
}

void SafeFileSink::Discard() {
    fd_.Close();
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        ForgetOnInterrupt(temporary_);
        temporary_.clear();
    }
    complete_ = false;
    direct_ = false;
}

bool SafeFileSink::Fail() {
    if (failure_.empty())
        failure_ = std::strerror(errno);
    return false;
}

} // namespace lumaqc
