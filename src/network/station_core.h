#pragma once
// StationCore: the station's work on a thread of its own, and the one door through which the window
// reaches it. It owns the node list; every piece of work that reads the network or writes the station's
// files (building the list, discovery, a poll, a board read, adding and deleting units, a map import,
// moving the databases, limits, comments) is a named operation below, queued to that thread and run
// one after the other, in the order given. The window never waits for one: it hands an operation over
// and goes on; the result comes back as plain data in a call on the window's thread (through `Post`),
// together with a fresh StationView, the copy of the node list the window reads.
//
// While a poll runs, the commands given meanwhile wait behind it; CoreActivity tells the window what
// runs, how far a poll has come and what waits, so that the operator sees it. A poll asked for while
// another one waits or runs is not queued twice.
//
// The alarm journal is asked (its events, acknowledgements, availability, the CSV export) on a second
// thread of the core's, through a connection of its own (JournalService): the journal window answers
// while a poll runs. The poll writes it through the node list's connection.
//
// Messages for the operator go through the Prompter given, from the core's threads.
//
// Threads: every member function is called on the window's thread, and every callback runs there.
// What a callback captures may belong to the window's thread alone (a window's weak reference registers
// every copy of itself with its window): the core's threads move the callbacks given, never copy them,
// and Post must take each call over the same way, so that it is copied, run and destroyed on the
// window's thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "model/event_filter.h"
#include "model/journal_event.h"
#include "model/maintenance_period.h"
#include "model/notify_settings.h"
#include "model/snmp_settings.h"
#include "model/unit_boards.h"
#include "model/write_failures.h"
#include "network/db_folder_move.h"
#include "network/journal_rows.h"
#include "network/limit_change.h"
#include "network/maintenance/maintenance_schedule.h"
#include "network/poll_report.h"
#include "network/station_view.h"
#include "network/upstream/upstream_change.h"
#include "platform/prompter.h"

namespace kestal {

class JournalService;
class NodeList;

// What the core is doing, for the status line.
struct CoreActivity {
    std::string running;               // what runs now; "" when the core is idle
    size_t done = 0;                   // a running poll: the units done so far...
    size_t total = 0;                  // ...of all units (0: no poll runs)
    std::vector<std::string> waiting;  // what waits behind it, in order
};

class StationCore {
public:
    // Runs a call on the window's thread, later (CallOnWindowThread in the window); called on the core's
    // threads, it moves the call there without copying it (see Threads above).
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
    // Called when the journal the window reads was found damaged, set aside and begun anew: what the
    // window shows of it is to be read again.
    void OnJournalReplaced(std::function<void()> replaced) { shared_->journalReplaced = std::move(replaced); }

    // Builds the node list from the station's files (`opened` once the view holds it), then discovers
    // the units and asks their start times (`discovered`).
    void Open(std::function<void()> opened, Discovered discovered);
    // A node list built anew from the files in place of the present one, which writes its files first
    // (after a map import); then as Open.
    void Reopen(std::function<void()> opened, Discovered discovered);

    // The generic command, for the core's own operations and for tests that set a node list up: queues
    // `work` on the node list; `done` gets its result on the window's thread, once the view shows what
    // the work did. `what` names the command while it waits or runs ("добавление блока"). `work(NodeList&)`
    // may return a result, which `done` then takes. The window uses the named operations below.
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

