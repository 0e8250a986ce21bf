#pragma once
// The model of the monitored network, and the one door through which the windows and kestal-cli reach
// the station's core. NodeList owns the groups and units and everything the station keeps per unit: the
// board catalogue, the unit table (SNMP, one poller per unit), the database store (databases, limits,
// board placement records), the polled boards of every unit and the files of the list. One call builds
// it from the station folder's files; one call (Poll) reads every unit, stores every reading and judges
// it against its limits. Its state is private: callers use the operations below.
//
// The files: data/boards.json (catalogue), data/data.ini (groups and units), data/comments.ini,
// data/checked.ini, data/config.ini (the database folder), data/communities.ini (the units' own SNMP
// communities, see unit_communities.h), data/upstream.ini (the units reached through others, see
// upstream/upstream_settings.h) all lie in the station folder's data/; only
// the databases (rrd/) move to the database folder. The node list file is written when the set of units
// changes; the polled boards when a unit is added or removed, the comments when one is removed, and
// both when the list goes.
//
// Opening a list reads files only: the units, their known boards (each unit's board record), comments,
// polled boards and limits. Only Discover, Poll, StartTimes, ReadBoard and AddNode ask the units; a
// poll discovers first the units not yet discovered. A unit that has not answered keeps its known
// boards as its current boards.
//
// A board is known by its unit and its slot (a former board by its slot and type): every operation on
// a board names it so, and a poll that finds new boards moves nothing to another board.
//
// Messages for the operator go through the Prompter. A damaged file is read as far as it is sound,
// reported with its line, and set aside before it would be overwritten; when the catalogue cannot be
// loaded the list stays empty and writes none of the files it did not read.
//
// Not copyable: the unit table and the store refer into the catalogue, which is loaded once, with the
// list, and never replaced.
//
// Its operations lie by concern in node_list_*.cpp: opening and the units (node_list.cpp), the boards
// and their limits, discovery, polling, history, the side files, the journal and the map import.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "model/graph_options.h"
#include "model/graph_reading.h"
#include "model/history.h"
#include "model/limit_rules.h"
#include "model/maintenance_period.h"
#include "model/notify_settings.h"
#include "model/poll_statistics.h"
#include "model/snmp_settings.h"
#include "model/unit.h"
#include "model/unit_boards.h"
#include "network/db_folder_move.h"
#include "network/maintenance/maintenance_index.h"
#include "network/maintenance/maintenance_schedule.h"
#include "network/node_list_files.h"
#include "network/node_param.h"
#include "network/out_of_limits.h"
#include "network/poll_report.h"
#include "model/alarm_settings.h"
#include "model/journal_event.h"
#include "network/unit_communities.h"
#include "network/unit_snmp_file.h"
#include "network/upstream/upstream_change.h"
#include "network/upstream/upstream_settings.h"
#include "platform/diag_log.h"
#include "platform/prompter.h"

namespace kestal {

class UnitTable;
class DbStore;
class UnitDb;
class StationJournal;
class PollConsumer;
class NoticeDelivery;
class CommandQueue;
struct PollOutcome;

class NodeList {
public:
    // ReadWrite: the list of a station that polls: it writes every file of the station and keeps the
    // alarm journal and the poll statistics.
    // ReadOnly: a list that looks and asks but creates and writes nothing at all: no database folder,
    // database, board record or limit file, no side file, no journal, no setting removed; damaged files
    // are reported but not set aside. It reads the stored history and limits as they are. For commands
    // that only show the network or what is stored (the tree, limits, graphs, exports).
    // FilesOnly: as ReadWrite, but it opens neither the alarm journal nor the poll statistics
    // database, and is not for polling. For commands that change what is stored (limits, a map).
    enum class Access { ReadWrite, ReadOnly, FilesOnly };

    // Builds the whole model from the files of `stationFolder`; asks no unit. The SNMP settings are read
    // from the station's data folder.
    NodeList(const std::filesystem::path& stationFolder, Prompter& prompter, Access access = Access::ReadWrite);
    NodeList(const std::filesystem::path& stationFolder, Prompter& prompter, const SnmpSettings& settings,
             Access access = Access::ReadWrite);

