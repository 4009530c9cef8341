// What lumaqc asks of the operating system, on Windows.
#include "Platform.h"

#include <cstdio>
#include <io.h>

namespace lumaqc {

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

void KeepFreedMemory() {
    // The Windows heap keeps freed blocks for reuse by itself.
}

void RemoveFileInSignalHandler(const char* path) {
    std::remove(path);
}

StandardErrorCapture::StandardErrorCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = file_ != nullptr ? _dup(_fileno(stderr)) : -1;
    std::FILE* real = saved_ >= 0 ? _fdopen(saved_, "w") : nullptr;
    if (real == nullptr || _dup2(_fileno(file_), _fileno(stderr)) < 0) {
        if (real != nullptr)
            std::fclose(real);
        else if (saved_ >= 0)
            _close(saved_);
        saved_ = -1;
        return;
    }
    std::setvbuf(real, nullptr, _IONBF, 0);
    real_ = real;
}

StandardErrorCapture::~StandardErrorCapture() {
    if (saved_ >= 0) {
        std::fflush(stderr);
        _dup2(saved_, _fileno(stderr));
        std::fclose(real_);
    }
    if (file_ != nullptr)
        std::fclose(file_);
}

long long StandardErrorCapture::Mark() const {
    // The offset is shared with standard error, which writes through a duplicate of this file.
    return saved_ >= 0 ? _lseeki64(_fileno(file_), 0, SEEK_CUR) : 0;
}

std::string StandardErrorCapture::Since(long long mark) const {
    // Reading moves the shared offset, so it goes back to the end afterwards.
    const long long end = Mark();
    if (end <= mark)
        return {};
    std::string text(static_cast<std::size_t>(end - mark), '\0');
    const int fd = _fileno(file_);
    _lseeki64(fd, mark, SEEK_SET);
    const int read = _read(fd, text.data(), static_cast<unsigned>(text.size()));
    _lseeki64(fd, end, SEEK_SET);
    text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return text;
}

} // namespace lumaqc
