/*
 * Threads take indexes from one shared counter until it reaches the count, so a slow item holds up
 * only its own thread. The first exception is stored under a mutex and leaves on the caller's
 * thread after the join.
 */
#include "platform/spread_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kestal {

void SpreadWork(size_t count, int threads, const std::function<void(size_t)>& work) {
    // Never more threads than items: 3 items and 8 threads give 3 workers, while zero or negative
    // `threads` counts as 1.
    const size_t workers = std::min<size_t>(count, static_cast<size_t>(std::max(threads, 1)));
    if (workers <= 1) {
        for (size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    {
        std::vector<std::jthread> pool;
        pool.reserve(workers);
        for (size_t w = 0; w < workers; ++w) {
            pool.emplace_back([&] {
                for (size_t i = next++; i < count; i = next++) {
                    try {
                        work(i);
                    } catch (...) {
                        // An exception leaving a thread would end the program: keep it for the caller.
                        const std::lock_guard lock(failureMutex);
                        if (!failure) failure = std::current_exception();
                        // Later takes find no index left; items already begun still finish.
                        next = count;
                        return;
                    }
                }
            });
        }
    }  // the threads are joined here
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kestal
