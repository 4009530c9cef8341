// A file sink that writes into a temporary file beside its target and renames it over the target
// only once everything was written.
#pragma once

#include "FileSink.h"

#include <cstdio>
#include <string>

namespace lumaqc {

/// Until `Commit` succeeds the target stays exactly as it was, and every way out of this object
/// (a failed write, a failed commit, destruction) removes the temporary file. Nothing is synced
/// to disk: the rename protects a build from a half-written target after a failure or an
/// interruption, and a sync per file would cost more than the whole conversion.
/// A target reached through a symbolic link is replaced where the link leads, and the link stays.
/// A target that exists but is no regular file (/dev/null, a terminal, a pipe) cannot be
/// replaced, so it is written directly.
class SafeFileSink final : public lumaq::FileSink {
public:
    SafeFileSink() = default;
    SafeFileSink(const SafeFileSink&) = delete;
    SafeFileSink& operator=(const SafeFileSink&) = delete;
    ~SafeFileSink() override;

    /// Creates a new temporary file in the folder of `path`, which is not touched itself; or opens
    /// a target that is no regular file for writing.
    bool Create(const std::string& path) override;
    std::int64_t Write(const void* data, std::size_t size) override;
    /// Closes the temporary file, keeping it for `Commit`.
    void Close() override;

    /// Renames the temporary file over the target when every write and the close succeeded;
    /// otherwise, or when the rename fails, removes it. True when the target now holds the data.
    bool Commit();
    /// Why the last step failed, as the system says it ("No space left on device").
    const std::string& Failure() const { return failure_; }

private:
    void Discard();
    void Fail();

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_; ///< empty when writing the target directly
    bool complete_ = false;
    std::string failure_;
};

} // namespace lumaqc
