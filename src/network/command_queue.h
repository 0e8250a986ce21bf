#pragma once
// A thread of its own that runs jobs one after the other, in the order they were given. The station
// core runs all its work on one, so that a single thread ever touches the node list.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestal {

class CommandQueue {
public:
    using Job = std::function<void()>;

    CommandQueue();
    // Finish.
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Queues `job` after those given before; any thread may call it.
    void Push(Job job);
    // Runs the jobs still queued (and those they queue), then ends the thread and returns. Not from a job.
    void Finish();

private:
    void RunJobs();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool ending_ = false;
    std::thread thread_;  // last: started once the rest is in place
};

}  // namespace kestal
