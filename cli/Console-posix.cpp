// Whether standard error is a terminal, on POSIX systems.
#include "Console.h"

#include <unistd.h>

namespace lumaqc {

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace lumaqc
