// Running command lines through the platform's command interpreter.
#pragma once

#include <memory>
#include <string>

namespace kiln {

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    /// Runs `line` to completion and returns its exit status: 0 means success.
    virtual int Run(const std::string& line) = 0;
};

/// The command interpreter of this platform: the system's own on Windows, our small stand-in
/// elsewhere, with C:\devkitadv mapped to the devkitadv folder beside the running executable.
std::unique_ptr<CommandRunner> MakeSystemCommandRunner();

} // namespace kiln