    // Writes the comments and the polled-board files, then lets the store and the unit table go.
    ~NodeList();
    // Writes now what the list writes when it goes (comments, polled boards, type limits, board
    // records, limit files), so that a command can report it. Returns what could not be written.
    WriteFailures Save();
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    // The groups, in list order, each with its units in ascending id.
    const std::vector<GroupParam>& Groups() const { return groups_; }
    // True when a unit of any group has this name or this address.
    bool Exists(const std::string& ip, const std::string& name) const;
    // The id of the first unit, in list order, with exactly this address.
    std::optional<int> FindUnitByAddress(const std::string& ip) const;
    // The ids of the units, in list order and each once, whose address is `host` followed by a port
    // (":" and digits): the units an address typed without its port may mean.
    std::vector<int> FindUnitsByHost(const std::string& host) const;
    // Adds a unit to the group "Пользовательские" (appended when missing), discovers it at once,
    // registers it with the store, marks all its boards polled, and writes the node list and
    // polled-board files. Returns the new id; `failures` gets what could not be written.
    int AddNode(const std::string& ip, const std::string& name, WriteFailures* failures = nullptr);
    // Drops the unit's records, removes it from the first group holding it (and the group when it is left
    // empty), and writes the node list, polled-board and comments files. Returns what could not be
    // written.
    WriteFailures RemoveNode(int id);

    // The unit in the first group, in list order, that holds the id; null when none does.
    const NodeParam* FindNode(int id) const;
    // The unit's record (boards by slot with their state, former boards); null for an unknown id.
    const Unit* FindUnit(int id) const;
    // The ids of all units of all groups, ascending; an id held by two groups appears twice.
    std::vector<int> GetIds() const;
    // For each id of GetIds, the name of the unit FindNode finds.
    std::vector<std::string> GetNames() const;
    // The ids of the units the list keeps a record of, ascending, each once.
    std::vector<int> UnitIds() const;
    // The largest id given so far; the next unit added by hand gets the one after it (see NextId).
    int MaxId() const { return maxId_; }

    // The unit's current boards sorted by slot; empty for an unknown id.
    BoardList Boards(int id) const;
    // The name of the unit's board in `slot` as the unit reported it (its type's name until it did).
    std::string BoardName(int id, int slot) const;
    // The type of the unit's current board in `slot`; an empty type when there is no such board.
    const board_type::BoardType& GetBoardTypeBySlot(int id, int slot) const;
    // The boards the unit had once and has no longer, whose databases remain (slot and type).
    BoardList FormerBoards(int id) const;

    // Asks every unit not yet discovered for its model and its boards, and takes the boards found as
    // the current ones (those no longer there become former boards). Returns the ids of the units
    // whose boards changed, ascending; `failures` gets the unit files that could not be written. A unit
    // whose silence is open in the alarm journal is not waited for (UnitTable::Discover).
    std::vector<int> Discover(WriteFailures* failures = nullptr);
    // The start time of every unit (0 when not known), by id; asks every unit.
    std::map<int, int64_t> StartTimes();
    // Reads one board at once (one SNMP exchange) and keeps the readings as its last; empty when the
    // board is unknown; nullopt when the unit answered no request (the board keeps its last readings:
    // the failure values of a silent unit are nothing anyone measured).
    std::optional<BoardReadings> ReadBoard(int id, int slot);
    // True while the unit's model is not known (not discovered yet, it did not answer, or its address is
    // no unit address).
    bool ModelUnknown(int id) const;
    // The last readings of a board; empty when none were read.
    BoardReadings LastReadings(int id, int slot) const;
    // The community the unit is asked with (a credential: never log or show it unasked).
    std::string Community(int id) const;
    // Asks the unit with `community` from now on and keeps it in communities.ini (the entry goes when
    // it is the default), so that it outlives this list. False when the unit is unknown, the community
    // cannot be kept (empty, a line break) or the file could not be written: the unit is then asked
    // with it until the list goes.
    bool SetCommunity(int id, const std::string& community);
    // The timing the unit is asked with (its own, else the station's from snmp.ini).
    SnmpTiming Timing(int id) const;
    // The station's timing (snmp.ini, or the defaults).
    SnmpTiming StationTiming() const { return settings_.Timing(); }
    // Asks the unit with `timing` from now on and keeps it in unit_snmp.ini (the entry goes when it is
    // the station's), so that it outlives this list. False when the unit is unknown, the timing is out
    // of range (SnmpTimingProblem) or the file could not be written: then the unit is asked with it
    // until the list goes, when it was in range.
    bool SetTiming(int id, const SnmpTiming& timing);

