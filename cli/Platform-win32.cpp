// What lumaqc asks of the operating system, on Windows.
#include "Platform.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <io.h>

namespace lumaqc {

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

void KeepFreedMemory() {
    // The Windows heap keeps freed blocks for reuse by itself.
}

namespace {

char g_interruptPath[4096];
volatile std::sig_atomic_t g_interruptPathSet = 0;

extern "C" void RemoveAndEnd(int signal) {
    if (g_interruptPathSet != 0)
        std::remove(g_interruptPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void RemoveOnInterrupt(const char* path) {
    static const bool installed = [] {
        for (const int signal : {SIGINT, SIGTERM})
            std::signal(signal, RemoveAndEnd);
        return true;
    }();
    (void)installed;
    g_interruptPathSet = 0;
    if (path == nullptr || std::strlen(path) >= sizeof g_interruptPath)
        return;
    std::strcpy(g_interruptPath, path);
    g_interruptPathSet = 1;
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
