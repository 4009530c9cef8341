// Running a tool of Debian's ARM toolchain in place of a devkitadv stand-in.
#include "builder/toolchain/ExecTool.h"

#include "builder/ExecutableFolder.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace kiln {

int ExecTool(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    std::cerr << "cannot start " << program << ": " << std::strerror(errno) << std::endl;
    return 127;
}

int Refuse(const char* tool, const std::string& message) {
    std::cerr << tool << ": " << message << std::endl;
    return 2;
}

std::filesystem::path DevkitadvFolder() {
    return ExecutableFolder().parent_path();
}

} // namespace kiln
