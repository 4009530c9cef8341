// Entry point of kilnorgba: the platform's console and command interpreter around the driver.
#include "builder/Kilnorgba.h"

#include <cstdio>

int main(int argc, char**) {
    // A run removes the folder's old ROM, save and object files before it builds; an argument
    // (--help, a file name) shows that the user expects something else, so nothing is touched.
    if (argc > 1) {
        std::fputs("usage: kilnorgba (no arguments), in a folder holding main.c: builds qtx.gba "
                   "there, replacing its .o, .elf, .gba and .sav files\n",
                   stderr);
        return 2;
    }
    auto console = kiln::MakeSystemConsole();
    auto commands = kiln::MakeSystemCommandRunner();
    kiln::StreamFileProbe files;
    return kiln::Kilnorgba(*console, *commands, files).main();
}
