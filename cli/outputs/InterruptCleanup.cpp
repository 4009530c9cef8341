// The temporary names that an interruption removes, and the stretches of work it waits for.
#include "cli/outputs/InterruptCleanup.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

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

} // namespace

TemporaryNaming::TemporaryNaming() {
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

} // namespace lumaqc
