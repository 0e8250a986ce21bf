#pragma once
// StationCore: the station's work on a thread of its own. It owns the node list; every piece of work
// that reads the network or writes the station's files (building the list, discovery, a poll, a board
// read, adding and deleting units, a map import, moving the databases, limits, comments) is a command
// queued to that thread and run one after the other, in the order given. The window never waits for
// one: it hands a command over and goes on; the command's result comes back as a call on the window's
// thread (through `Post`), together with a fresh StationView, the copy of the node list the window reads.
//
// While a poll runs, the commands given meanwhile wait behind it; CoreActivity tells the window what
// runs, how far a poll has come and what waits, so that the operator sees it. A poll asked for while
// another one waits or runs is not queued twice.
//
// Messages for the operator go through the Prompter given, from the core's thread.
//
// Threads: every member function is called on the window's thread, and every callback runs there.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "model/write_failures.h"
#include "network/node_list.h"
#include "network/station_view.h"

namespace kestal {

// What the core is doing, for the status line.
struct CoreActivity {
    std::string running;               // what runs now; "" when the core is idle
    size_t done = 0;                   // a running poll: the units done so far...
    size_t total = 0;                  // ...of all units (0: no poll runs)
    std::vector<std::string> waiting;  // what waits behind it, in order
};

class StationCore {
public:
    // Runs a call on the window's thread, later (wxTheApp->CallAfter in the window).
    using Post = std::function<void(std::function<void()>)>;
    using ActivityShown = std::function<void(const CoreActivity&)>;
    using Discovered = std::function<void(std::vector<int> changedUnits, WriteFailures failures)>;

    StationCore(std::filesystem::path stationFolder, Prompter& prompter, Post post);
    // Stops as Stop does and waits until the core's thread has ended.
    ~StationCore();
    StationCore(const StationCore&) = delete;
    StationCore& operator=(const StationCore&) = delete;

    // The latest view; an empty one (not Loaded) until the node list is built.
    const std::shared_ptr<const StationView>& View() const { return shared_->view; }
    const CoreActivity& Activity() const { return shared_->activity; }
    // Called whenever the activity changes.
    void OnActivity(ActivityShown shown) { shared_->activityShown = std::move(shown); }

    // Builds the node list from the station's files (`opened` once the view holds it), then discovers
    // the units and asks their start times (`discovered`).
    void Open(std::function<void()> opened, Discovered discovered);
    // A node list built anew from the files in place of the present one, which writes its files first
    // (after a map import); then as Open.
    void Reopen(std::function<void()> opened, Discovered discovered);

    // Queues `work` on the node list; `done` gets its result on the window's thread, once the view
    // shows what the work did. `what` names the command while it waits or runs ("добавление блока").
    // `work(NodeList&)` may return a result, which `done` then takes.
    template <class Work, class Done>
    void Run(std::string what, Work work, Done done) {
        using Result = std::invoke_result_t<Work&, NodeList&>;
        if constexpr (std::is_void_v<Result>) {
            Queue(std::move(what), std::function<void(NodeList&)>(std::move(work)), std::function<void()>(std::move(done)));
        } else {
            auto result = std::make_shared<std::optional<Result>>();
            Queue(std::move(what),
                  std::function<void(NodeList&)>([work = std::move(work), result](NodeList& list) mutable {
                      result->emplace(work(list));
                  }),
                  std::function<void()>([done = std::move(done), result]() mutable {
                      if (*result) done(std::move(**result));
                  }));
        }
    }
    template <class Work>
    void Run(std::string what, Work work) {
        Run(std::move(what), std::move(work), [](auto&&...) {});
    }

    // Adds a unit (NodeList::AddNode) and asks every unit's start time again; `done` gets the new id
    // and what could not be written.
    void AddUnit(std::string ip, std::string name, std::function<void(int, WriteFailures)> done);

    // One poll of every unit; `done` gets its report, without the readings (the view has every board's
    // last readings). Nothing is queued (false) when a poll already waits or runs.
    bool Poll(std::function<void(PollReport)> done);
    // True while a poll waits or runs.
    bool Polling() const { return shared_->pollsQueued > 0; }
    // True while any command waits or runs.
    bool Busy() const { return shared_->queued > 0; }

    // The commands queued so far run (polls not yet started are dropped), the node list writes its
    // files and goes, and `stopped` runs on the window's thread. Commands given afterwards are dropped.
    void Stop(std::function<void()> stopped);

private:
    // What the window's thread keeps; calls posted by the core's thread hold it weakly, so that one
    // arriving after the core has gone does nothing.
    struct Shared {
        std::shared_ptr<const StationView> view = std::make_shared<const StationView>();
        CoreActivity activity;
        ActivityShown activityShown;
        int queued = 0;
        int pollsQueued = 0;
        bool stopping = false;
        void ShowActivity() const {
            if (activityShown) activityShown(activity);
        }
    };
    struct Thread;

    // Queues `job` on the core's thread under the name `what`; `done` follows on the window's thread.
    // `poll`: the job is a poll (counted by Polling until it has ended).
    void Queue(std::string what, std::function<void()> job, std::function<void()> done, bool poll = false);
    void Queue(std::string what, std::function<void(NodeList&)> work, std::function<void()> done, bool poll = false);
    // Runs on the core's thread: the view of the list as it is now.
    std::shared_ptr<const StationView> TakeView();
    // Posts `call` to run on the window's thread with the shared state, if it is still there.
    void PostToWindow(std::function<void(Shared&)> call);
    void Started(const std::string& what);
    void Finished(std::shared_ptr<const StationView> view, std::function<void()> done, bool poll);
    void OpenList(bool again, std::function<void()> opened, Discovered discovered);

    std::filesystem::path stationFolder_;
    Prompter& prompter_;
    Post post_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::unique_ptr<Thread> thread_;  // last: goes first, ending the core's thread
};

}  // namespace kestal