    // Upstream units (node_list_upstream.cpp, network/upstream/): the unit another unit is reached
    // through, set for the unit or for its group, kept in upstream.ini.
    // The unit's own setting, and a group's; nullopt when none is set.
    std::optional<int> OwnUpstream(int id) const;
    std::optional<int> GroupUpstream(const std::string& group) const;
    // The upstream in effect of every unit that has one: unit id -> upstream unit id. A unit's own
    // setting wins over its group's; a group's never applies to its upstream unit itself. Kept up to
    // date as settings and groups change, so that it costs nothing to read at every poll.
    const std::map<int, int>& Upstreams() const { return upstreams_; }
    // Every setting as upstream.ini keeps it.
    const UpstreamSettings& UpstreamsAsSet() const { return upstream_; }
    // Sets (nullopt: removes) the unit's own upstream, or its group's, and writes upstream.ini. Refused,
    // nothing stored, for an unknown unit, group or upstream, the unit itself as its upstream, or a
    // setting after which the upstreams in effect would close a chain (see upstream/upstream_chains.h).
    UpstreamChange SetUpstream(int id, std::optional<int> upstream);
    UpstreamChange SetGroupUpstream(const std::string& group, std::optional<int> upstream);

    // History: graphs and exports of a unit's board, current or former (see BoardKey).
    // The board of the unit's history in `slot`: the current one first, else a former one.
    struct StoredBoard {
        BoardKey key;
        const board_type::BoardType* type;
    };
    std::optional<StoredBoard> FindStoredBoard(int id, int slot) const;
    // Draws parameter `param` of the board over [start, end] (seconds since 1970) into `picture`, by
    // default the rrd folder's "1.png". RRDtool's refusal reaches the operator through the Prompter; the
    // picture then keeps what it held (drawn false), as for an unknown unit, board or parameter.
    GraphPicture Graph(int id, const BoardKey& board, int param, int64_t start, int64_t end,
                       const std::filesystem::path& picture = {});
    // The same with the options (titles, limit lines, the comparison, several parameters, colours, SVG).
    GraphPicture Graph(int id, const BoardKey& board, const GraphOptions& options, int64_t start, int64_t end,
                       const std::filesystem::path& picture = {});
    // The same drawn into memory only (no path): a picture to be saved elsewhere, in another format.
    GraphPicture GraphInMemory(int id, const BoardKey& board, const GraphOptions& options, int64_t start,
                               int64_t end);
    // The values behind a graph of `params` over [start, end], for reading them under the mouse.
    GraphValues Values(int id, const BoardKey& board, const std::vector<int>& params, int64_t start, int64_t end);
    // Writes every parameter of the board over [start, end] to the CSV file `file`; no file is left
    // behind when it fails (see ExportOutcome).
    ExportOutcome Export(int id, const BoardKey& board, int64_t start, int64_t end,
                         const std::filesystem::path& file);

    // Every board's stored history of the unit (current boards first), as graphs and exports read it
    // on another thread; empty for an unknown id.
    std::vector<HistoryBoard> HistoryBoards(int id) const;
    // The address of the caching daemon the databases are written through; "" when none.
    std::string RrdCacheAddress() const;

    // The slots of the unit's polled boards; none for an unknown id.
    std::set<int> PolledSlots(int id) const;
    bool IsPolled(int id, int slot) const;
    // Polls exactly the unit's boards in `slots` from now on, and writes the polled-board file. Returns
    // what could not be written.
    WriteFailures SetPolled(int id, const std::set<int>& slots);

    // The comment kept for a board; "" when there is none.
    std::string GetComment(int id, int slot) const;
    // Replaces that comment (nothing when the unit has no current board in `slot`) and writes
    // comments.ini. Returns what could not be written.
    WriteFailures SetComment(int id, int slot, const std::string& text);

