// A file sink that writes into a temporary file beside its target and renames it over the target.
#include "SafeFileSink.h"

#include "Platform.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace lumaqc {

SafeFileSink::~SafeFileSink() {
    Discard();
}

bool SafeFileSink::Create(const std::string& path) {
    Discard();
    failure_.clear();
    target_ = path;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        file_ = std::fopen(path.c_str(), "wb");
        complete_ = file_ != nullptr;
        if (!complete_)
            Fail();
        return complete_;
    }
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
        if (!error)
            target_ = resolved.string();
    }
    const std::filesystem::path target(target_);
    // A name of its own in the target's folder, so the rename never crosses file systems; the
    // leading dot keeps it out of listings and globs while it exists.
    static std::random_device seed;
    static std::mt19937_64 names(seed());
    constexpr int Attempts = 16;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(names()));
        std::string name(1, '.');
        name += target.filename().string();
        name += suffix;
        temporary_ = (target.parent_path() / name).string();
        // Named before it exists, so that no moment leaves it behind on an interruption.
        RemoveOnInterrupt(temporary_.c_str());
        // "x": created new or not at all, never an existing file or a link planted there.
        file_ = std::fopen(temporary_.c_str(), "wbx");
        if (file_ != nullptr) {
            complete_ = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    Fail();
    RemoveOnInterrupt(nullptr);
    temporary_.clear();
    return false;
}

std::int64_t SafeFileSink::Write(const void* data, std::size_t size) {
    if (file_ == nullptr)
        return -1;
    const std::size_t written = std::fwrite(data, 1, size, file_);
    if (written != size) {
        Fail();
        complete_ = false;
    }
    return static_cast<std::int64_t>(written);
}

void SafeFileSink::Close() {
    if (file_ == nullptr)
        return;
    // The stream is buffered: a full disk may show only when the rest goes out here.
    if (std::fclose(file_) != 0 && complete_) {
        Fail();
        complete_ = false;
    }
    file_ = nullptr;
}

bool SafeFileSink::Commit() {
    Close();
    if (temporary_.empty() || !complete_) {
        const bool written = temporary_.empty() && complete_;
        Discard();
        return written;
    }
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) {
        failure_ = error.message();
        Discard();
        return false;
    }
    RemoveOnInterrupt(nullptr);
    temporary_.clear();
    return true;
}

void SafeFileSink::Discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        RemoveOnInterrupt(nullptr);
        temporary_.clear();
    }
    complete_ = false;
}

void SafeFileSink::Fail() {
    if (failure_.empty())
        failure_ = std::strerror(errno);
}

} // namespace lumaqc
