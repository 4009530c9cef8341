// devkitadv/bin/gcc: compiles and links the driver's GBA command lines with arm-none-eabi-gcc.
#include "builder/toolchain/ExecTool.h"

#include <string>
#include <vector>

namespace {

// The GBA's CPU; arm-none-eabi-gcc defaults to ARM code for it, as devkitadv's gcc did. GCC
// colours its own diagnostics on a terminal, which would undo the driver's bright red for them.
const std::vector<std::string> Target = {"-mcpu=arm7tdmi", "-mthumb-interwork",
                                         "-fdiagnostics-color=never"};

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto lib = kiln::DevkitadvFolder() / "lib";
    std::vector<std::string> tool = Target;

    // gcc -c -O3 -mthumb-interwork SOURCE...
    if (args.size() >= 4 && args[0] == "-c" && args[1] == "-O3" && args[2] == "-mthumb-interwork") {
        tool.insert(tool.end(), args.begin(), args.end());
        return kiln::ExecTool(KILN_ARM_GCC, tool);
    }
    // gcc -marm -mthumb-interwork -o TARGET OBJECT...
    if (args.size() >= 5 && args[0] == "-marm" && args[1] == "-mthumb-interwork" &&
        args[2] == "-o") {
        tool.insert(tool.end(),
                    {"-marm", "-nostartfiles", "-specs=nosys.specs", "-Wl,--no-warn-rwx-segments",
                     "-T", (lib / "gba.ld").string(), (lib / "gba_crt0.S").string()});
        tool.insert(tool.end(), args.begin() + 2, args.end());
        return kiln::ExecTool(KILN_ARM_GCC, tool);
    }
    return kiln::Refuse("gcc", "this stand-in accepts only kilnorgba's command lines: "
                               "'-c -O3 -mthumb-interwork SOURCE...' and "
                               "'-marm -mthumb-interwork -o TARGET OBJECT...'");
}
