/*
 * Carries out the station's commands away from the window and brings their results back to it. A
 * command is counted and named in the shared state, runs on the core's queue with the node list,
 * and then posts a fresh view followed by its answer. Questions to the journal take a second queue
 * and a journal service of their own, so they do not wait behind a poll. The shared state has no
 * lock here: it is changed by the public calls and by posted calls, which therefore belong on one
 * thread. Open comes first, as commands find no list before it.
 */
#include "network/station_core.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <exception>
#include <map>
#include <set>
#include <system_error>

#include "catalogue/board_type.h"
#include "journal/journal_db.h"
#include "network/command_queue.h"
#include "network/journal_service.h"
#include "network/node_list.h"
#include "platform/diag_log.h"

namespace kestal {

namespace {

// The commands' names as the operator reads them: in the activity while a command waits or runs,
// and in the error message when it throws.
constexpr const char* kOpening = "загрузка списка блоков";
constexpr const char* kDiscovering = "опрос состава блоков";
constexpr const char* kPolling = "опрос";
constexpr const char* kAdding = "добавление блока";
constexpr const char* kDeleting = "удаление узла";
constexpr const char* kReadingBoard = "чтение платы";
constexpr const char* kSavingComment = "сохранение комментария";
constexpr const char* kSavingPolled = "сохранение опрашиваемых плат";
constexpr const char* kSavingCommunity = "сохранение community";
constexpr const char* kSavingTiming = "сохранение параметров SNMP";
constexpr const char* kSavingUpstream = "сохранение настройки «Доступен через»";
constexpr const char* kSavingMaintenance = "сохранение обслуживания";
constexpr const char* kSavingNotifications = "сохранение оповещений";
constexpr const char* kTestingChannel = "проверка канала оповещений";
constexpr const char* kSavingLimits = "сохранение границ";
constexpr const char* kSavingAlarmSettings = "сохранение настроек тревог";
constexpr const char* kResettingLimits = "сброс настроек";
constexpr const char* kMovingDatabases = "перенос баз данных";
constexpr const char* kImportingMap = "импорт карты";
constexpr const char* kRefreshingStates = "обновление состояний";
constexpr const char* kCheckingJournal = "проверка журнала событий";
// A poll's progress reaches the window at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

// What only the core's threads touch, and the queues that run them.
struct StationCore::Thread {
    // Null until the opening command has run, and again once the station is stopped; jobs check it
    // before use.
    std::unique_ptr<NodeList> list;
    // Kept beside the list because every view is built from it. Opening clears it; discovery,
    // adding a unit and a poll that changed the tree replace it.
    std::map<int, int64_t> startTimes;
    // Atomic because the caller of Stop sets it while a job on the core's thread may be reading
    // it.
    std::atomic<bool> stopping{false};
    DiagLogger log;
    JournalService journal;     // only the journal queue's thread touches it
    CommandQueue journalQueue;  // the questions to the journal
    CommandQueue queue;         // last: its thread ends before the rest goes
};

StationCore::StationCore(std::filesystem::path stationFolder, Prompter& prompter, Post post)
    : stationFolder_(std::move(stationFolder)),
      prompter_(prompter),
      post_(std::move(post)),
      thread_(std::make_unique<Thread>()) {}

// The list and the journal connection are each let go by a job on the queue that uses them, so
// neither disappears under a running command. After Stop the list is already gone and its reset
// does nothing. The core's queue is finished first, then the journal's.
StationCore::~StationCore() {
    thread_->stopping = true;
    thread_->queue.Push([this] { thread_->list.reset(); });
    thread_->queue.Finish();
    thread_->journalQueue.Push([this] { thread_->journal.Close(); });
    thread_->journalQueue.Finish();
}

// The posted call holds the shared state weakly, so one that arrives after the state is gone is
// dropped. This is what keeps calls that also capture `this` from running on a destroyed core,
// provided the core is destroyed on the thread that runs the posts.
void StationCore::PostToWindow(std::function<void(Shared&)> call) {
    post_([weak = std::weak_ptr<Shared>(shared_), call = std::move(call)] {
        if (const std::shared_ptr<Shared> shared = weak.lock()) call(*shared);
    });
}

// Must run on the core's thread, since it reads the list and the start times. Without a list the
// view is an empty one rather than null, so whoever reads the shared view needs no check after a
// failed opening.
std::shared_ptr<const StationView> StationCore::TakeView() {
    if (!thread_->list) return std::make_shared<const StationView>();
    return std::make_shared<const StationView>(*thread_->list, thread_->startTimes, thread_->list->JournalStates());
}

void StationCore::Started(const std::string& what) {
    PostToWindow([what](Shared& shared) {
        CoreActivity& activity = shared.activity;
        activity.running = what;
        activity.done = activity.total = 0;
        // Commands start in the order they were queued, so the front name is the one that has just
        // started. With a poll and a deletion waiting, the poll's name moves to `running` and the
        // deletion's stays.
        if (!activity.waiting.empty()) activity.waiting.erase(activity.waiting.begin());
        shared.ShowActivity();
    });
}

void StationCore::Finished(std::shared_ptr<const StationView> view, std::function<void()> done, bool poll) {
    PostToWindow([this, view = std::move(view), done = std::move(done), poll](Shared& shared) mutable {
        // The view replaced is let go on the core's thread: at ten thousand units freeing it takes a
        // while.
        std::shared_ptr<const StationView> old = std::exchange(shared.view, std::move(view));
        thread_->queue.Push([old = std::move(old)]() mutable { old.reset(); });
        // Takes back what Queue and Poll added. This happens once per command, whether it
        // succeeded or threw.
        --shared.queued;
        if (poll) --shared.pollsQueued;
        shared.activity.running.clear();
        shared.activity.done = shared.activity.total = 0;
        shared.ShowActivity();
        // Last on purpose: the answer finds the new view in place and its own command no longer
        // counted, so it can read the result from the view or queue the next command.
        if (done) done();
    });
}

void StationCore::Queue(std::string what, std::function<void(NodeList&)> work, std::function<void()> done,
                        bool poll) {
    Queue(
        std::move(what),
        [this, work = std::move(work)] {
            // Looked at when the job runs, not when it is queued, so commands may be queued right
            // behind Open. If the opening threw, there is no list: the work is skipped, but the
            // command still finishes and its `done` is called.
            if (thread_->list) work(*thread_->list);
        },
        std::move(done), poll);
}

void StationCore::Queue(std::string what, std::function<void()> job, std::function<void()> done, bool poll) {
    // Once stopping, a command is dropped without a word: it is not counted and its `done` is
    // never called.
    if (shared_->stopping) return;
    // The count and the waiting name are set at once by the caller, so the window shows the
    // command before the core's thread reaches it. Started and Finished undo them through posts.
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
        // Outside the `try`, so that a failed command also sends a view and lowers the counts;
        // otherwise the window would show it running for good. `done` is called after a failure
        // too, with whatever result the job left behind.
        Finished(TakeView(), std::move(done), poll);
    });
}

