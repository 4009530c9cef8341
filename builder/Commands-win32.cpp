// The command interpreter on Windows: each line goes to cmd.exe as it is.
#include "builder/CommandRunner.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace kiln {
namespace {

class Win32CommandRunner final : public CommandRunner {
public:
    int Run(const std::string& line) override {
        std::cout.flush();
        std::fflush(stdout);
        return std::system(line.c_str());
    }
};

} // namespace

std::unique_ptr<CommandRunner> MakeSystemCommandRunner() {
    return std::make_unique<Win32CommandRunner>();
}

} // namespace kiln