    // The first unit, in list order, with exactly this name.
    std::optional<int> FindUnitByName(const std::string& name) const;

    // A copy of the limits of the unit's current board in `slot`, one pair per parameter; empty when
    // there is no such board.
    Limits GetBounds(int id, int slot) const;
    // Sets one limit pair of one board and writes its limit file; nothing when there is no such board.
    // Returns what could not be written (nothing failed: count 0).
    WriteFailures SetBound(int id, int slot, int param, double lower, double upper);
    // The limits kept for a board type; empty for a type the catalogue does not list.
    Limits TypeLimitsOf(int32_t index) const;
    // Sets one limit pair of a type and of every board of that type, and writes the changed files.
    // Returns what could not be written.
    WriteFailures SetTypeLimit(int32_t index, int param, double lower, double upper);
    // The alarm journal's rules and settings (data/alarms.ini), and setting them (written at once);
    // the defaults, and nothing set, for a list that does not poll.
    const AlarmSettings& Alarms() const;
    WriteFailures SetAlarms(AlarmSettings settings);
    // The alarm journal's file, data/journal.sqlite of the station folder.
    std::filesystem::path JournalPath() const;
    // The journal's active events by unit and board, and its counts; empty for a list that does not poll.
    AlarmStates JournalStates();
    // Checks the whole journal now (the journal window met damage in it): a damaged journal is set aside,
    // the operator told, and a new one begun, as at opening. False when it was damaged.
    bool CheckJournal();
    // The catalogue the list was built with (empty when it could not be loaded).
    const board_type::Catalogue& BoardTypes() const { return boardTypes_; }
    // The same catalogue, shared: what is copied out of the list (a StationView) keeps the board types
    // it points to alive after the list has gone.
    std::shared_ptr<const board_type::Catalogue> SharedBoardTypes() const { return catalogue_; }

    // One poll round: every unit in ascending id (those not yet discovered discovered first), units
    // whose boards changed registered again, new boards looked for, every reading stored, then judged
    // against its board's limits. A unit silent for three polls in a row is only probed (UnitTable::Poll).
    // The poll's figures (PollStatistics) go to the station's own database (StationDb: rrd/\station.rrd,
    // or the remote daemon's), when the list writes.
    // `progress`, when given, is called after each unit's turn with the units done and all units.
    // The outcome goes to the poll's consumers (network/poll/poll_consumer.h) in a fixed order: the
    // databases, the reading grid, the alarm journal (a list that polls), the poll statistics, then
    // those added with AddPollConsumer, in the order added.
    using PollProgress = std::function<void(size_t done, size_t total)>;
    PollReport Poll(const PollProgress& progress = {});
    // Hands every later poll's outcome to `consumer` too, after the consumers registered before it.
    void AddPollConsumer(std::shared_ptr<PollConsumer> consumer);
    // For a station that polls once and ends (kestal-cli poll): its poll waits for the answers to its
    // probes, which no later poll would take in (UnitTable::AwaitProbeAnswers).
    void AwaitProbeAnswers(bool on);
    // Notifications (node_list_notify.cpp): a list that polls reads the channels of notify.ini, has the
    // journal write the messages its changes make into its queue, in the poll's transaction, and sends
    // them on threads of their own (network/notify/notice_delivery.h).
    // For a station that polls once and ends: waits until no message is due now (each sent, or
    // waiting for a later try), at most the station's cli_wait_s. True when none is left due.
    bool AwaitNotices();
    // The channels as read at opening or last set, every secret's value left out (which are set is
    // told); empty for a list that does not poll.
    NotifySettings NotifySettingsWithoutSecrets() const { return notifySettings_.WithoutSecrets(); }
    // Takes the operator's channels: the secrets of `changes` as the operator typed or cleared them,
    // those not retyped as stored (SecretsAfter); then checks them (NotifySettingsProblems, and the
    // units and groups their rules name) and writes notify.ini and notify_secrets.ini (mode 0600).
    // The journal then plans and the delivery sends by the new channels: the old delivery is stopped
    // (a delivery under way ends within its channel's time limit) and a new one started. A channel
    // removed keeps its messages in the queue, sent should it come back. Refused, nothing written and
    // nothing changed, with every fault named; a file not written changes nothing either.
    NotifySettingsChange SetNotifySettings(NotifySettings settings,
                                           const std::map<std::string, ChannelSecretsChange>& changes);
    // The channels' state from the journal's queue; empty without channels.
    std::vector<ChannelStatus> NotifyStatus();
    // Called with the channels' state now and whenever it changes (a delivery sent, failed, or the
    // channels were set), from the list's thread or a delivery thread; one call at a time.
    void OnNotifyStatus(std::function<void(std::vector<ChannelStatus>)> shown);
    // Sends a test message to the channel `name` as it was last saved, on a thread of its own (one
    // test after the other), and hands `done` how it went, on that thread: the list's thread is not
    // held up for the channel's time limit. An unknown channel is answered at once, not delivered.
    void TestNotifyChannel(const std::string& name, std::function<void(ChannelTestResult)> done);
    // The clock that stamps the readings of a poll (seconds since 1970); the system's by default.
    // Tests pass their own, so that two polls need not be a second apart.
    using Clock = std::function<std::time_t()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Looks for new boards on every unit; reports boards that appeared in a slot that held one before,
    // and registers every unit with new boards again, so that its store record keeps its boards. True
    // when boards appeared.
    bool SyncBoards();