    // Deletes the unit (NodeList::RemoveNode); `done` gets what could not be written.
    void DeleteUnit(int id, std::function<void(WriteFailures)> done);
    // Reads one board of a unit at once (NodeList::ReadBoard); `done` gets its readings, or nullopt
    // when the unit answered no request.
    void ReadBoard(int id, int slot, std::function<void(std::optional<BoardReadings>)> done);
    // Replaces the comment of the unit's board in `slot` (NodeList::SetComment).
    void SetComment(int id, int slot, std::string text, std::function<void(WriteFailures)> done);
    // Polls or stops polling the unit's boards as `ticked` says (by slot); the boards it does not name
    // (found since the operator looked) stay as they are.
    void SetPolledBoards(int id, std::map<int, bool> ticked, std::function<void(WriteFailures)> done);
    // The unit's own community and timing (NodeList::SetCommunity, SetTiming); `done` gets false when
    // it is not kept beyond this run.
    void SetCommunity(int id, std::string community, std::function<void(bool kept)> done);
    void SetTiming(int id, SnmpTiming timing, std::function<void(bool kept)> done);
    // The unit's own upstream, and a group's (NodeList::SetUpstream, SetGroupUpstream; nullopt: none);
    // `done` gets the refusal, or what could not be written.
    void SetUpstream(int id, std::optional<int> upstream, std::function<void(UpstreamChange)> done);
    void SetGroupUpstream(std::string group, std::optional<int> upstream, std::function<void(UpstreamChange)> done);
    // Adds or removes a maintenance period (NodeList::AddMaintenance, RemoveMaintenance); `done` gets
    // the new number, the refusal or what could not be written, with the view showing the change.
    void AddMaintenance(MaintenancePeriod period, std::function<void(MaintenanceChange)> done);
    void RemoveMaintenance(int number, std::function<void(MaintenanceChange)> done);
    // The notification channels (NodeList::SetNotifySettings): `done` gets the refusal, or what could
    // not be written, with the view showing the channels saved.
    void SetNotifySettings(NotifySettings settings, std::map<std::string, ChannelSecretsChange> changes,
                           std::function<void(NotifySettingsChange)> done);
    // Sends a test message to a saved channel (NodeList::TestNotifyChannel); `done` gets how it went.
    // The core goes on with its work meanwhile.
    void TestNotifyChannel(std::string name, std::function<void(ChannelTestResult)> done);
    // Called with the channels' state once the node list is built and whenever it changes.
    void OnNotifyStatus(std::function<void(const std::vector<ChannelStatus>&)> shown) {
        shared_->notifyStatusShown = std::move(shown);
    }
    // Stores the limits saved in the limits dialog, and the type's alarm rule.
    void SetLimits(LimitChange change, std::function<void(WriteFailures)> done);
    // Switches the sound for new unacknowledged alarms (alarms.ini).
    void SetAlarmSound(bool on, std::function<void(WriteFailures)> done);
    // Deletes every limit file and reads the limits again (NodeList::ResetLimits): `done` gets the files
    // that could not be deleted, or nullopt (nothing done) when there is no database folder.
    void ResetLimits(std::function<void(std::optional<std::vector<std::filesystem::path>>)> done);
    // Moves the databases to "<folder>/rrd" (NodeList::MoveDatabases).
    void MoveDatabases(std::string folder, std::function<void(DbFolderMove)> done);
    // Takes the groups and units of a network map (NodeList::ImportMap): `done` gets true when the list
    // was replaced, and a new list is to be built from the files (Open).
    void ImportMap(std::filesystem::path mapFile, std::function<void(bool imported)> done);
    // A fresh view of the journal's states (after an acknowledgement), once the commands before have run.
    void RefreshAlarmStates(std::function<void()> done);

    // The alarm journal, asked on the core's journal thread (the journal file is the view's; nothing
    // answers before the node list is built):
    // the events `filter` takes, sorted by `column`, with the events of the first `firstCount` of them;
    void QueryJournal(EventFilter filter, EventColumn column, bool ascending, size_t firstCount,
                      std::function<void(JournalRows)> done);
    // the events of these ids, in the same order;
    void FetchEvents(std::vector<int64_t> ids, std::function<void(std::vector<JournalEvent>)> done);
    // acknowledges those not yet acknowledged in the operator's name; `done` gets how many were;
    void Acknowledge(std::vector<int64_t> ids, std::function<void(int acknowledged)> done);
    // the unit dialog's line on the unit's availability;
    void UnitAvailability(int id, std::function<void(std::string text)> done);
    // writes the events of these ids to the CSV file `csv`: `done` gets "" when written, else why not.
    void ExportJournal(std::vector<int64_t> ids, std::filesystem::path csv, std::function<void(std::string why)> done);

    // One poll of every unit; `done` gets its report, without the readings (the view has every board's
    // last readings). Nothing is queued (false) when a poll already waits or runs.
    bool Poll(std::function<void(PollReport)> done);
    // True while a poll waits or runs.
    bool Polling() const { return shared_->pollsQueued > 0; }
    // True while any command or question to the journal waits or runs.
    bool Busy() const { return shared_->queued > 0 || shared_->journalQueued > 0; }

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
        std::function<void()> journalReplaced;
        std::function<void(const std::vector<ChannelStatus>&)> notifyStatusShown;
        int queued = 0;
        int pollsQueued = 0;
        int journalQueued = 0;  // questions to the journal, on their own thread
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
    // Queues `work` on the journal thread with the view's journal file; `done` gets its result on the
    // window's thread. Not counted as a command of the status line.
    template <class Result>
    void AskJournal(std::function<Result(JournalService&, const std::filesystem::path&)> work,
                    std::function<void(Result)> done);
    void QueueJournal(std::function<void(JournalService&, const std::filesystem::path&)> job,
                      std::function<void()> done);

    std::filesystem::path stationFolder_;
    Prompter& prompter_;
    Post post_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::unique_ptr<Thread> thread_;  // last: goes first, ending the core's thread
};

}  // namespace kestal
