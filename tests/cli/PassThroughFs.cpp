// A FUSE file system that shows a folder as it is, and has no unnamed files (O_TMPFILE), as many
// network and user-space file systems: the tests write lumaqc's outputs through it.
//
// passthrough_fs SOURCE MOUNTPOINT: mounts, writes "ready" on standard output, and serves until
// it is unmounted or gets SIGTERM.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int g_source = -1;

// The path inside the source folder, for the *at calls.
std::string Inside(const char* path) {
    return path[0] == '/' && path[1] == '\0' ? "." : path + 1;
}

int Result(int status) {
    return status < 0 ? -errno : 0;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info* file) {
    if (file != nullptr)
        return Result(fstat(int(file->fh), status));
    return Result(fstatat(g_source, Inside(path).c_str(), status, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buffer, size_t size) {
    const ssize_t length = readlinkat(g_source, Inside(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
    return Result(mknodat(g_source, Inside(path).c_str(), mode, device));
}

int MakeFolder(const char* path, mode_t mode) {
    return Result(mkdirat(g_source, Inside(path).c_str(), mode));
}

int Unlink(const char* path) {
    return Result(unlinkat(g_source, Inside(path).c_str(), 0));
}

int RemoveFolder(const char* path) {
    return Result(unlinkat(g_source, Inside(path).c_str(), AT_REMOVEDIR));
}

int SymLink(const char* target, const char* path) {
    return Result(symlinkat(target, g_source, Inside(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags) {
    if (flags != 0)
        return -EINVAL;
    return Result(renameat(g_source, Inside(from).c_str(), g_source, Inside(to).c_str()));
}

int Link(const char* from, const char* to) {
    return Result(linkat(g_source, Inside(from).c_str(), g_source, Inside(to).c_str(), 0));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* file) {
    if (file != nullptr)
        return Result(fchmod(int(file->fh), mode));
    return Result(fchmodat(g_source, Inside(path).c_str(), mode, 0));
}

int ChangeOwner(const char* path, uid_t user, gid_t group, fuse_file_info* file) {
    if (file != nullptr)
        return Result(fchown(int(file->fh), user, group));
    return Result(fchownat(g_source, Inside(path).c_str(), user, group, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* file) {
    if (file != nullptr)
        return Result(ftruncate(int(file->fh), size));
    const int fd = openat(g_source, Inside(path).c_str(), O_WRONLY);
    if (fd < 0)
        return -errno;
    const int status = Result(ftruncate(fd, size));
    close(fd);
    return status;
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* file) {
    if (file != nullptr)
        return Result(futimens(int(file->fh), times));
    return Result(utimensat(g_source, Inside(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Open(const char* path, fuse_file_info* file) {
    const int fd = openat(g_source, Inside(path).c_str(), file->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
    const int fd = openat(g_source, Inside(path).c_str(), file->flags, mode);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t got = pread(int(file->fh), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t put = pwrite(int(file->fh), buffer, size, offset);
    return put < 0 ? -errno : int(put);
}

int StatFs(const char*, struct statvfs* status) {
    return Result(fstatvfs(g_source, status));
}

int Release(const char*, fuse_file_info* file) {
    close(int(file->fh));
    return 0;
}

int Sync(const char*, int, fuse_file_info* file) {
    return Result(fsync(int(file->fh)));
}

int Access(const char* path, int mask) {
    return Result(faccessat(g_source, Inside(path).c_str(), mask, 0));
}

int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    const int fd = openat(g_source, Inside(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    DIR* const folder = fdopendir(fd);
    if (folder == nullptr) {
        close(fd);
        return -errno;
    }
    while (const dirent* entry = readdir(folder)) {
        struct stat status {};
        status.st_ino = entry->d_ino;
        status.st_mode = mode_t(entry->d_type) << 12;
        if (fill(buffer, entry->d_name, &status, 0, fuse_fill_dir_flags(0)) != 0)
            break;
    }
    closedir(folder);
    return 0;
}

void* Init(fuse_conn_info*, fuse_config* config) {
    // Every change is seen at once: the tests read what lumaqc just wrote.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: passthrough_fs SOURCE MOUNTPOINT\n");
        return 2;
    }
    g_source = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_source < 0) {
        std::fprintf(stderr, "passthrough_fs: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readlink = ReadLink;
    operations.mknod = MakeNode;
    operations.mkdir = MakeFolder;
    operations.unlink = Unlink;
    operations.rmdir = RemoveFolder;
    operations.symlink = SymLink;
    operations.rename = Rename;
    operations.link = Link;
    operations.chmod = ChangeMode;
    operations.chown = ChangeOwner;
    operations.truncate = Truncate;
    operations.utimens = SetTimes;
    operations.open = Open;
    operations.create = Create;
    operations.read = Read;
    operations.write = Write;
    operations.statfs = StatFs;
    operations.release = Release;
    operations.fsync = Sync;
    operations.access = Access;
    operations.readdir = ReadFolder;
    operations.init = Init;
    char program[] = "passthrough_fs";
    char* arguments[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, arguments);
    fuse* const fs = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (fs == nullptr)
        return 1;
    if (fuse_mount(fs, argv[2]) != 0) {
        fuse_destroy(fs);
        return 1;
    }
    fuse_set_signal_handlers(fuse_get_session(fs));
    std::puts("ready");
    std::fflush(stdout);
    const int status = fuse_loop(fs);
    fuse_remove_signal_handlers(fuse_get_session(fs));
    fuse_unmount(fs);
    fuse_destroy(fs);
    return status == 0 ? 0 : 1;
}