    // False when the catalogue could not be loaded: the list is then empty.
    bool CatalogueLoaded() const { return catalogueLoaded_; }
    const std::filesystem::path& StationFolder() const { return stationFolder_; }
    // The working folder: its rrd/ holds the databases.
    const std::filesystem::path& WorkingFolder() const { return rootPath_; }
    // The folder of the databases; empty when the catalogue could not be loaded.
    std::filesystem::path RrdFolder() const;
    // The station's own database of poll figures as graphs read it (StationDb::History): a file of the
    // rrd folder, or named as the remote daemon has it; no database (and no type) for a list that does
    // not write.
    HistoryBoard StationHistory() const;
    // Its file or name; empty when there is none.
    std::filesystem::path StationDbPath() const;
    // The last poll that database held when the list was built (a poll of an earlier run of the
    // station); none when it held none.
    const std::optional<RecordedPoll>& RecordedLastPoll() const { return recordedLastPoll_; }
    // Makes a database file hold every reading stored so far (the caching daemon, when the station
    // uses one, writes its pending updates of the file): graphs and exports call it before reading.
    bool FlushForRead(const std::filesystem::path& file);
    // The database-folder setting (config.ini); "" when none is set.
    std::string ReadDbFolder() const;
    // False (nothing written) also for a path the file's code page cannot hold.
    bool WriteDbFolder(const std::string& folder);

    using DbFolderMove = kestal::DbFolderMove;
    // Moves the databases to "<folder>/rrd" and makes `folder` the working folder and the database-folder
    // setting. `folder` is the current one when it is the working folder or the rrd folder, under any
    // spelling of the path.
    DbFolderMove MoveDatabases(const std::string& folder);

    // Deletes the limit files of the rrd folder and of its unit folders and reads every limit again (the
    // defaults). Returns the files that could not be deleted; nothing is done when the rrd folder does
    // not exist.
    std::vector<std::filesystem::path> ResetLimits();

    // Replaces the groups with those of a network map, sets the id counter and writes the node list
    // file; the polled-board file is removed, so that the next list polls every board. Of the upstream
    // settings only those stay whose units (unit and upstream, or group and upstream) the map holds
    // under the names they had, taken to the ids the map gives those names. False (the list
    // unchanged) when the map cannot be used or the node list file cannot be written; the operator is
    // told which line is wrong or which folder could not be written. The unit table, the store and the
    // comments are not touched: the caller builds a new node list afterwards.
    bool ImportMap(const std::filesystem::path& mapFile);