void StationCore::Open(std::function<void()> opened, Discovered discovered) {
    OpenList(false, std::move(opened), std::move(discovered));
}

void StationCore::Reopen(std::function<void()> opened, Discovered discovered) {
    OpenList(true, std::move(opened), std::move(discovered));
}

// Two commands instead of one: the window gets its first view and `opened` as soon as the files
// are read, and only then are the units asked for their boards. Other commands can be queued
// between the answer of the first and the end of the second.
void StationCore::OpenList(bool again, std::function<void()> opened, Discovered discovered) {
    Queue(
        kOpening,
        [this, again] {
            // The present list writes everything it holds before the new one reads the files.
            if (again) thread_->list.reset();
            // These belong to the list being replaced; kept, they would appear in the view sent
            // before discovery has read new ones.
            thread_->startTimes.clear();
            // The new list is built before the assignment frees an old one. Reopening therefore
            // resets the pointer beforehand, or two lists would hold the same station's files at
            // once.
            thread_->list = std::make_unique<NodeList>(stationFolder_, prompter_);
            thread_->list->OnNotifyStatus([this](std::vector<ChannelStatus> status) {
                PostToWindow([status = std::move(status)](Shared& shared) {
                    if (shared.notifyStatusShown) shared.notifyStatusShown(status);
                });
            });
        },
        std::move(opened));
    // Filled by the work and read by the answer, which comes only after the work has ended; the
    // two never use them at the same time.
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
    // Stays 0 when the command fails before the list has given an id.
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
    if (shared_->stopping || Polling()) return false;
    // Raised here and lowered in Finished because of the `poll` flag passed below; the two must
    // stay paired. One poll at a time is accepted: a refused one returns false and its `done` is
    // not called.
    ++shared_->pollsQueued;
    auto report = std::make_shared<PollReport>();
    Queue(
        kPolling,
        [this, report](NodeList& list) {
            // A poll still waiting when Stop is called asks no unit, so the list behind it can be
            // closed sooner.
            if (thread_->stopping) return;
            // Set one interval back so that the first progress is sent at once. With answers at 0,
            // 40, 90 and 120 ms, those at 0 and 120 are sent. The last answer of the poll passes
            // whatever the time, so the count does not end short of the total.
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
            // The time is still 0 when no poll took place: it was skipped for stopping, there was
            // no list, or it threw. The caller then hears nothing, though the command itself has
            // finished.
            if (done && report->time != 0) done(std::move(*report));
        },
        /*poll=*/true);
    return true;
}

