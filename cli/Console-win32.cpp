// Whether standard error is a terminal, on Windows.
#include "Console.h"

#include <io.h>
#include <stdio.h>

namespace lumaqc {

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace lumaqc