    // Maintenance periods (data/maintenance.ini, see maintenance_schedule.h; node_list_maintenance.cpp).
    // Every unit under maintenance at `at`, with the end of the occurrence that covers it (the latest
    // when several do). Cheap: the units of each period are worked out when the periods or the groups
    // change.
    std::map<int, int64_t> UnitsUnderMaintenance(std::time_t at) const;
    // The periods in number order.
    const std::vector<MaintenancePeriod>& MaintenancePeriods() const { return maintenance_.Periods(); }
    // The periods with the units each covers, shared with the views copied out of the list.
    const std::shared_ptr<const MaintenanceIndex>& Maintenance() const { return maintenanceIndex_; }
    // Adds a period (its number is given here; `by`, when empty, is the operator's login) and writes the
    // file. Refused, with nothing changed: an unknown unit or group, unusable times, a line break in the
    // comment. A unit's period keeps the unit's name: it stays the unit's while the id has that name.
    MaintenanceChange AddMaintenance(MaintenancePeriod period);
    // Removes the period of that number and writes the file; refused for an unknown number.
    MaintenanceChange RemoveMaintenance(int number);

private:
    NodeList(const std::filesystem::path& stationFolder, Prompter& prompter, const SnmpSettings& settings,
             Access access, std::optional<board_type::Catalogue> catalogue);

    // The catalogue of the station folder's data/boards.json; nullopt (the operator told) when it
    // cannot be loaded.
    static std::optional<board_type::Catalogue> LoadBoards(const std::filesystem::path& stationFolder,
                                                           Prompter& prompter);
    void Build();
    // A record for every unit of the groups (the first group holding an id), with its known boards.
    void BuildUnits();
    // The store's caching daemon, or the daemon that keeps its databases, from store.ini.
    void UseStoreSettings();
    Unit* FindUnitToChange(int id);
    BoardState* FindBoardToChange(int id, int slot);
    // The id of a new unit: one past the largest so far, or, once that would overflow, the smallest
    // id no unit holds.
    int NextId();
    void FixWorkingFolder();
    void LoadMaintenance();
    // Works out the units of every period again (after the periods or the groups changed).
    void IndexMaintenance();
    // Removes the periods `stale` takes and writes the file when any went; then indexes again.
    void DropMaintenance(const std::function<bool(const MaintenancePeriod&)>& stale);
    // The periods of groups that `groups` does not hold.
    static bool GroupGone(const MaintenancePeriod& period, const std::vector<GroupParam>& groups);
    void LoadNodeList();
    void LoadComments();
    void LoadChecked();
    bool SaveNodeList();
    bool SaveComments();
    bool SaveChecked();
    void LoadCommunities();
    bool SaveCommunities();
    std::map<int, SnmpTiming> UnitTimings() const;
    bool SaveUnitSnmp();
    // Reads upstream.ini once the groups are known; entries that do not fit them are told and left out.
    void LoadUpstream();
    // Takes settings checked (upstream_chains.h) and writes them.
    UpstreamChange TakeUpstreams(UpstreamSettings settings, std::map<int, int> effective);
    // After a unit was added: its group's setting applies to it.
    void FollowAddedUnit(int id);
    // After the unit `id` went: the entries that name it, or a group that went with it, go too.
    void ForgetUpstreamsOf(int id);
    // After a map import replaced `before`: the entries carried to the map's ids by name.
    void CarryUpstreamsThroughImport(const std::vector<GroupParam>& before);
    // Removes the groups without units and tells the operator once when there were any.
    void DropEmptyGroups(std::vector<GroupParam>& collected);
    // SyncBoards in the current cycle of questions; the ids of the units where boards appeared are
    // added to `appeared` if given.
    bool SyncBoards(std::vector<int>* appeared);
    // Takes the boards the unit table now knows of the unit as its current boards: a board in a slot
    // kept keeps its state; a new one is polled. Positions read from the side files for a unit that had
    // no known boards are placed now, as `from` says.
    // How the boards merged were found: at the unit's first answer, or at its answer after it had been
    // asked and not answered (it came back).
    enum class BoardsFrom { FirstAnswer, Return };
    void MergeBoards(int id, BoardsFrom from = BoardsFrom::FirstAnswer);
    // Registers the unit with the store again, under its name (or "Unkn" when no group holds it).
    void RegisterAgain(int id);
    // The same for several units at once (DbStore::AddUnits).
    void RegisterAgain(const std::vector<int>& ids);
    // What the list's files and the store could not write since the last call. Every operation that
    // writes takes them at its start (they were logged where they happened) and returns those of its own.
    WriteFailures TakeFailures();
    // Logs each unit whose silence began or ended with this poll, by its name and address.
    void LogSilenceChanges(const std::vector<int>& silentIds);
    // The consumers every poll's outcome goes to, built in, in their order (see Poll).
    void RegisterPollConsumers();
    // The units the journal holds silent start with the count of silent polls it holds for them, so that
    // a unit silent for long is only probed, as in the process that saw those polls.
    void RestoreSilentPolls();
    void StartNotifications();
    // The journal plans and the delivery sends by notifySettings_ (nothing without channels).
    void RouteNotifications();
    void ShowNotifyStatus(std::vector<ChannelStatus> status);
    // The parts of a poll (node_list_poll.cpp): the units asked, the boards they changed taken, their
    // last readings kept, and the outcome handed to the consumers.
    // `undiscovered` gets the units not discovered before the poll.
    PollOutcome AskUnits(const PollProgress& progress, std::set<int>& undiscovered);
    void TakeBoardChanges(const std::set<int>& undiscovered, PollOutcome& outcome);
    void KeepLastReadings(const PollOutcome& outcome);
    void HandToConsumers(const PollOutcome& outcome, PollReport& report);
    void WaitOutSecond(std::time_t stored) const;
    // Has a caching daemon write what it holds of the board's database before the file is read.
    void FlushBoard(int id, const BoardKey& board);