void StationCore::Stop(std::function<void()> stopped) {
    if (shared_->stopping) return;
    // Two flags for two threads: this one refuses new commands and journal questions, the other
    // tells a poll already queued to do nothing.
    shared_->stopping = true;
    thread_->stopping = true;
    // Pushed directly, because Queue refuses everything from here on. It stands behind the
    // commands already waiting, so changes the operator has made are still carried out before the
    // list goes. No new view is sent; the window keeps the last one.
    thread_->queue.Push([this, stopped = std::move(stopped)]() mutable {
        thread_->list.reset();  // writes its files
        PostToWindow([stopped = std::move(stopped)](Shared&) {
            if (stopped) stopped();
        });
    });
}

// The named operations on the node list ------------------------------------------------------------

void StationCore::DeleteUnit(int id, std::function<void(WriteFailures)> done) {
    // The short commands that follow share this form: the arguments are captured by value, the
    // list makes the change on the core's thread, and what it returns is handed to `done`.
    Run(kDeleting, [id](NodeList& list) { return list.RemoveNode(id); }, std::move(done));
}

void StationCore::ReadBoard(int id, int slot, std::function<void(std::optional<BoardReadings>)> done) {
    Run(kReadingBoard, [id, slot](NodeList& list) { return list.ReadBoard(id, slot); }, std::move(done));
}

void StationCore::SetComment(int id, int slot, std::string text, std::function<void(WriteFailures)> done) {
    Run(
        kSavingComment, [id, slot, text = std::move(text)](NodeList& list) { return list.SetComment(id, slot, text); },
        std::move(done));
}

void StationCore::SetPolledBoards(int id, std::map<int, bool> ticked, std::function<void(WriteFailures)> done) {
    Run(
        kSavingPolled,
        [id, ticked = std::move(ticked)](NodeList& list) {
            // `ticked` holds changes, not the whole selection: a slot it does not name keeps its
            // state. With slots 1 and 3 polled, ticking 4 and clearing 3 gives 1 and 4. The
            // present set is read when the job runs, so commands queued earlier are taken into
            // account.
            std::set<int> polled = list.PolledSlots(id);
            for (const auto& [slot, on] : ticked) {
                if (on)
                    polled.insert(slot);
                else
                    polled.erase(slot);
            }
            return list.SetPolled(id, polled);
        },
        std::move(done));
}

void StationCore::SetCommunity(int id, std::string community, std::function<void(bool)> done) {
    Run(
        kSavingCommunity,
        [id, community = std::move(community)](NodeList& list) { return list.SetCommunity(id, community); },
        std::move(done));
}

void StationCore::SetTiming(int id, SnmpTiming timing, std::function<void(bool)> done) {
    Run(kSavingTiming, [id, timing](NodeList& list) { return list.SetTiming(id, timing); }, std::move(done));
}

void StationCore::SetUpstream(int id, std::optional<int> upstream, std::function<void(UpstreamChange)> done) {
    Run(kSavingUpstream, [id, upstream](NodeList& list) { return list.SetUpstream(id, upstream); }, std::move(done));
}

void StationCore::SetGroupUpstream(std::string group, std::optional<int> upstream,
                                   std::function<void(UpstreamChange)> done) {
    Run(
        kSavingUpstream,
        [group = std::move(group), upstream](NodeList& list) { return list.SetGroupUpstream(group, upstream); },
        std::move(done));
}

void StationCore::AddMaintenance(MaintenancePeriod period, std::function<void(MaintenanceChange)> done) {
    Run(
        kSavingMaintenance,
        [period = std::move(period)](NodeList& list) mutable { return list.AddMaintenance(std::move(period)); },
        std::move(done));
}

