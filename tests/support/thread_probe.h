#pragma once
// Stands for what a window's callback may hold that only the window's thread may touch (a window's
// weak reference registers every copy of itself with its window): a probe records the threads on which
// copies of it are made and go. Like such a reference it has no move: a move copies.
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace kestal::testing {

class ThreadProbe {
public:
    struct Threads {
        std::mutex mutex;
        std::set<std::thread::id> seen;
    };

    explicit ThreadProbe(std::shared_ptr<Threads> threads) : threads_(std::move(threads)) { Touch(); }
    ThreadProbe(const ThreadProbe& other) : threads_(other.threads_) { Touch(); }
    ThreadProbe& operator=(const ThreadProbe&) = delete;
    ~ThreadProbe() { Touch(); }

private:
    void Touch() const {
        const std::lock_guard lock(threads_->mutex);
        threads_->seen.insert(std::this_thread::get_id());
    }

    std::shared_ptr<Threads> threads_;
};

}  // namespace kestal::testing
