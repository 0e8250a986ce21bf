/*
 * Runs the station's commands one after the other on the queue's thread and carries their results
 * back to the window. A command is counted and named in Shared on the window's thread, then
 * pushed; on the core's thread it announces its start, does its job, copies the node list into a
 * new view and posts the end. Shared changes only in calls on the window's thread, while the list
 * and the start times are touched only by queued jobs, so neither side needs a lock. Stopping
 * closes the door to new commands, then lets the queue run down to the release of the list.
 */
#include "network/station_core.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <map>

#include "network/command_queue.h"
#include "platform/diag_log.h"

namespace kestal {

namespace {

constexpr const char* kOpening = "загрузка списка блоков";
constexpr const char* kDiscovering = "опрос состава блоков";
constexpr const char* kPolling = "опрос";
constexpr const char* kAdding = "добавление блока";
// A poll's progress reaches the window at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

// What only the core's thread touches, and the queue that runs it.
struct StationCore::Thread {
    // Null until the opening command has built it, and again after stopping.
    std::unique_ptr<NodeList> list;
    std::map<int, int64_t> startTimes;
    // Atomic because the window's thread sets it while a queued poll may be reading it; Shared has
    // its own flag for the window's side.
    std::atomic<bool> stopping{false};
    DiagLogger log;
    CommandQueue queue;  // last: its thread ends before the rest goes
};

StationCore::StationCore(std::filesystem::path stationFolder, Prompter& prompter, Post post)
    : stationFolder_(std::move(stationFolder)),
      prompter_(prompter),
      post_(std::move(post)),
      thread_(std::make_unique<Thread>()) {}

StationCore::~StationCore() {
    thread_->stopping = true;
    // The list is released by a queued job, so it goes on the core's thread after the commands
    // before it. After Stop this second reset finds nothing left to do.
    thread_->queue.Push([this] { thread_->list.reset(); });
    thread_->queue.Finish();
}

void StationCore::PostToWindow(std::function<void(Shared&)> call) {
    // Shared is held weakly and locked for the length of the call. A call that also captures
    // `this` relies on it: it runs only while the core, which owns Shared, still exists.
    post_([weak = std::weak_ptr<Shared>(shared_), call = std::move(call)] {
        if (const std::shared_ptr<Shared> shared = weak.lock()) call(*shared);
    });
}

// Called from queued jobs, as it reads the list and start times. The view is a const copy, which
// the window may read while later commands change the list.
std::shared_ptr<const StationView> StationCore::TakeView() {
    if (!thread_->list) return std::make_shared<const StationView>();
    return std::make_shared<const StationView>(*thread_->list, thread_->startTimes, thread_->list->JournalStates());
}

void StationCore::Started(const std::string& what) {
    PostToWindow([what](Shared& shared) {
        CoreActivity& activity = shared.activity;
        activity.running = what;
        activity.done = activity.total = 0;
        // The first waiting name belongs to this command, because Queue appends names in the same
        // order as it pushes jobs.
        if (!activity.waiting.empty()) activity.waiting.erase(activity.waiting.begin());
        shared.ShowActivity();
    });
}

// The new view is in place and the counters are down before `done` runs, so `done` sees the result
// of its command and may ask for the next poll at once.
void StationCore::Finished(std::shared_ptr<const StationView> view, std::function<void()> done, bool poll) {
    PostToWindow([this, view = std::move(view), done = std::move(done), poll](Shared& shared) mutable {
        // The view replaced is let go on the core's thread: at ten thousand units freeing it takes a
        // while.
        std::shared_ptr<const StationView> old = std::exchange(shared.view, std::move(view));
        // Pushed directly and not through Queue, so it shows neither as a waiting command nor in
        // Busy.
        thread_->queue.Push([old = std::move(old)]() mutable { old.reset(); });
        --shared.queued;
        if (poll) --shared.pollsQueued;
        shared.activity.running.clear();
        shared.activity.done = shared.activity.total = 0;
        shared.ShowActivity();
        if (done) done();
    });
}

void StationCore::Queue(std::string what, std::function<void(NodeList&)> work, std::function<void()> done,
                        bool poll) {
    Queue(
        std::move(what),
        [this, work = std::move(work)] {
            // Without a list the work is skipped, yet the command still ends as usual and its
            // `done` is called.
            if (thread_->list) work(*thread_->list);
        },
        std::move(done), poll);
}

// The count and the name are set before the push, so Busy is true as soon as this returns. Once
// stopping, the command is dropped together with its `done`.
void StationCore::Queue(std::string what, std::function<void()> job, std::function<void()> done, bool poll) {
    if (shared_->stopping) return;
    ++shared_->queued;
    shared_->activity.waiting.push_back(what);
    shared_->ShowActivity();
    thread_->queue.Push([this, what = std::move(what), job = std::move(job), done = std::move(done), poll]() mutable {
        Started(what);
        try {
            job();
        } catch (const std::exception& error) {
            // A command that failed must not take the station down with it: the operator is told.
            DIAG_LOG(thread_->log, error) << what << ": " << error.what();
            prompter_.Show("Ошибка: " + what + ": " + error.what(), kCaptionWarning);
        }
        // Stands after the catch so that a failed command also lowers the counters and shows the
        // list as the failure left it.
        Finished(TakeView(), std::move(done), poll);
    });
}

void StationCore::Open(std::function<void()> opened, Discovered discovered) {
    OpenList(false, std::move(opened), std::move(discovered));
}

void StationCore::Reopen(std::function<void()> opened, Discovered discovered) {
    OpenList(true, std::move(opened), std::move(discovered));
}

// Two commands are queued: the first ends with a view built from the files alone, so the window
// can show the units before the slower questions to the network begin.
void StationCore::OpenList(bool again, std::function<void()> opened, Discovered discovered) {
    Queue(
        kOpening,
        [this, again] {
            // The present list writes everything it holds before the new one reads the files.
            if (again) thread_->list.reset();
            // Start times of the former list must not appear in the new list's first view;
            // discovery fills them again.
            thread_->startTimes.clear();
            thread_->list = std::make_unique<NodeList>(stationFolder_, prompter_);
        },
        std::move(opened));
    // Filled on the core's thread and read on the window's only after the command's end is posted,
    // so they need no lock. If discovery throws, `discovered` still runs, with whatever was filled
    // by then.
    auto changed = std::make_shared<std::vector<int>>();
    auto failures = std::make_shared<WriteFailures>();
    Run(
        kDiscovering,
        [this, changed, failures](NodeList& list) {
            *changed = list.Discover(failures.get());
            thread_->startTimes = list.StartTimes();
        },
        [changed, failures, discovered = std::move(discovered)] {
            if (discovered) discovered(*changed, *failures);
        });
}

void StationCore::AddUnit(std::string ip, std::string name, std::function<void(int, WriteFailures)> done) {
    auto failures = std::make_shared<WriteFailures>();
    // Stays 0 when there is no list or AddNode throws; `done` is called all the same.
    auto id = std::make_shared<int>(0);
    Run(
        kAdding,
        [this, ip = std::move(ip), name = std::move(name), failures, id](NodeList& list) {
            *id = list.AddNode(ip, name, failures.get());
            thread_->startTimes = list.StartTimes();
        },
        [done = std::move(done), failures, id] {
            if (done) done(*id, *failures);
        });
}

bool StationCore::Poll(std::function<void(PollReport)> done) {
    // The stopping test must come before the count is raised: Queue would drop the command, and
    // with no end to lower the count Polling would stay true.
    if (shared_->stopping || Polling()) return false;
    ++shared_->pollsQueued;
    auto report = std::make_shared<PollReport>();
    Queue(
        kPolling,
        [this, report](NodeList& list) {
            if (thread_->stopping) return;
            // Set one interval back so that the first progress call is sent at once. With ten
            // units answering at 0, 40 and 120 ms, the first and third are sent and the second is
            // skipped; the call in which all have answered passes whatever the time.
            auto lastSent = std::chrono::steady_clock::now() - kProgressInterval;
            *report = list.Poll([&](size_t answered, size_t total) {
                const auto now = std::chrono::steady_clock::now();
                if (answered < total && now - lastSent < kProgressInterval) return;
                lastSent = now;
                PostToWindow([answered, total](Shared& shared) {
                    shared.activity.done = answered;
                    shared.activity.total = total;
                    shared.ShowActivity();
                });
            });
            if (report->treeChanged) thread_->startTimes = list.StartTimes();
            // The view holds every board's last readings: the report's copy goes here, where letting
            // ten thousand units' readings go costs the window nothing (it keeps which boards were
            // stored, for the graphs that follow them).
            report->readings.clear();
        },
        [report, done = std::move(done)] {
            // No report is given when its time is 0.
            if (done && report->time != 0) done(std::move(*report));
        },
        /*poll=*/true);
    return true;
}

void StationCore::Stop(std::function<void()> stopped) {
    if (shared_->stopping) return;
    shared_->stopping = true;
    thread_->stopping = true;
    // Pushed directly, since Queue refuses everything once the flag is set. Shared keeps the last
    // view, as no ordinary command end follows. A second Stop returns early and its callback is
    // not called.
    thread_->queue.Push([this, stopped = std::move(stopped)] {
        thread_->list.reset();  // writes its files
        PostToWindow([stopped](Shared&) {
            if (stopped) stopped();
        });
    });
}

}  // namespace kestal