void StationCore::RemoveMaintenance(int number, std::function<void(MaintenanceChange)> done) {
    Run(kSavingMaintenance, [number](NodeList& list) { return list.RemoveMaintenance(number); }, std::move(done));
}

void StationCore::SetNotifySettings(NotifySettings settings, std::map<std::string, ChannelSecretsChange> changes,
                                    std::function<void(NotifySettingsChange)> done) {
    Run(
        kSavingNotifications,
        [settings = std::move(settings), changes = std::move(changes)](NodeList& list) mutable {
            return list.SetNotifySettings(std::move(settings), changes);
        },
        std::move(done));
}

void StationCore::TestNotifyChannel(std::string name, std::function<void(ChannelTestResult)> done) {
    // The list hands the sending to a thread of its own; the answer comes from there, whenever it comes.
    Run(kTestingChannel, [this, name = std::move(name), done = std::move(done)](NodeList& list) mutable {
        // The command ends as soon as the sending is handed over, so a slow channel does not hold
        // up the queue and the activity clears before the answer. `done` is moved on at each step
        // and can therefore serve one answer only.
        list.TestNotifyChannel(name, [this, done = std::move(done)](ChannelTestResult result) mutable {
            PostToWindow([done = std::move(done), result = std::move(result)](Shared&) mutable {
                if (done) done(std::move(result));
            });
        });
    });
}

void StationCore::SetLimits(LimitChange change, std::function<void(WriteFailures)> done) {
    Run(
        kSavingLimits,
        [change = std::move(change)](NodeList& list) {
            WriteFailures failures;
            // The rule is kept by the type's name: a type the catalogue does not list keeps none.
            const board_type::BoardType* type = board_type::FindBoardTypeByIndex(list.BoardTypes(), change.type);
            if (change.rule && type) {
                // The settings are replaced as a whole, so the present ones are taken and one
                // type's rule changed in them. The rule applies to the whole type even when the
                // rows below concern one unit.
                AlarmSettings alarms = list.Alarms();
                alarms.types[type->name] = *change.rule;
                failures.Add(list.SetAlarms(std::move(alarms)));
            }
            // With a unit id, a row sets the bound of that unit's board in the slot; without one,
            // it sets the limit of the board type. Failures are added up, so a row that could not
            // be written does not keep the next from being tried.
            for (const LimitChange::Row& row : change.rows) {
                if (change.unitId)
                    failures.Add(list.SetBound(*change.unitId, change.slot, row.param, row.lower, row.upper));
                else
                    failures.Add(list.SetTypeLimit(change.type, row.param, row.lower, row.upper));
            }
            return failures;
        },
        std::move(done));
}

void StationCore::SetAlarmSound(bool on, std::function<void(WriteFailures)> done) {
    Run(
        kSavingAlarmSettings,
        [on](NodeList& list) {
            // Read inside the job, not by the caller: a rule saved by a command just ahead in the
            // queue would otherwise be overwritten with the older settings.
            AlarmSettings settings = list.Alarms();
            settings.sound = on;
            return list.SetAlarms(std::move(settings));
        },
        std::move(done));
}

void StationCore::ResetLimits(std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) {
    using FilesNotDeleted = std::optional<std::vector<std::filesystem::path>>;
    Run(
        kResettingLimits,
        [](NodeList& list) -> FilesNotDeleted {
            std::error_code ec;
            // Nothing is reset when the database folder is not there, and nullopt says so; an
            // empty list would mean that the reset took place. The error code keeps an unreadable
            // path from throwing, and it counts as no folder.
            if (!std::filesystem::is_directory(list.RrdFolder(), ec)) return std::nullopt;
            return list.ResetLimits();
        },
        std::move(done));
}

void StationCore::MoveDatabases(std::string folder, std::function<void(DbFolderMove)> done) {
    Run(kMovingDatabases, [folder = std::move(folder)](NodeList& list) { return list.MoveDatabases(folder); },
        std::move(done));
}

void StationCore::ImportMap(std::filesystem::path mapFile, std::function<void(bool)> done) {
    Run(kImportingMap, [mapFile = std::move(mapFile)](NodeList& list) { return list.ImportMap(mapFile); },
        std::move(done));
}

void StationCore::RefreshAlarmStates(std::function<void()> done) {
    // The work is empty because the refresh is a side effect of finishing: every command ends by
    // building a view, which reads the journal's states again. Journal questions send no view of
    // their own, so a change they make shows only after a command such as this one.
    Run(kRefreshingStates, [](NodeList&) {}, std::move(done));
}

