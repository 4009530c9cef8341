// Removing the one unfinished output when the process is interrupted, the same on every system.
#include "Platform.h"

#include <csignal>
#include <cstring>

namespace lumaqc {
namespace {

// The signal handler may only read what it finds complete: the flag is cleared while the path
// changes.
char g_interruptPath[4096];
volatile std::sig_atomic_t g_interruptPathSet = 0;

extern "C" void RemoveAndEnd(int signal) {
    if (g_interruptPathSet != 0)
        RemoveFileInSignalHandler(g_interruptPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void RemoveOnInterrupt(const char* path) {
    static const bool installed = [] {
        std::signal(SIGINT, RemoveAndEnd);
        std::signal(SIGTERM, RemoveAndEnd);
#ifdef SIGHUP
        std::signal(SIGHUP, RemoveAndEnd); // the terminal was closed
#endif
        return true;
    }();
    (void)installed;
    g_interruptPathSet = 0;
    if (path == nullptr || std::strlen(path) >= sizeof g_interruptPath)
        return;
    std::strcpy(g_interruptPath, path);
    g_interruptPathSet = 1;
}

} // namespace lumaqc
