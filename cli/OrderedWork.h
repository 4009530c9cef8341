// Jobs run on several threads and taken strictly in their order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace lumaqc {

/// Runs `work(index, thread)` for every index below `count` on `threads` threads of its own, each
/// at most a few indices ahead of the one taken last, so that a long batch holds only a few
/// results at once; `Take` hands the results over in index order. `thread` tells the threads
/// apart, so that each can keep state of its own. When no thread can start at all (the process
/// limit or the address space used up), `Take` does each index's work itself, as thread 0. An
/// exception that leaves `work` on a thread is thrown again by `Take` for that index.
template <typename Result> class OrderedWork {
public:
    OrderedWork(std::size_t count, std::size_t threads,
                std::function<Result(std::size_t index, std::size_t thread)> work)
        : count_(count), work_(std::move(work)), window_(threads + 1) {
        for (std::size_t thread = 0; thread < threads; ++thread) {
            try {
                threads_.emplace_back([this, thread] { Run(thread); });
            } catch (const std::system_error&) {
                // Fewer threads do the same work; with none, the caller does it in Take.
                break;
            }
        }
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;
    /// Stops, even in the middle: jobs not yet started never start.
    ~OrderedWork() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    /// The next index's result, once it is done; call it once per index, in order.
    Result Take() {
        if (threads_.empty())
            return work_(nextToTake_++, 0);
        std::unique_lock lock(mutex_);
        Slot& slot = window_[nextToTake_ % window_.size()];
        changed_.wait(lock, [&] { return slot.result.has_value() || slot.failure; });
        std::optional<Result> result = std::move(slot.result);
        const std::exception_ptr failure = std::move(slot.failure);
        slot.result.reset();
        slot.failure = nullptr;
        ++nextToTake_;
        lock.unlock();
        changed_.notify_all();
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }

private:
    void Run(std::size_t thread) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] {
                return stopping_ || nextToStart_ == count_ ||
                       nextToStart_ < nextToTake_ + window_.size();
            });
            if (stopping_ || nextToStart_ == count_)
                return;
            const std::size_t index = nextToStart_++;
            lock.unlock();
            // An exception leaving a thread would end the process at once (no memory left for a
            // job's workspace, say): the taker gets it, as if the job had run on its thread.
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(work_(index, thread));
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            Slot& slot = window_[index % window_.size()];
            slot.result = std::move(result);
            slot.failure = std::move(failure);
            changed_.notify_all();
        }
    }

    const std::size_t count_;
    const std::function<Result(std::size_t, std::size_t)> work_;
    std::mutex mutex_;
    std::condition_variable changed_;
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr failure; ///< instead of a result
    };
    std::vector<Slot> window_; ///< results by index modulo its size
    std::size_t nextToStart_ = 0;
    std::size_t nextToTake_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace lumaqc
