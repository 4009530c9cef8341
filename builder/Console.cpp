// What every console shares: plain text on standard output.
#include "builder/Console.h"

#include <iostream>

namespace kiln {

void StandardOutputConsole::Write(std::string_view text) {
    std::cout << text;
}

void StandardOutputConsole::EndLine() {
    std::cout << std::endl;
}

} // namespace kiln
