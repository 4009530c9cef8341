// What lumaqc asks of the operating system, on POSIX systems.
#include "Platform.h"

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace lumaqc {

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void KeepFreedMemory() {
#ifdef __GLIBC__
    // Blocks this large come from the heap, not from mappings of their own, and the heap's top is
    // never handed back.
    constexpr int Large = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, Large);
    mallopt(M_TRIM_THRESHOLD, 4 * Large);
#endif
}

void RemoveFileInSignalHandler(const char* path) {
    unlink(path);
}

StandardErrorCapture::StandardErrorCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = file_ != nullptr ? dup(STDERR_FILENO) : -1;
    std::FILE* real = saved_ >= 0 ? fdopen(saved_, "w") : nullptr;
    if (real == nullptr || dup2(fileno(file_), STDERR_FILENO) < 0) {
        if (real != nullptr)
            std::fclose(real);
        else if (saved_ >= 0)
            close(saved_);
        saved_ = -1;
        return;
    }
    std::setvbuf(real, nullptr, _IONBF, 0);
    real_ = real;
}

StandardErrorCapture::~StandardErrorCapture() {
    if (saved_ >= 0) {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        std::fclose(real_);
    }
    if (file_ != nullptr)
        std::fclose(file_);
}

long long StandardErrorCapture::Mark() const {
    // The offset is shared with standard error, which writes through a duplicate of this file.
    return saved_ >= 0 ? static_cast<long long>(lseek(fileno(file_), 0, SEEK_CUR)) : 0;
}

std::string StandardErrorCapture::Since(long long mark) const {
    const long long end = Mark();
    if (end <= mark)
        return {};
    std::string text(static_cast<std::size_t>(end - mark), '\0');
    const ssize_t read = pread(fileno(file_), text.data(), text.size(), static_cast<off_t>(mark));
    text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return text;
}

} // namespace lumaqc
