// Entry point of kilnorgba: the platform's console and command interpreter around the driver.
#include "kilnorgba.h"

int main() {
    auto console = kiln::makeSystemConsole();
    auto commands = kiln::makeSystemCommandRunner();
    kiln::StreamFileProbe files;
    return kiln::Kilnorgba(*console, *commands, files).main();
}
