// The production file sink on std::FILE.
#include "engine/FileSink.h"

namespace lumaq {

bool StdFileSink::Create(const std::string& path) {
    Close();
    file_ = std::fopen(path.c_str(), "w+b");
    if (file_ == nullptr) {
        return false;
    }
    // Buffered, a write to a full disk would report success and fail only later at close.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

std::int64_t StdFileSink::Write(const void* data, std::size_t size) {
    if (file_ == nullptr) {
        return -1;
    }
    return static_cast<std::int64_t>(std::fwrite(data, 1, size, file_));
}

void StdFileSink::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace lumaq