    const std::filesystem::path stationFolder_;
    Prompter& prompter_;
    const SnmpSettings settings_;
    const Access access_;
    const bool catalogueLoaded_;
    const std::shared_ptr<const board_type::Catalogue> catalogue_;
    const board_type::Catalogue& boardTypes_;  // *catalogue_
    std::filesystem::path rootPath_;
    std::vector<GroupParam> groups_;
    std::map<int, Unit> units_;  // the one record per unit, by id
    // What the side files hold for a unit whose boards were not known when they were read: placed on
    // its boards once it is discovered.
    // A polled-board entry is nullopt when the file named none for the unit: then no board is polled.
    std::map<int, std::optional<std::vector<int32_t>>> unplacedPolled_;
    std::map<int, std::vector<std::string>> unplacedComments_;
    UnitCommunities communities_;  // the units' own communities, as in communities.ini
    UnitSnmpEntries unitSnmp_;     // the units' own timing, as in unit_snmp.ini
    UpstreamSettings upstream_;    // as in upstream.ini
    std::map<int, int> upstreams_;  // in effect: EffectiveUpstreams(upstream_, groups_)
    MaintenanceSchedule maintenance_;
    WriteFailures maintenanceFailures_;  // the maintenance file not written since TakeFailures
    std::shared_ptr<const MaintenanceIndex> maintenanceIndex_ = std::make_shared<const MaintenanceIndex>();
    std::set<int> silentLastPoll_;  // the units that answered no request of the last poll
    DiagLogger log_;
    int maxId_ = 0;
    bool imported_ = false;  // the groups came from a map: the polled-board file goes, not rewritten
    Clock clock_ = [] { return std::time(nullptr); };
    std::time_t lastStored_ = 0;  // the time of the last readings stored, 0 before the first poll
    NodeListFiles files_;
    // Called by the delivery's threads too: both outlive the delivery.
    std::mutex notifyStatusMutex_;
    std::function<void(std::vector<ChannelStatus>)> notifyStatusShown_;
    std::unique_ptr<StationJournal> journal_;  // null for a list that does not poll
    std::unique_ptr<NoticeDelivery> delivery_;  // null without channels; goes before the journal
    int noticeWaitSeconds_ = 0;
    NotifySettings notifySettings_;  // with the secrets; empty for a list that does not poll
    std::unique_ptr<CommandQueue> noticeTests_;  // the test messages' thread, made at the first test
    std::unique_ptr<UnitTable> table_;
    std::unique_ptr<DbStore> store_;
    // Refer to the store and the journal: they go first.
    std::vector<std::shared_ptr<PollConsumer>> pollConsumers_;
    std::optional<RecordedPoll> recordedLastPoll_;
};

}  // namespace kestal
