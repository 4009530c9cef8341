// devkitadv/bin/objcopy: copies a GBA program's loadable contents with arm-none-eabi-objcopy.
#include "builder/toolchain/ExecTool.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // objcopy -O binary INPUT OUTPUT
    if (args.size() == 4 && args[0] == "-O" && args[1] == "binary")
        return kiln::ExecTool(KILN_ARM_OBJCOPY, args);
    return kiln::Refuse("objcopy", "this stand-in accepts only '-O binary INPUT OUTPUT'");
}
