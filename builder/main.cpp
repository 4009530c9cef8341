// Entry point of kilnorgba: the platform's console and command interpreter around the driver.
#include "Kilnorgba.h"

int main() {
    auto console = kiln::MakeSystemConsole();
    auto commands = kiln::MakeSystemCommandRunner();
    kiln::StreamFileProbe files;
    return kiln::Kilnorgba(*console, *commands, files).main();
}
