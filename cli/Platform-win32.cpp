// What lumaqc asks of the operating system, on Windows.
#include "Platform.h"

#include <io.h>

namespace lumaqc {

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

void KeepFreedMemory() {
    // The Windows heap keeps freed blocks for reuse by itself.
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
    saved_ = _dup(_fileno(stderr));
    if (saved_ >= 0)
        _dup2(_fileno(file_), _fileno(stderr));
}

std::string StandardErrorCapture::End() {
    if (saved_ < 0)
        return {};
    std::fflush(stderr);
    _dup2(saved_, _fileno(stderr));
    _close(saved_);
    saved_ = -1;
    // The file's offset is shared with the descriptor that standard error wrote through.
    const int fd = _fileno(file_);
    const long size = _lseek(fd, 0, SEEK_CUR);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    const int read = text.empty() || _lseek(fd, 0, SEEK_SET) != 0
                         ? 0
                         : _read(fd, text.data(), static_cast<unsigned>(text.size()));
    text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    // The next capture starts on an empty file.
    if (size > 0 && (_lseek(fd, 0, SEEK_SET) != 0 || _chsize(fd, 0) != 0))
        text.clear();
    return text;
}

} // namespace lumaqc
