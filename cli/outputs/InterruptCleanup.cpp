// The temporary names that an interruption removes, the stretches of work it waits for, and the
// thread that takes it.
#include "cli/outputs/InterruptCleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace lumaqc {
namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    int naming = 0; ///< threads inside a TemporaryNaming
    bool interrupted = false;
    std::set<std::string> names;
};

// Never destroyed: an interruption may come while the process runs its exit handlers.
Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

// The interruptions this run handles, and whether their thread has started.
struct Watch {
    sigset_t handled;
    bool any = false;
    std::once_flag started;
};

Watch& TheWatch() {
    static Watch watch;
    return watch;
}

// Waits for every `TemporaryNaming` to end, lets no new one begin, and removes every registered
// name. The process must end right after.
void RemoveTemporariesForGood() {
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    registry.interrupted = true;
    registry.changed.wait(lock, [&] { return registry.naming == 0; });
    // The lock stays held: no name is added or forgotten while the process ends.
    for (const std::string& name : registry.names)
        std::remove(name.c_str());
    lock.release();
}

void StartWatcher(const sigset_t& handled) {
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &handled, &before);
    try {
        std::thread([handled] {
            int number = 0;
            while (sigwait(&handled, &number) != 0) {
            }
            RemoveTemporariesForGood();
            std::signal(number, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, number);
            pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
            raise(number);
            _exit(128 + number); // only if the signal did not end the process
        }).detach();
    } catch (const std::system_error&) {
        // No room for the thread: an interruption ends the process at once, and the unnamed files
        // vanish with it.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

} // namespace

void HandleInterruptions() {
    std::signal(SIGPIPE, SIG_IGN);
    Watch& watch = TheWatch();
    sigemptyset(&watch.handled);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        // nohup, or a shell's background job, starts the process with the signal ignored.
        if (sigaction(number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
            sigaddset(&watch.handled, number);
            watch.any = true;
        }
    }
}

void WatchInterruptions() {
    Watch& watch = TheWatch();
    if (watch.any)
        std::call_once(watch.started, [&] { StartWatcher(watch.handled); });
}

TemporaryNaming::TemporaryNaming() {
    WatchInterruptions();
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    // After an interruption this thread waits here until the process ends.
    registry.changed.wait(lock, [&] { return !registry.interrupted; });
    ++registry.naming;
}

TemporaryNaming::~TemporaryNaming() {
    Registry& registry = TheRegistry();
    {
        const std::lock_guard lock(registry.mutex);
        --registry.naming;
    }
    registry.changed.notify_all();
}

void RemoveOnInterrupt(const std::string& path) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.names.insert(path);
}

void ForgetOnInterrupt(const std::string& path) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.names.erase(path);
}

} // namespace lumaqc
