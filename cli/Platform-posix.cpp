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

StandardErrorCapture::~StandardErrorCapture() {
    End();
    if (file_ != nullptr)
        std::fclose(file_);
}

void StandardErrorCapture::Begin() {
    if (file_ == nullptr)
        file_ = std::tmpfile();
    if (file_ == nullptr || saved_ >= 0)
        return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ >= 0)
        dup2(fileno(file_), STDERR_FILENO);
}

std::string StandardErrorCapture::End() {
    if (saved_ < 0)
        return {};
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    // The file's offset is shared with the descriptor that standard error wrote through.
    const int fd = fileno(file_);
    const off_t size = lseek(fd, 0, SEEK_CUR);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    const ssize_t read = text.empty() ? 0 : pread(fd, text.data(), text.size(), 0);
    text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    // The next capture starts on an empty file.
    if (size > 0 && (lseek(fd, 0, SEEK_SET) != 0 || ftruncate(fd, 0) != 0))
        text.clear();
    return text;
}

} // namespace lumaqc
