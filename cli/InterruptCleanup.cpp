// Removing the unfinished outputs when the process is interrupted, the same on every system.
#include "Platform.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace lumaqc {
namespace {

// One slot for each thread that writes outputs, since each has at most one unfinished output at a
// time. The signal handler may only read what it finds complete: a slot's flag is cleared while
// its path changes.
constexpr int Slots = 16;
char g_interruptPaths[Slots][4096];
volatile std::sig_atomic_t g_interruptPathSet[Slots] = {};
std::atomic<int> g_slotsTaken{0};

extern "C" void RemoveAndEnd(int signal) {
    for (int slot = 0; slot < Slots; ++slot)
        if (g_interruptPathSet[slot] != 0)
            RemoveFileInSignalHandler(g_interruptPaths[slot]);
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
    thread_local const int slot = g_slotsTaken.fetch_add(1);
    if (slot >= Slots)
        return;
    g_interruptPathSet[slot] = 0;
    if (path == nullptr || std::strlen(path) >= sizeof g_interruptPaths[slot])
        return;
    std::strcpy(g_interruptPaths[slot], path);
    g_interruptPathSet[slot] = 1;
}

} // namespace lumaqc
