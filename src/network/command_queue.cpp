/*
 * Runs queued jobs on one worker thread. Push and Finish change the shared state under the mutex
 * and then wake the worker, which leaves its loop only when ending is set and the queue is empty.
 */
#include "network/command_queue.h"

#include <utility>

namespace kestal {

CommandQueue::CommandQueue() : thread_([this] { RunJobs(); }) {}

CommandQueue::~CommandQueue() { Finish(); }

void CommandQueue::Finish() {
    // A second call, such as the destructor's after an explicit Finish, finds the thread already
    // joined and returns.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CommandQueue::Push(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CommandQueue::RunJobs() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // ending, and nothing left to run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the mutex released, so a job may itself call Push without deadlock.
        job();
    }
}

}  // namespace kestal
