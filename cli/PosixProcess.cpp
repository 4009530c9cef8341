// lumaqc's own process on POSIX systems.
#include "cli/PosixProcess.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace lumaqc {
namespace {

bool g_closed[3] = {false, false, false};

// The block that moves the heap's top to a huge page's start; volatile, so that the compiler keeps
// an allocation nobody reads.
void* volatile g_heapPad = nullptr;

// The descriptor a name of the process's own streams gives, read off the path's words.
std::optional<int> NamedStream(std::string_view path) {
    if (path == "-" || path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(folder))
            continue;
        const std::string digits(path.substr(folder.size()));
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::atoi(digits.c_str());
    }
    return std::nullopt;
}

} // namespace

void GuardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        g_closed[fd] = true;
        // Read-only: a write through the placeholder fails instead of vanishing into /dev/null.
        const int placeholder = open("/dev/null", O_RDONLY);
        if (placeholder >= 0 && placeholder != fd) {
            dup2(placeholder, fd);
            close(placeholder);
        }
    }
}

bool StandardStreamWasClosed(int fd) {
    return fd >= 0 && fd <= 2 && g_closed[fd];
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

std::optional<int> StreamDescriptor(const std::string& path) {
    // A chain of links (/dev/stdout -> /proc/self/fd/1 -> ...) is followed one step at a time, so
    // that the step into the process's own descriptors is seen before it leads to a file.
    std::string current = path;
    for (int step = 0; step < 16; ++step) {
        if (const std::optional<int> fd = NamedStream(current))
            return fd;
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return std::nullopt;
        target[length] = '\0';
        if (target[0] == '/') {
            current = target;
        } else {
            const std::size_t slash = current.rfind('/');
            current = (slash == std::string::npos ? "" : current.substr(0, slash + 1)) + target;
        }
    }
    return std::nullopt;
}

bool ReadStandardInput(std::vector<unsigned char>& bytes, unsigned long long limit,
                       std::string& failure) {
    if (StandardStreamWasClosed(STDIN_FILENO)) {
        failure = "standard input is closed";
        return false;
    }
    bytes.clear();
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failure = std::strerror(errno);
            return false;
        }
        if (bytes.size() + std::size_t(got) > limit) {
            failure = "the input is larger than any picture lumaqc takes";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

void KeepFreedMemory() {
#ifdef __GLIBC__
    // Under a limit of address space the padding below could cost a picture its memory.
    rlimit addressSpace{};
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
        return;
    // Blocks this large come from the heap, not from mappings of their own, and the heap's top is
    // never handed back.
    constexpr int Large = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, Large);
    mallopt(M_TRIM_THRESHOLD, 4 * Large);
    // Huge pages under the heap: a picture touches some 2 MiB of fresh memory, and on a virtual
    // machine its 500 small page faults cost several times the whole conversion, while one huge
    // page costs a fraction of a millisecond. The main heap grows in steps of whole huge pages,
    // and a block that is never touched moves its top to a huge page's start, since only whole,
    // aligned huge pages can back it. (The reading threads keep heaps of their own: sharing one
    // made them wait for each other's allocations.)
    constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;
    mallopt(M_TOP_PAD, int(8 * HugePage));
    void* const first = std::malloc(1);
    const auto probe = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t boundary = (probe + 64 + HugePage - 1) & ~(HugePage - 1);
    // Left allocated and untouched, since pages never touched cost nothing.
    g_heapPad = std::malloc(boundary - probe - 64);
    std::free(first);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(HugePage - 1);
    if (end > boundary)
        madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
#endif
}

} // namespace lumaqc