// The questions to the journal --------------------------------------------------------------------

void StationCore::QueueJournal(std::function<void(JournalService&, const std::filesystem::path&)> job,
                               std::function<void()> done) {
    if (shared_->stopping) return;
    // Counted apart from the commands, and not named in the activity.
    ++shared_->journalQueued;
    // The path comes from the view at the time of asking, so a question never touches the list,
    // which belongs to the other thread.
    thread_->journalQueue.Push(
        [this, file = shared_->view->JournalPath(), job = std::move(job), done = std::move(done)]() mutable {
            try {
                job(thread_->journal, file);
            } catch (const std::exception& error) {
                DIAG_LOG(thread_->log, error) << "The alarm journal: " << error.what();
                prompter_.Show("Ошибка: журнал событий: " + std::string(error.what()), kCaptionWarning);
            }
            // Read here, on the journal queue's thread, and carried to the window as a plain
            // value, since the service must not be used from there.
            const bool damaged = thread_->journal.MetDamage();
            PostToWindow([this, damaged, done = std::move(done)](Shared& shared) mutable {
                --shared.journalQueued;
                if (!damaged) {
                    if (done) done();
                    return;
                }
                // The station's own connection checks the journal, sets it aside and begins anew; the
                // answer comes once the view shows the new journal's states.
                Run(kCheckingJournal, [](NodeList& list) { return list.CheckJournal(); },
                    [this, done = std::move(done)](bool sound) {
                        // The question is answered whether or not the check found the journal
                        // sound; only a journal that was not is announced, after the answer.
                        if (done) done();
                        if (!sound && shared_->journalReplaced) shared_->journalReplaced();
                    });
            });
        });
}

// Gives a journal question a typed answer. `Result` must be default-constructible: if the work
// throws, `done` receives that default, such as no rows, 0 or an empty text, after the operator
// has seen the error.
template <class Result>
void StationCore::AskJournal(std::function<Result(JournalService&, const std::filesystem::path&)> work,
                             std::function<void(Result)> done) {
    auto result = std::make_shared<Result>();
    QueueJournal([work = std::move(work), result](JournalService& journal,
                                                  const std::filesystem::path& file) { *result = work(journal, file); },
                 [done = std::move(done), result] {
                     if (done) done(std::move(*result));
                 });
}

void StationCore::QueryJournal(EventFilter filter, EventColumn column, bool ascending, size_t firstCount,
                               std::function<void(JournalRows)> done) {
    // The result type is spelled out because it cannot be deduced from a lambda passed as a
    // std::function.
    AskJournal<JournalRows>(
        [filter = std::move(filter), column, ascending, firstCount](JournalService& journal,
                                                                     const std::filesystem::path& file) {
            return journal.Query(file, filter, column, ascending, firstCount);
        },
        std::move(done));
}

void StationCore::FetchEvents(std::vector<int64_t> ids, std::function<void(std::vector<JournalEvent>)> done) {
    AskJournal<std::vector<JournalEvent>>(
        [ids = std::move(ids)](JournalService& journal, const std::filesystem::path& file) {
            return journal.Fetch(file, ids);
        },
        std::move(done));
}

void StationCore::Acknowledge(std::vector<int64_t> ids, std::function<void(int)> done) {
    AskJournal<int>(
        [ids = std::move(ids)](JournalService& journal, const std::filesystem::path& file) {
            // The time is taken when the job runs, so an acknowledgement that waited in the queue
            // bears the moment it was carried out, not the moment it was asked for.
            return journal.Acknowledge(file, ids, std::time(nullptr), OperatorLogin());
        },
        std::move(done));
}

void StationCore::UnitAvailability(int id, std::function<void(std::string)> done) {
    AskJournal<std::string>(
        [id](JournalService& journal, const std::filesystem::path& file) {
            return journal.Availability(file, id, std::time(nullptr));
        },
        std::move(done));
}

void StationCore::ExportJournal(std::vector<int64_t> ids, std::filesystem::path csv,
                                std::function<void(std::string)> done) {
    AskJournal<std::string>(
        [ids = std::move(ids), csv = std::move(csv)](JournalService& journal, const std::filesystem::path& file) {
            // Takes the ids as the caller lists them rather than a filter, so the choice of events
            // is made before the question is queued.
            return journal.Export(file, ids, csv, std::time(nullptr));
        },
        std::move(done));
}

}  // namespace kestal
