// A file sink that never leaves a half-written target: it writes an unnamed file beside the
// target and puts it in the target's place only once everything was written.
#pragma once

#include "engine/FileSink.h"
#include "platform/PosixFile.h"

#include <string>

struct stat;

namespace lumaqc {

/// Until `Commit` succeeds the target stays exactly as it was, and every way out of this object
/// (a failed write, a failed commit, destruction, an interruption, even a kill) leaves no file
/// behind: the data goes into an unnamed file in the target's folder, which becomes the target
/// itself when there is none yet, and otherwise gets a short name of its own only for the moment
/// of the rename (a kill in that moment leaves that name; an interruption removes it). Nothing is
/// synced to disk: the rename protects a build from a half-written target, and a sync per file
/// would cost more than the conversion. A replaced target keeps its permissions (and its owner
/// where the system allows). A target reached through a symbolic link is replaced where the link
/// leads, and the link stays. A target that is a stream of the process ("-", /dev/stdout,
/// /dev/fd/N) is written into the open stream itself, appending where it was opened to append; any
/// other target that exists but is no regular file (/dev/null, a terminal, a pipe) is written
/// directly.
class SafeFileSink final : public lumaq::FileSink {
public:
    SafeFileSink() = default;
    SafeFileSink(const SafeFileSink&) = delete;
    SafeFileSink& operator=(const SafeFileSink&) = delete;
    ~SafeFileSink() override;

    /// Opens the unnamed file in the folder of `path`, which is not touched itself; or opens a
    /// target that is no regular file, or the stream it names, for writing.
    bool Create(const std::string& path) override;
    std::int64_t Write(const void* data, std::size_t size) override;
    /// Does nothing: the file stays open for `Commit`.
    void Close() override {}

    /// Puts the file in the target's place when every write succeeded; otherwise, or when that
    /// fails, drops it. True when the target now holds the data. A target that already holds
    /// exactly the data is left as it is, time stamps and all (see `Unchanged`).
    bool Commit();
    /// True after a commit that found the target already holding the data and left it alone.
    bool Unchanged() const { return unchanged_; }
    /// Why the last step failed, as the system says it ("No space left on device").
    const std::string& Failure() const { return failure_; }

private:
    bool CreateUnnamed(const std::string& folder);
    bool CreateNamed(const std::string& folder);
    bool Publish();
    bool HoldsTheSameBytes(const struct stat& old);
    bool CloseWritten();
    void Discard();
    bool Fail();

    gbakit::FileDescriptor fd_;
    bool direct_ = false;   ///< writing the target (a device, a stream) itself
    std::string target_;    ///< where the data goes, links resolved
    std::string temporary_; ///< the named temporary file, when the system has no unnamed ones
    bool complete_ = false;
    bool unchanged_ = false;
    std::string failure_;
};

} // namespace lumaqc
