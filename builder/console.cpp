// What every console shares: plain text on standard output.
#include "console.h"

#include <iostream>

namespace kiln {

void StandardOutputConsole::write(std::string_view text) {
    std::cout << text;
}

void StandardOutputConsole::endLine() {
    std::cout << std::endl;
}

} // namespace kiln
