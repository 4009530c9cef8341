// The file operations the export writers rely on, behind a seam that tests can script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lumaq {

/// One file at a time: create, write, close.
class FileSink {
public:
    virtual ~FileSink() = default;
    /// Opens `path` for reading and writing, created if missing and truncated to length 0 if not.
    /// Answers false when it cannot; then no file is created or changed.
    virtual bool Create(const std::string& path) = 0;
    /// Answers the number of bytes written, or -1 when the write fails.
    virtual std::int64_t Write(const void* data, std::size_t size) = 0;
    /// Closes the file that `Create` opened; does nothing when none is open.
    virtual void Close() = 0;
};

/// The production sink on std::FILE, unbuffered so a short write shows in the count at once.
/// Closes on destruction, so a file it opened is closed on every path.
class StdFileSink final : public FileSink {
public:
    StdFileSink() = default;
    StdFileSink(const StdFileSink&) = delete;
    StdFileSink& operator=(const StdFileSink&) = delete;
    ~StdFileSink() override { Close(); }

    bool Create(const std::string& path) override;
    std::int64_t Write(const void* data, std::size_t size) override;
    void Close() override;

private:
    std::FILE* file_ = nullptr;
};

} // namespace lumaq
